#pragma once

#include "devices/common/codecs/modbus_rtu.h"
#include "sim/bisynch_modbus_models.h"
#include "sim/model_simulator.h"

// A Dravenor dry block on a pseudo-terminal, speaking the protocol the test sets (its
// answers: DravenorBlockInstrument). Silence, delays, split replies and noise are the
// harness's (PtySimulator).
class DravenorBlockSimulator : public ModelSimulator<DravenorBlockInstrument> {
public:
    using Protocol = DravenorBlockInstrument::Protocol;
    using WriteAnswer = EiBisynchInstrument::WriteAnswer;

    static constexpr quint16 processValueRegister = DravenorBlockInstrument::processValueRegister;
    static constexpr quint16 setpointRegister = DravenorBlockInstrument::setpointRegister;

    explicit DravenorBlockSimulator(Protocol protocol = Protocol::EiBisynch) { setProtocol(protocol); }

    void setProtocol(Protocol protocol)
    {
        change([&](DravenorBlockInstrument& m) { m.protocol = protocol; });
    }
    // The values in both protocols; EI-Bisynch sends them with two decimals.
    void setController(double setpoint, double processValue)
    {
        change([&](DravenorBlockInstrument& m) { m.setController(setpoint, processValue); });
    }
    void setIndicator(double processValue)
    {
        change([&](DravenorBlockInstrument& m) { m.setIndicator(processValue); });
    }
    // An EI-Bisynch value text sent as it is, number or not.
    void setBisynchText(const QByteArray& address, const QByteArray& mnemonic, const QByteArray& text)
    {
        change([&](DravenorBlockInstrument& m) { m.bisynch.setValue(address, mnemonic, text); });
    }
    // Any Modbus register of a unit (the user-calibration registers among them).
    void setModbusRegister(quint8 unit, quint16 address, quint16 value)
    {
        change([&](DravenorBlockInstrument& m) { m.modbus.setRegister(unit, address, value); });
    }
    // A block at 31.25 (setpoint 25.0) whose user-calibration table on the controller, read
    // in row order, holds a value of its own in each row: i * 1.5 + 0.25 in row i + 1.
    void fillCalibrationTable()
    {
        static constexpr quint16 parameters[] = {563, 562, 67, 66, 12559, 561, 560, 12558, 564, 565, 204, 141, 6, 8, 9};
        setController(31.25, 25.0);
        for (int i = 0; i < 15; ++i) {
            const QByteArray b = ModbusRtu::floatBytes(float(i) * 1.5f + 0.25f);
            const auto address = quint16(0x8000 + 2 * parameters[i]);
            setModbusRegister(1, address, ModbusRtu::registerAt(b, 0));
            setModbusRegister(1, quint16(address + 1), ModbusRtu::registerAt(b, 2));
        }
    }
    quint16 modbusRegister(quint8 unit, quint16 address)
    {
        return read([&](const DravenorBlockInstrument& m) { return m.modbus.registerValue(unit, address); });
    }
    // The controller's setpoint as it stands: the EI-Bisynch text, the Modbus single.
    QByteArray bisynchSetpoint()
    {
        return read([](const DravenorBlockInstrument& m) {
            return m.bisynch.value(DravenorBlockInstrument::controller, "SL");
        });
    }
    float modbusSetpoint()
    {
        return read([](const DravenorBlockInstrument& m) {
            return m.modbus.floatValue(DravenorBlockInstrument::controllerUnit, setpointRegister);
        });
    }

    // Faults on demand.
    // EI-Bisynch writes: ACK, NAK, none, late ACK.
    void setWriteAnswer(WriteAnswer answer)
    {
        change([&](DravenorBlockInstrument& m) { m.bisynch.writeAnswer = answer; });
    }
    // EI-Bisynch BCC, Modbus CRC wrong.
    void setBadCheck(bool bad)
    {
        change([&](DravenorBlockInstrument& m) { m.bisynch.badCheck = m.modbus.badCheck = bad; });
    }
    // The indicator (EI-Bisynch "0022", Modbus unit 2) hears its requests and says nothing;
    // the controller goes on answering.
    void setIndicatorSilent(bool silent)
    {
        change([&](DravenorBlockInstrument& m) {
            m.bisynch.silentAddresses.removeAll(DravenorBlockInstrument::indicator);
            if (silent)
                m.bisynch.silentAddresses << DravenorBlockInstrument::indicator;
            m.modbus.setSlaveSilent(DravenorBlockInstrument::indicatorUnit, silent);
        });
    }
    // Modbus reads answered with this exception.
    void setReadException(std::optional<quint8> code)
    {
        change([&](DravenorBlockInstrument& m) { m.modbus.readException = code; });
    }

    // Address and mnemonic of every EI-Bisynch poll ("0011PV"), the value texts written,
    // the Modbus frames served, in order.
    QList<QByteArray> polls() { return read([](const DravenorBlockInstrument& m) { return m.bisynch.polls; }); }
    QList<QByteArray> writes() { return read([](const DravenorBlockInstrument& m) { return m.bisynch.writes; }); }
    QList<QByteArray> modbusFrames()
    {
        return read([](const DravenorBlockInstrument& m) { return m.modbus.frames; });
    }
};
