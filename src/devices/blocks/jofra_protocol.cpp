/*
 * Builds the blocks' outgoing frames and decodes what comes back. Going out, unstuffedFrame puts
 * address, command and data under a CRC, and stuffed escapes the result and closes it. Coming in,
 * parseFrame undoes the escapes and checks the CRC, and readings or singleValue take floats from
 * the Frame it returns. No state is kept between calls.
 */
#include "devices/blocks/jofra_protocol.h"

#include "devices/common/codecs/modbus_rtu.h"
#include "platform/number_text.h"

#include <cmath>

namespace JofraProtocol {

quint16 crc16(const QByteArray& bytes)
{
    quint16 crc = 0;
    for (char byte : bytes) {
        // For the poll's bytes 00 03, the zero leaves crc at 0; 03 then enters as 0300, six shifts
        // bring it to C000, the seventh gives 0005 and the eighth 000A.
        crc ^= quint16(quint8(byte) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x8005) : quint16(crc << 1);
    }
    return crc;
}

QByteArray unstuffedFrame(quint8 command, const QByteArray& data)
{
    QByteArray frame;
    frame.append(char(0));
    frame.append(char(command));
    frame += data;
    const quint16 crc = crc16(frame);
    frame.append(char(crc >> 8));
    frame.append(char(crc & 0xFF));
    return frame;
}

// Escapes command and CRC bytes as well as data: command 4 has the value of EOT, so a
// set-temperature frame begins 00 1B FC.
QByteArray stuffed(const QByteArray& unstuffedFrame)
{
    QByteArray line;
    for (char byte : unstuffedFrame) {
        if (byte == Esc)
            line.append(Esc).append(EscapedEsc);
        else if (byte == Eot)
            line.append(Esc).append(EscapedEot);
        else
            line.append(byte);
    }
    return line.append(Eot);
}

QByteArray frame(quint8 command, const QByteArray& data)
{
    return stuffed(unstuffedFrame(command, data));
}

float setpointSingle(double setpoint)
{
    return float(parseNumberOr(formatNumber(QStringLiteral("0.00"), setpoint), setpoint));
}

std::optional<QByteArray> setTemperatureData(double setpoint)
{
    const float value = setpointSingle(setpoint);
    if (!std::isfinite(value))
        return std::nullopt;
    return ModbusRtu::floatBytes(value);
}

std::optional<QByteArray> setTemperatureFrame(double setpoint)
{
    const auto data = setTemperatureData(setpoint);
    if (!data)
        return std::nullopt;
    return frame(SetTemperature, *data);
}

int frameLength(const QByteArray& sofar)
{
    // Stuffing leaves no raw 04 inside a frame, so the last byte alone tells whether it is closed.
    return sofar.endsWith(Eot) ? int(sofar.size()) : 0;
}

Frame parseFrame(const QByteArray& lineBytes)
{
    Frame frame;
    if (!lineBytes.endsWith(Eot))
        return frame;
    // An escape consumes the byte after it, so a data ESC followed by a data FC or E5
    // (sent as 1B E5 FC) is read as the two bytes it stands for.
    QByteArray bytes;
    // Stopping before the closing EOT also keeps at(++i) in range: an ESC right before it pairs
    // with the EOT, and the frame stays Unframed.
    for (qsizetype i = 0; i + 1 < lineBytes.size(); ++i) {
        const char byte = lineBytes.at(i);
        if (byte == Eot)
            return frame;
        if (byte != Esc) {
            bytes.append(byte);
            continue;
        }
        const char next = lineBytes.at(++i);
        if (next == EscapedEsc)
            bytes.append(Esc);
        else if (next == EscapedEot)
            bytes.append(Eot);
        else
            return frame;
    }
    // Address, command and two CRC bytes are the least a frame holds; data may be empty.
    if (bytes.size() < 4)
        return frame;
    // Without the quint8 casts a signed low byte of 80 or more would overwrite the high byte.
    const quint16 crc = quint16(quint8(bytes.at(bytes.size() - 2)) << 8 | quint8(bytes.at(bytes.size() - 1)));
    bytes.chop(2);
    if (crc16(bytes) != crc) {
        frame.verdict = Frame::Verdict::BadCrc;
        return frame;
    }
    frame.verdict = Frame::Verdict::Accepted;
    frame.address = quint8(bytes.at(0));
    frame.command = quint8(bytes.at(1));
    frame.data = bytes.mid(2);
    return frame;
}

std::optional<Readings> readings(const Frame& frame)
{
    if (frame.verdict != Frame::Verdict::Accepted || frame.command != Poll)
        return std::nullopt;
    // Two four-byte singles, so both must be present for either to count.
    const auto setpoint = ModbusRtu::floatAt(frame.data, 0);
    const auto block = ModbusRtu::floatAt(frame.data, 4);
    if (!setpoint || !block)
        return std::nullopt;
    return Readings{*setpoint, *block};
}

std::optional<float> singleValue(const Frame& frame)
{
    if (frame.verdict != Frame::Verdict::Accepted || frame.command != SingleValue)
        return std::nullopt;
    return ModbusRtu::floatAt(frame.data, 0);
}

QString valueText(float value)
{
    return std::isfinite(value) ? formatNumber(QStringLiteral("0.00"), value) : QStringLiteral("-1000");
}

}
