#pragma once

#include "sim/loopback_tcp_peer.h"
#include "sim/modbus_rtu_simulator.h"

// A Modbus/TCP instrument on the loopback address (see LoopbackTcpPeer for its
// misbehaviour): requests are cut by the length in their header and served, whatever
// their unit, from one table of registers as ModbusRtuInstrument serves them; an
// unknown function gets exception 01.
class ModbusTcpSimulator : public LoopbackTcpPeer {
public:
    ModbusTcpSimulator();

    void setRegister(quint16 address, quint16 value) { registers_.setRegister(tableSlave, address, value); }
    quint16 registerValue(quint16 address) const { return registers_.registerValue(tableSlave, address); }
    // An IEEE single over two registers, most significant byte first.
    void setFloat(quint16 address, float value) { registers_.setFloat(tableSlave, address, value); }
    float floatValue(quint16 address) const { return registers_.floatValue(tableSlave, address); }
    // Two registers from address on holding these four bytes as a reply carries them.
    void setRegisterBytes(quint16 address, const QByteArray& fourBytes);
    // An IEEE single as a recorder keeps it: the lower register with its two bytes
    // reversed, the upper one as it is.
    void setRecorderFloat(quint16 address, float value);
    // Every read is answered with this exception code.
    void setReadException(std::optional<quint8> code) { registers_.readException = code; }

    // Answers only requests for unit 255; the others are heard and get nothing.
    bool onlyUnit255 = false;
    // The header of every answer gives a length this many bytes short of what follows it.
    int lengthShortBy = 0;

protected:
    QList<QByteArray> answer(QByteArray& pending) override;

private:
    static constexpr quint8 tableSlave = 1;
    QByteArray served(const QByteArray& request);

    ModbusRtuInstrument registers_;
};
