#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The VWR bath: "S ?" reads the setpoint, "F ?" the bath temperature, "S " followed
// by a value writes the setpoint; commands end in CR, replies in LF (CR, NUL and
// blanks are not kept, so "25.50 C" reads "25.50C").
namespace VwrProtocol {

constexpr int stepCount = 2;
// Commands are built in a buffer of this many bytes with a closing zero.
constexpr int commandBufferSize = 21;

QByteArray pollCommand(int step);
// "S " + text with "." as decimal point + CR; none when it does not fit the buffer.
std::optional<QByteArray> setpointCommand(const QString& setpointText);
// How a received byte shows in the traffic log: the character, then its code.
QString byteLogLine(char byte);

}
