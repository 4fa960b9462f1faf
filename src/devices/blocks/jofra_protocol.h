#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The Jofra ETC/CTC/ITC calibration blocks' binary frames: address, command, data
// (IEEE singles, most significant byte first), CRC-16/BUYPASS high byte first, then
// EOT. ESC and EOT inside a frame are escaped, so only a raw EOT ends one.
namespace JofraProtocol {

constexpr char Eot = 0x04;
constexpr char Esc = 0x1B;
constexpr char EscapedEsc = char(0xE5);
constexpr char EscapedEot = char(0xFC);

enum Command : quint8 {
    Start = 1,
    Close = 2,
    Poll = 3,             // answered with the setpoint and the block temperature
    SetTemperature = 4,
    SingleValue = 29,     // an answer carrying one value
};

// The line stops being one frame when this many bytes have come without an EOT.
constexpr int frameLimit = 190;

// CRC-16/BUYPASS: polynomial 8005h from 0000h, most significant bit first, no
// reflection, no final XOR.
quint16 crc16(const QByteArray& bytes);

// Address 0, the command, its data and the CRC, unescaped and without EOT.
QByteArray unstuffedFrame(quint8 command, const QByteArray& data = {});
// ESC as ESC E5, EOT as ESC FC, then the closing EOT.
QByteArray stuffed(const QByteArray& unstuffedFrame);
// What goes on the line.
QByteArray frame(quint8 command, const QByteArray& data = {});

inline QByteArray startFrame() { return frame(Start); }
inline QByteArray pollFrame() { return frame(Poll); }
inline QByteArray closeFrame() { return frame(Close); }
// The setpoint as the block takes it: rounded to two decimals, then a single.
float setpointSingle(double setpoint);
// The data and the frame of a setpoint; none when it is no finite single.
std::optional<QByteArray> setTemperatureData(double setpoint);
std::optional<QByteArray> setTemperatureFrame(double setpoint);

// The window's frame rule: a frame is complete at its raw EOT. The length of the frame
// held so far, 0 while it is incomplete.
int frameLength(const QByteArray& sofar);

struct Frame {
    enum class Verdict {
        Accepted,
        Unframed,    // no closing EOT, too short, or an escape that is none of the two
        BadCrc,
    };
    Verdict verdict = Verdict::Unframed;
    quint8 address = 0;
    quint8 command = 0;
    QByteArray data;   // unescaped, without the CRC
};
// A frame as read from the line, up to and with its EOT; its CRC is checked.
Frame parseFrame(const QByteArray& lineBytes);

struct Readings {
    float setpoint = 0;   // row "Setpoint"
    float block = 0;      // row "Proc Var"
};
// The two values of an accepted command-3 frame; none for any other frame.
std::optional<Readings> readings(const Frame& frame);
// The value of an accepted command-29 frame; none for any other frame.
std::optional<float> singleValue(const Frame& frame);

// A value as the grid shows it: two decimals with the locale separator, "-1000" when
// it is no finite number.
QString valueText(float value);

}
