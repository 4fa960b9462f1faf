/*
 * Plays a temperature block that talks in frames ended by Eot: requestLength() cuts them,
 * parseFrame() judges them, and answerRequest() reports both values, takes setpoints or counts a
 * refusal. The setters and refused() reach the shared state through update().
 */
#include "sim/jofra_simulator.h"

#include "devices/blocks/jofra_protocol.h"
#include "devices/common/modbus_rtu.h"

using namespace JofraProtocol;

JofraSimulator::JofraSimulator(double temperature, double setpoint)
    : SetpointSimulator(QByteArray(), temperature, setpoint)
{
}

JofraSimulator::~JofraSimulator()
{
    stop();
}

void JofraSimulator::setAcknowledges(bool on)
{
    update([&] { acknowledges_ = on; });
}

void JofraSimulator::setCorruptCrc(bool on)
{
    update([&] { corruptCrc_ = on; });
}

int JofraSimulator::refused()
{
    int count = 0;
    update([&] { count = refused_; });
    return count;
}

qsizetype JofraSimulator::requestLength(const QByteArray& pending, const QByteArray&)
{
    // indexOf() gives -1 while no Eot has come, so the sum is 0; an Eot at index 7 gives 8.
    return pending.indexOf(Eot) + 1;
}

QByteArray JofraSimulator::reply(quint8 command, const QByteArray& data) const
{
    QByteArray frame = unstuffedFrame(command, data);
    // Changed before stuffing, so the frame is still escaped properly and only its last byte is
    // wrong.
    if (corruptCrc_)
        frame[frame.size() - 1] = char(frame.back() ^ 0x01);
    return stuffed(frame);
}

QByteArray JofraSimulator::answerRequest(const QByteArray& request)
{
    const Frame frame = parseFrame(request);
    if (frame.verdict != Frame::Verdict::Accepted) {
        ++refused_;
        return {};
    }
    switch (frame.command) {
    case Poll:
        return reply(Poll, ModbusRtu::floatBytes(float(setpoint_)) + ModbusRtu::floatBytes(float(temperature_)));
    case SetTemperature:
        // Data without a readable float leaves the setpoint alone; the acknowledgement does not
        // depend on it.
        if (const auto value = ModbusRtu::floatAt(frame.data, 0))
            tookSetpoint(*value);
        return acknowledges_ ? reply(SetTemperature, {}) : QByteArray();
    case Start:
        return acknowledges_ ? reply(Start, {}) : QByteArray();
    default:
        return {};
    }
}
