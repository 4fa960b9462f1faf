#pragma once

#include "sim/ei_bisynch_simulator.h"
#include "sim/modbus_rtu_simulator.h"

// A Dravenor dry block on a serial line, speaking the protocol the test sets: a
// controller (EI-Bisynch address "0011", Modbus unit 1) with setpoint "SL" and process
// value "PV", and an indicator ("0022", unit 2) with its process value "PV". Over Modbus
// the values are singles in the float area: the process value at 8002h, the setpoint at
// 8004h, read with function 4 (or 3) and the setpoint written with function 16. A block
// in one protocol answers nothing in the other. Silence, delays, split replies and noise
// are the harness's (PtySimulator).
class DravenorBlockSimulator : public PtySimulator {
public:
    enum class Protocol { EiBisynch, ModbusRtu, None };
    using WriteAnswer = EiBisynchInstrument::WriteAnswer;

    static constexpr quint16 processValueRegister = 0x8002;
    static constexpr quint16 setpointRegister = 0x8004;

    explicit DravenorBlockSimulator(Protocol protocol = Protocol::EiBisynch);
    ~DravenorBlockSimulator() override;

    void setProtocol(Protocol protocol);
    // The values in both protocols; EI-Bisynch sends them with two decimals.
    void setController(double setpoint, double processValue);
    void setIndicator(double processValue);
    // An EI-Bisynch value text sent as it is, number or not.
    void setBisynchText(const QByteArray& address, const QByteArray& mnemonic, const QByteArray& text);
    // Any Modbus register of a unit (the user-calibration registers among them).
    void setModbusRegister(quint8 unit, quint16 address, quint16 value);
    quint16 modbusRegister(quint8 unit, quint16 address);
    // The controller's setpoint as it stands: the EI-Bisynch text, the Modbus single.
    QByteArray bisynchSetpoint();
    float modbusSetpoint();

    // Faults on demand.
    void setWriteAnswer(WriteAnswer answer);            // EI-Bisynch writes: ACK, NAK, none, late ACK
    void setBadCheck(bool bad);                          // EI-Bisynch BCC, Modbus CRC wrong
    void setReadException(std::optional<quint8> code);   // Modbus reads answered with this exception

    // Address and mnemonic of every EI-Bisynch poll ("0011PV"), the value texts written,
    // the Modbus frames served, in order.
    QList<QByteArray> polls();
    QList<QByteArray> writes();
    QList<QByteArray> modbusFrames();

protected:
    qsizetype requestLength(const QByteArray& pending, const QByteArray& terminator) override;
    QByteArray answer(const QByteArray& request) override;

private:
    Protocol protocol_;
    EiBisynchInstrument bisynch_;
    ModbusRtuInstrument modbus_;
};
