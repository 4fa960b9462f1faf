#pragma once

#include "devices/common/codecs/reply_values.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The Thermo Haake bath: "F1" reads the bath temperature, "S" the setpoint, "S  "
// followed by the setpoint in hundredths writes it; commands and replies end in CR.
namespace HaakeProtocol {

constexpr int stepCount = 2;

QByteArray pollCommand(int step);
// The setpoints the command's five digits of hundredths carry.
constexpr SetpointRange carriedSetpoints{-999.99, 999.99, 2};
// The setpoint command of a setpoint text (locale separator); none when the text is
// not a number or beyond carriedSetpoints.
std::optional<QByteArray> setpointCommand(const QString& setpointText);
// The value text of a reply cut at its CR: the two characters before the CR went
// with it, and the two before those are not part of the value either.
QString valueText(const QString& reply);
// The grid row of a step's reading: 2 for the temperature, 1 for the setpoint.
inline int rowOfStep(int step) { return step == 0 ? 2 : 1; }

}
