#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The Mensor CPC3000 pressure controller: "Setpt?" reads its setpoint, "A?" the
// reading of channel A, "Setpt " followed by a value sets it. Commands end in CR,
// replies in LF (blanks, CR and LF are not kept).
namespace MensorProtocol {

constexpr int stepCount = 2;
// Commands are built in a buffer of this many bytes and written by their length,
// so a command may fill it.
constexpr int commandBufferSize = 21;

// What Start puts the controller through before polling: vented, setpoint 0, control.
struct StartCommand {
    QByteArray command;
    int pauseMs;
};
inline const StartCommand startSequence[] = {{"Vent\r", 100}, {"Setpt 0\r", 5000}, {"Control\r", 100}};

QByteArray pollCommand(int step);
// "Setpt " + text with "." as decimal point + CR; none when it does not fit the buffer.
std::optional<QByteArray> setpointCommand(const QString& setpointText);

}
