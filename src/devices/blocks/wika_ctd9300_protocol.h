#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The WIKA CTD9300 dry well: ASCII frames between STX and ETX. "O1" goes before the
// first poll and before every setpoint, "s" polls, "S" + value sets; a reply is the
// text between STX and ETX.
namespace WikaCtd9300Protocol {

constexpr char Stx = 0x02;
constexpr char Etx = 0x03;

QByteArray remoteFrame();   // STX "O1" ETX
QByteArray pollFrame();     // STX "s" ETX
// STX "S" + Edit1 as a number formatted "0.00" with "." whatever the locale + ETX
// (25 gives S25.00); none when the text is no number.
std::optional<QByteArray> setpointFrame(const QString& edit1Text);

// A reply longer than this without its ETX is dropped.
constexpr int replyLimit = 10000;
// The window's reply rule, for bytes held from an STX on: complete at ETX. The length held
// so far, 0 while incomplete.
int replyLength(const QByteArray& sofar);
// The text of a complete reply: what follows its last STX, NUL and ETX left out.
QString replyText(const QByteArray& reply);

struct Reply {
    int row = 0;     // 2 for the block temperature ("mB"), 1 for the setpoint ("s"), 0 neither
    QString value;   // as received
};
// A reply with "mB" is the block temperature from its fourth character; then, when
// that text (or the whole reply without "mB") holds "s", it is the setpoint from the
// text's second character.
Reply parseReply(const QString& text);
// Whether a reply repeats a command of ours ("O1", the poll's "s", or "S" and the setpoint)
// rather than answering a poll.
bool echoesCommand(const QString& text);

}
