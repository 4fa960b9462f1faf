#pragma once

#include "devices/common/codecs/reply_values.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The Selbryn calibration block's line protocol: STX, the command in upper case, CR LF
// out; one line ended by LF back. "GT" asks for the process value, "PG" for the
// setpoint, "ST0" + a signed value sets it.
namespace SelbrynProtocol {

// Commands are built in a 21-byte buffer: at most this many characters.
constexpr int commandLimit = 17;

QByteArray frame(const QByteArray& command);
inline QByteArray query(bool nextIsGt) { return frame(nextIsGt ? "GT" : "PG"); }

// "ST0" + the value formatted "00.00000" with "." and a "+" before a value of zero or
// more (150 gives ST0+150.00000, -5 gives ST0-05.00000); none when the text is no
// number or the command would exceed the limit.
std::optional<QByteArray> setpointCommand(const QString& edit1Text);
// The values whose command stays within the limit.
constexpr SetpointRange carriedSetpoints{-9999999.99999, 9999999.99999, 5};

// The traffic-log form of a frame or a reply: "+", "-", ".", digits and letters as they
// are, every other byte as "<" + its decimal code + ">" (a query logs as <2>GT<13><10>).
QString logText(const QByteArray& bytes);

struct Reply {
    std::optional<QString> gtValue;   // process value, row "Proc Var"
    std::optional<QString> pgValue;   // setpoint, row "Setpoint"
    // The query that follows: true after a "PG" reply, false after a "GT" reply, none
    // (unchanged) after a reply holding neither.
    std::optional<bool> nextIsGt;
};
// Whether a line is a command frame heard back (a line that echoes what is sent): every
// command begins with STX, no reply does, and its letters would be read as a reply's.
inline bool isCommandFrame(const QByteArray& line) { return line.startsWith('\x02'); }

// A reply line: the text up to its first NUL or CR. "GT" gives the nine characters
// from the sixth, "PG" the nine from the fourth, "." read as the locale separator;
// the values stay text, spaces included.
Reply parseReply(const QByteArray& line);

}
