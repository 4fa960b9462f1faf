/*
 * Builds the Modbus requests for readings and the setpoint, and turns a reply into a value or a
 * verdict. parseReply needs the request that was sent, to check the reply against, and the same
 * quantity, which decides how the four data bytes are decoded.
 */
#include "devices/readouts/ffi_protocol.h"

#include "devices/common/codecs/modbus_rtu.h"

namespace FfiProtocol {

using namespace ModbusRtu;

quint16 readRegister(int step, Quantity quantity)
{
    const quint16 first = quantity == Quantity::Pressure ? 38 : 80;
    return step == 2 ? quint16(first + 2) : first;
}

QByteArray readRequest(Model model, quint8 address, int step, Quantity quantity, bool testBox)
{
    if (model == Model::FFi3) {
        if (testBox)
            return readRegisters(1, ReadInputRegisters, 2, 2);
        return readRegisters(address, ReadInputRegisters, readRegister(step, Quantity::Temperature), 2);
    }
    return readRegisters(address, ReadInputRegisters, testBox ? 0x8002 : readRegister(step, quantity), 2);
}

QByteArray setpointWrite(float setpoint)
{
    return writeRegisters(1, 0x8004, floatBytes(setpoint));
}

Reading parseReply(const QByteArray& reply, const QByteArray& request, Quantity quantity)
{
    const Reply checked = checkReply(reply, request);
    // Tested before the verdicts, so an exception reply is reported as one whatever checkReply
    // made of it.
    if (exceptionCode(reply, request))
        return {Reading::Verdict::Exception, 0};
    if (checked.verdict == Reply::Verdict::NotTheAnswer)
        return {Reading::Verdict::NotTheAnswer, 0};
    if (checked.verdict != Reply::Verdict::Accepted)
        return {Reading::Verdict::Refused, 0};
    if (quantity == Quantity::Pressure) {
        // Without the quint8 casts a byte from 80h up could sign-extend over the higher ones. FF
        // FF FF FE gives -2.
        const auto bits = quint32(quint8(checked.data.at(0))) << 24 | quint32(quint8(checked.data.at(1))) << 16
            | quint32(quint8(checked.data.at(2))) << 8 | quint32(quint8(checked.data.at(3)));
        return {Reading::Verdict::Accepted, double(qint32(bits))};
    }
    return {Reading::Verdict::Accepted, double(floatFromBytes(checked.data))};
}

}
