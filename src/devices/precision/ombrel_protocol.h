#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The Ombrel multi-channel thermometer's command set and channel model, apart from
// any transport: what the serial and the network windows share.
namespace OmbrelProtocol {

inline constexpr int maxRequestLength = 99;   // sent from a 101-byte buffer with its CR
inline constexpr int maxProbeReplyLength = 100;
inline const QString remoteCommand = QStringLiteral("OMBR:REM");
inline const QString identifyCommand = QStringLiteral("*IDN?");
inline const QString probeCountCommand = QStringLiteral("PROB:COUN?");
inline const QString expansionCommand = QStringLiteral("OMBR:COUN?");
inline const QString currentRequest = QStringLiteral("MEAS:CURR?");
// The maker's word an identification reply must hold (compared in lower case).
inline const QString makerWord = QStringLiteral("dravenor");

// The measured channels for the expansion reply ("1" to "4" exactly, anything else:
// no module fitted).
QStringList channelList(const QString& expansionReply);
// "MEAS:TEMP" + id + "?".
QString defaultRequest(const QString& channel);
// The units column text of a units code (0 none, 1 V, 2 Ohm, 3 C, 4 F, 5 K, 6 mA).
QString unitsText(int code);

bool holdsMakerWord(const QString& identification);
// Whether a line can be what the instrument says to `request` (the request without its
// terminator): a count is digits, every other answer printable text, and no answer holds
// the question mark every query ends in (an echo, or a query heard back).
bool answersRequest(const QString& request, const QString& line);
// The letters and digits of the lower-cased identification, in order.
QString instrumentKey(const QString& identification);
// The value column of a measurement reply: "-6000" for an instrument error text,
// "-5000" for no number, else the reply with the locale's decimal separator.
QString measuredValue(const QString& reply);
// The next channel index that is on after `current`, wrapping; 0 when none is on.
int nextChannel(int current, const std::vector<unsigned char>& on);
// More user probes than an instrument holds: a count beyond it would build a grid
// and a query of that many rows, and block the serial window for minutes.
inline constexpr int mostProbes = 100;
// An integer reply, 0 when it is not one, at most mostProbes.
int probeCount(const QString& reply);
// The query of a user probe's field (1 name, 2 serial number, 3 type) for probe n from 1.
QString probeFieldQuery(int field, int n);

// Whether a text is one of the requests the channel dialogs build, and short enough
// to be sent: only such lines of a setup file become requests.
bool isRequest(const QString& text);
// The units code a request measures in; none when it names no unit.
std::optional<int> unitsOfRequest(const QString& request);

// ---- the channel setup dialogs' choices turned into requests

struct Probe {
    QString name;
    QString serial;
    QString type;
};

// What a dialog's OK gives: the request, the stored choices and the units code,
// or the message that refuses the choice.
struct ChannelSetup {
    QString request;
    QString choices;
    int units = 0;
    QString refusal;
};

extern const QStringList rtdKinds;     // "PRT", "Thermistor"
extern const QStringList rtdUnits;     // "K", "C", "F", "Ohms"
extern const QStringList prtTypes;
extern const QStringList currents;     // "Normal", "Root 2"
extern const QStringList ranges;       // "115", "460"
extern const QStringList tcUnits;      // "K", "C", "F", "Volts"
extern const QStringList tcTypes;
extern const QStringList junctions;    // "Internal", "None"
extern const QStringList inputUnits;   // "K", "C", "F", "mA"
inline const QString probeNotUsed = QStringLiteral("Not Used");
inline const QString unitsRefusal = QStringLiteral("User Probe output must be in \u00b0C, \u00b0F or K");
inline const QString inputProbeRefusal =
    QStringLiteral("User Probe (from database) output must be in \u00b0C, \u00b0F or K");
inline const QString inputUnitsRefusal =
    QStringLiteral("If you're not using a probe from the database (User Probe) the output must be in mA");

// Item indices of a dialog's boxes; probe is the 1-based number of the chosen user
// probe in the probe grid, 0 for none.
struct RtdChoice {
    int kind = 0;
    int units = 1;
    int current = 0;
    int prtType = 1;
    int range = 1;
    int probe = 0;
};
struct ThermocoupleChoice {
    int units = 1;
    int junction = 0;
    int type = 5;
    int probe = 0;
};
struct InputChoice {
    int units = 3;
    int probeItem = 0;   // index in the user-probe box
    int probe = 0;
};

ChannelSetup rtdSetup(const QString& channel, const RtdChoice& choice);
ChannelSetup thermocoupleSetup(const QString& channel, const ThermocoupleChoice& choice);
ChannelSetup inputSetup(const QString& channel, const InputChoice& choice);

// The stored choices of column 4 as item indices ("1|0|1|1"), each missing or
// unreadable field left at its default.
std::vector<int> storedChoices(const QString& text, const std::vector<int>& defaults);
// The probe number a request names after its "? " (before the first ","), or 0.
int probeOfRequest(const QString& request);

}
