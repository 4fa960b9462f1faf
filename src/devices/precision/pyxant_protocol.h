#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The Pyxant bridge's conversation and the arithmetic behind its settings page, as
// plain functions: what a channel's step sends, how the start reply and the readings
// are read, and the temperature conversions of the output page.
namespace PyxantProtocol {

enum class Function { Volts = 0, Ohms = 1, Ratio = 2 };

// The current buttons of a settings tab, from 0.01 mA to 10.0 mA.
inline constexpr int currentChoices = 7;
// The range buttons: Low, Med, High.
inline constexpr int rangeChoices = 3;
// The reference buttons: 1, 10, 25, 100, 400 Ohm, "Channel 3".
inline constexpr int referenceChoices = 6;

// The texts a tab's current and range choices give.
struct CurrentTexts {
    QString range;     // "0-500ohm"
    QString current;   // "1", always with "." as the decimal point
    QString span;      // "500"
};
// The resistance span is the range's volts over the current, halves to even.
CurrentTexts currentTexts(int currentIndex, int rangeIndex);
// "201" to "205" for the internal references, "3" for channel 3.
QString referenceCode(int referenceIndex);

inline const QString bridgeStartQuery = QStringLiteral("PYXA:STAR?");
inline const QString identifyQuery = QStringLiteral("*IDN?");
inline const QString readQuery = QStringLiteral("READ?");

struct Expansions {
    bool a = false;   // channels 10 to 19
    bool b = false;   // channels 20 to 29
};
// The expansions a start reply names: its comma-separated fields after the first,
// "10" for A and "20" for B. None when the line is not a start reply: a start reply
// begins with a name, so a reading (a number, perhaps followed by its unit) that
// arrives late is never taken for one.
std::optional<Expansions> startReply(const QString& line);

struct ChannelList {
    QStringList names;     // "CHAN 2" ...
    QStringList numbers;   // "2" ...
};
ChannelList channelList(const Expansions& expansions);

// What configures a channel: its tab's choices, or none where the bridge keeps the
// values last sent (box channels after the first).
struct ChannelSetup {
    Function function = Function::Ohms;
    QString current;     // current text
    QString span;        // span text
    QString reference;   // reference code
    bool sendsSourceSettings = true;
};
// The commands of a channel's step before its read; the output choice (empty for
// none) overrides the tab: a voltage for "Volts" and thermocouples, the fixed
// 400 ohm resistance for "Ohms" and the PRT.
QStringList stepCommands(const QString& channelName, const QString& outputChoice, const ChannelSetup& setup);

// The value of a reply: the text before its first comma (all of it without one).
QString valueField(const QString& line);
// The unit a reading of the function shows.
QString functionUnit(Function function);

// The output page's choices, "None" first.
QStringList outputChoices();
// 0 for none; 1 the PRT; 2 to 10 the thermocouples B, E, J, K, N, R, S, T (6 unused).
int conversionCode(const QString& choice);
// Whether a reading with this choice is converted to a temperature.
bool converts(const QString& choice);
// The temperature of a reading (ohms for the PRT, volts for a thermocouple).
double convertReading(int code, double reading);

} // namespace PyxantProtocol
