/*
 * Serves Modbus/TCP by rewriting each request as a serial frame for one register table and putting
 * the table's reply back under a TCP header. answer() takes the frames out of the pending bytes,
 * records each one and adds one entry per frame, empty when the request gets no reply.
 */
#include "sim/modbus_tcp_simulator.h"

#include "devices/common/codecs/modbus_rtu.h"
#include "devices/common/codecs/modbus_tcp.h"

using namespace ModbusRtu;

namespace {

// The answer: the request's transaction and unit, the length of what follows (less
// shortBy), the function code and its data.
QByteArray answered(const QByteArray& request, const QByteArray& pdu, int shortBy)
{
    // The length counts the unit byte as well: a 6-byte pdu gives 7 when shortBy is 0.
    QByteArray frame = request.left(4) + registerBytes(quint16(pdu.size() + 1 - shortBy));
    frame.append(request.at(6));
    return frame + pdu;
}

}

ModbusTcpSimulator::ModbusTcpSimulator()
{
    registers_.addSlave(tableSlave);
}

QList<QByteArray> ModbusTcpSimulator::answer(QByteArray& pending)
{
    QList<QByteArray> answers;
    for (const QByteArray& request : ModbusTcp::takeFrames(pending)) {
        requests << request;
        answers << served(request);
    }
    return answers;
}

QByteArray ModbusTcpSimulator::served(const QByteArray& request)
{
    // The function code follows the header, so a frame without it cannot be served.
    if (request.size() < ModbusTcp::headerLength + 1 || (onlyUnit255 && quint8(request.at(6)) != 255))
        return {};
    const quint8 function = quint8(request.at(7));
    // Single-register writes are refused here too, although the table could serve them.
    if (function != ReadHoldingRegisters && function != ReadInputRegisters && function != WriteMultipleRegisters) {
        QByteArray pdu;
        pdu.append(char(function | ExceptionBit));
        pdu.append(char(0x01));
        return answered(request, pdu, lengthShortBy);
    }
    // The same request on a serial line, to the one table, and its answer without
    // address and CRC.
    const QByteArray serial = withCrc(QByteArray(1, char(tableSlave)) + request.mid(ModbusTcp::headerLength));
    const QByteArray reply = registers_.answer(serial);
    if (reply.size() < 4)
        return {};
    // Skips the address and leaves off the two CRC bytes: 9 serial bytes become a 6-byte pdu.
    return answered(request, reply.mid(1, reply.size() - 3), lengthShortBy);
}

void ModbusTcpSimulator::setRegisterBytes(quint16 address, const QByteArray& fourBytes)
{
    setRegister(address, registerAt(fourBytes, 0));
    setRegister(quint16(address + 1), registerAt(fourBytes, 2));
}

void ModbusTcpSimulator::setRecorderFloat(quint16 address, float value)
{
    setRegisterBytes(address, floatBytes(value, FloatOrder::ReversedLowWordFirst));
}
