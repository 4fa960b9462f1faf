/*
 * Keeps one block's values in two instruments, bisynch_ and modbus_, while protocol_ decides which
 * of them gets the bytes from the line. setController and setIndicator write to both, so the
 * values are there whichever protocol is chosen later. Test calls reach this state through update.
 */
#include "sim/dravenor_block_simulator.h"

namespace {

constexpr char controller[] = "0011";
constexpr char indicator[] = "0022";
constexpr quint8 controllerUnit = 1;
constexpr quint8 indicatorUnit = 2;

QByteArray valueText(double value)
{
    return QByteArray::number(value, 'f', 2);
}

}

DravenorBlockSimulator::DravenorBlockSimulator(Protocol protocol) : PtySimulator(QByteArray()), protocol_(protocol)
{
    bisynch_.setValue(controller, "SL", valueText(25));
    bisynch_.setValue(controller, "PV", valueText(23.5));
    bisynch_.setValue(indicator, "PV", valueText(23.4));
    modbus_.setFloat(controllerUnit, setpointRegister, 25);
    modbus_.setFloat(controllerUnit, processValueRegister, 23.5f);
    // Gives the indicator a setpoint register to read over Modbus. In EI-Bisynch it has no "SL",
    // so a poll for that gets no value.
    modbus_.setFloat(indicatorUnit, setpointRegister, 0);
    modbus_.setFloat(indicatorUnit, processValueRegister, 23.4f);
}

DravenorBlockSimulator::~DravenorBlockSimulator()
{
    stop();
}

void DravenorBlockSimulator::setProtocol(Protocol protocol)
{
    // Stored values and recorded requests stay as they are across a change of protocol.
    update([&] { protocol_ = protocol; });
}

void DravenorBlockSimulator::setController(double setpoint, double processValue)
{
    // The text is rounded and the single is not: 25.126 is "25.13" in EI-Bisynch and about 25.126
    // over Modbus.
    update([&] {
        bisynch_.setValue(controller, "SL", valueText(setpoint));
        bisynch_.setValue(controller, "PV", valueText(processValue));
        modbus_.setFloat(controllerUnit, setpointRegister, float(setpoint));
        modbus_.setFloat(controllerUnit, processValueRegister, float(processValue));
    });
}

void DravenorBlockSimulator::setIndicator(double processValue)
{
    update([&] {
        bisynch_.setValue(indicator, "PV", valueText(processValue));
        modbus_.setFloat(indicatorUnit, processValueRegister, float(processValue));
    });
}

void DravenorBlockSimulator::setBisynchText(const QByteArray& address, const QByteArray& mnemonic,
                                            const QByteArray& text)
{
    // Skips valueText and leaves the Modbus registers alone, so the two protocols can differ until
    // the value is set again.
    update([&] { bisynch_.setValue(address, mnemonic, text); });
}

void DravenorBlockSimulator::setModbusRegister(quint8 unit, quint16 address, quint16 value)
{
    // This is one 16-bit register; a single takes two, at the address and the one after it.
    update([&] { modbus_.setRegister(unit, address, value); });
}

quint16 DravenorBlockSimulator::modbusRegister(quint8 unit, quint16 address)
{
    quint16 value = 0;
    update([&] { value = modbus_.registerValue(unit, address); });
    return value;
}

QByteArray DravenorBlockSimulator::bisynchSetpoint()
{
    // The text is returned as stored, "25.00" at the start, or exactly as a client wrote it.
    QByteArray value;
    update([&] { value = bisynch_.value(controller, "SL"); });
    return value;
}

float DravenorBlockSimulator::modbusSetpoint()
{
    float value = 0;
    update([&] { value = modbus_.floatValue(controllerUnit, setpointRegister); });
    return value;
}

void DravenorBlockSimulator::setWriteAnswer(WriteAnswer answer)
{
    // Applies to EI-Bisynch writes only; Modbus writes do not look at it.
    update([&] { bisynch_.writeAnswer = answer; });
}

void DravenorBlockSimulator::setBadCheck(bool bad)
{
    // Set in both instruments, so the fault holds whichever protocol is spoken.
    update([&] {
        bisynch_.badCheck = bad;
        modbus_.badCheck = bad;
    });
}

void DravenorBlockSimulator::setReadException(std::optional<quint8> code)
{
    update([&] { modbus_.readException = code; });
}

QList<QByteArray> DravenorBlockSimulator::polls()
{
    // Entries keep the address in front, which tells "0011PV" of the controller from "0022PV" of
    // the indicator.
    QList<QByteArray> list;
    update([&] { list = bisynch_.polls; });
    return list;
}

QList<QByteArray> DravenorBlockSimulator::writes()
{
    QList<QByteArray> list;
    update([&] { list = bisynch_.writes; });
    return list;
}

QList<QByteArray> DravenorBlockSimulator::modbusFrames()
{
    QList<QByteArray> list;
    update([&] { list = modbus_.frames; });
    return list;
}

qsizetype DravenorBlockSimulator::requestLength(const QByteArray& pending, const QByteArray&)
{
    switch (protocol_) {
    case Protocol::EiBisynch:
        return EiBisynchInstrument::requestLength(pending);
    case Protocol::ModbusRtu:
        return ModbusRtuInstrument::requestLength(pending);
    case Protocol::None:
        break;
    }
    // With no protocol, all pending bytes count as one request that answer meets with silence.
    // Returning 0 would keep them waiting, to be heard once a protocol is set.
    return pending.size();
}

QByteArray DravenorBlockSimulator::answer(const QByteArray& request)
{
    switch (protocol_) {
    case Protocol::EiBisynch:
        return bisynch_.answer(request);
    case Protocol::ModbusRtu:
        return modbus_.answer(request);
    case Protocol::None:
        break;
    }
    return {};
}
