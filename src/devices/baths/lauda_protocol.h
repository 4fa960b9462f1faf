#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The Lauda bath: "IN_SP_00" reads the setpoint, "IN_PV_00" the bath temperature,
// "OUT_SP_00_" followed by the setpoint to one decimal writes it; commands end in
// CR, replies in CR LF.
namespace LaudaProtocol {

constexpr int stepCount = 2;

QByteArray pollCommand(int step);
// The setpoint command of a setpoint text (locale separator), with "." whatever the
// locale; none when the text is not a number.
std::optional<QByteArray> setpointCommand(const QString& setpointText);
// The grid row of a step's reading: 1 for the setpoint, 2 for the temperature.
inline int rowOfStep(int step) { return step + 1; }

}
