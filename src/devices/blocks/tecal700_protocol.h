#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The Techne Tecal 700 block: 11-byte frames of STX, a command letter, eight
// characters and ETX; replies are lines ended by LF with the value in hundredths of a
// degree after "=".
namespace Tecal700Protocol {

constexpr char Stx = 0x02;
constexpr char Etx = 0x03;

// Six ETX bytes, written once before the first query.
QByteArray startBytes();
// The query of a poll step: 0 identification ("I"), 1 setpoint ("s"), 2 block
// temperature ("A"); each followed by eight "0".
QByteArray queryFrame(int step);
// The grid row a step's reply is stored in, 0 for the identification.
int rowOfStep(int step);
// The step after a reply: 0, then 1 and 2 in turn.
int nextStep(int step);

constexpr double lowestSetpoint = 10;
constexpr double highestSetpoint = 700;
inline const QString invalidSetpointText = QStringLiteral("Invalid Temeperature");
inline const QString setpointRangeText = QStringLiteral("Please enter values between 0\u00B0C and 700\u00B0C");

// The setpoint in hundredths, truncated from its decimal value (10.03 gives 1003,
// 37.456 gives 3745); for a setpoint in the block's range.
qint64 setpointHundredths(double setpoint);
// The eight digits of the frame: the 32-bit hundredths least significant byte first,
// each byte as two upper-case hexadecimal digits (10 gives "E8030000").
QByteArray setpointDigits(double setpoint);
QByteArray setpointFrame(const QByteArray& digits);

struct SetpointPreparation {
    QByteArray digits;   // empty when refused
    QString refusal;     // the message shown when refused
};
// Edit1's text (locale format) checked and coded: 10 to 700 inclusive.
SetpointPreparation prepareSetpoint(const QString& edit1Text);

// The window's reply rule: a line is complete at an LF once more than five bytes are
// kept (NUL and CR are not); a shorter line leaves its LF in and goes on. The length
// of the reply held so far, 0 while it is incomplete.
int replyLength(const QByteArray& sofar);
// The line of a complete reply: NUL, CR, 0xFF (line noise) and the closing LF removed.
QByteArray replyLine(const QByteArray& reply);
// The value of a setpoint or temperature line: the text after its first "=" (all of it
// when there is none) read as hundredths; none when it is no number.
std::optional<double> lineValue(const QByteArray& line);
// Whether a reply line answers the query of a step: one that names a query before its "="
// names that step's letter ("s=4500" answers "s", "A=3712" answers "A"); one that names
// none is read whole. So the block's answer to a setpoint ("S=3712") is no reading.
bool answers(const QString& line, int step);

}
