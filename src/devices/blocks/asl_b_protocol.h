#pragma once

#include "devices/common/codecs/reply_values.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The ASL B-series block calibrators: unit 01, short ASCII commands and replies that
// end in "*". A value travels as four digits and a code character giving its decimals
// and sign.
namespace AslBProtocol {

inline const QByteArray setpointQuery = QByteArrayLiteral("L01S?*");
inline const QByteArray measureQuery = QByteArrayLiteral("L01M?*");
// Written 200 ms after a new setpoint, to confirm it.
inline const QByteArray confirmSetpoint = QByteArrayLiteral("L01SI*");

// "L01S#" + four digits + code + "*": |x| in tenths ("000.0" with the separator
// removed), code "1" for x > 0 and "6" for zero and below (150 gives L01S#15001*,
// -12.5 gives L01S#01256*). None when x is no finite number or |x| >= 999.95, which
// four digits with one decimal cannot carry.
std::optional<QByteArray> setpointCommand(double x);
// The values the four digits carry.
constexpr SetpointRange carriedSetpoints{-999.9, 999.9, 1};

// A reply without its "*", decoded: "-1000" when it holds "?", when its digits are no
// number or when its code is none of the eight; "error" when it is too short to hold
// digits and code; else the value in general number form with the locale separator.
// The code is the last character but one, the digits the four before it.
QString decodeReply(const QString& reply);

// What the window shows of a reply: the text after its first ":" (all of it when there
// is none), less its last two characters.
QString replyText(const QString& reply);

// Whether a reply (without its "*") answers a query: it repeats no command or query of ours
// (the setpoint "L01S#...", its confirmation "L01SI", "L01M?"), and a reading names the query
// before its ":" ("L01M:02151 0" answers "L01M?*"); one without a name answers as a bare
// reading (digits and code) or as the block's "no reading", a reply with "?".
bool answers(const QString& reply, const QByteArray& query);
// Whether a reply (without its "*") names the query it answers before its ":".
bool namesQuery(const QString& reply);

}
