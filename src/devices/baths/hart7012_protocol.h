#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The Hart 7012 bath: "t" reads the temperature, "s" the setpoint, "s=" followed by
// a value writes it. Replies such as "t: 25.437 C" end in LF; NUL, CR and blanks
// are not kept, so the reply text is "t:25.437C" with its LF.
namespace Hart7012Protocol {

constexpr int stepCount = 2;
// The setpoint command is built in a buffer of this many bytes with a closing zero.
constexpr int commandBufferSize = 21;

QByteArray pollCommand(int step);
// "s=" + text with "." as decimal point + CR; none when it does not fit the buffer.
std::optional<QByteArray> setpointCommand(const QString& setpointText);

struct Reading {
    QString value;   // as received, "." turned into the locale separator
    QString unit;    // the letter before the LF
};
// The value between the first ":" and the unit letter.
Reading parseReply(const QString& reply);
// Whether a reply names the query sent: without a colon it names none; with one, the text
// before it starts with the query's letter ("t:25.437C" answers "t", "set:20.00C" answers "s").
bool namesQuery(const QString& reply, const QByteArray& query);
// Whether a reply as stored (blanks dropped) repeats a set command: the command's prefix,
// blanks dropped too, and a number ("s=50" after "s=50", "SOUR:SPO50" after "SOUR:SPO 50").
bool echoesSetCommand(const QString& reply, const QByteArray& setPrefix);
// Whether a reply answers the query sent: it names that query, or none, and is no echo of
// the set command. Its value is not judged: one that is no number is shown as received.
bool answers(const QString& reply, const QByteArray& query);

}
