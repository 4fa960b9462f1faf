/*
 * Turns a poll step into its Modbus/TCP read, a typed setpoint into its write, and the register
 * bytes of an accepted read into grid texts. Nothing is kept between calls: the caller holds the
 * step and the choice of unit and passes them in. Reads and writes take their unit from the same
 * function, and the row numbers come from one mapping.
 */
#include "devices/blocks/dravenor_advanced_protocol.h"

#include "devices/common/codecs/modbus_rtu.h"
#include "devices/common/codecs/modbus_tcp.h"
#include "devices/common/codecs/reply_values.h"
#include "platform/number_text.h"

#include <cmath>
#include <limits>

namespace DravenorAdvanced {

namespace {

constexpr quint16 startRegisters[pollSteps] = {0x8400, 0x8200, 0x8208, 0x8210};

// A step outside 0 to 3 counts as step 0, so the table is never indexed past its end;
// nextPollStep(7) therefore gives 1.
int validStep(int pollStep)
{
    return pollStep >= 0 && pollStep < pollSteps ? pollStep : 0;
}

QString rowText(float value)
{
    if (!std::isfinite(value))
        return formatNumber(QStringLiteral("0"), missingReading);
    return formatNumber(QStringLiteral("0.000"), double(value));
}

}

quint16 startRegister(int pollStep)
{
    return startRegisters[validStep(pollStep)];
}

int nextPollStep(int pollStep)
{
    return (validStep(pollStep) + 1) % pollSteps;
}

quint8 unitFor(bool fallbackUnit)
{
    return fallbackUnit ? ModbusTcp::fallbackUnit : ModbusTcp::defaultUnit;
}

QByteArray readRequest(int pollStep, bool fallbackUnit)
{
    return ModbusTcp::readRequest(ModbusTcp::readTransaction, unitFor(fallbackUnit),
                                  ModbusRtu::ReadHoldingRegisters, startRegister(pollStep), registersPerRead);
}

std::optional<QByteArray> setpointWrite(const QString& setpointText, bool fallbackUnit)
{
    double value = 0;
    // Checked while still a double, because converting one beyond a single's range is undefined;
    // 1e39 gives no command.
    if (!parseNumber(setpointText, value) || std::abs(value) > double(std::numeric_limits<float>::max()))
        return std::nullopt;
    return ModbusTcp::writeRequest(ModbusTcp::writeTransaction, unitFor(fallbackUnit), setpointRegister,
                                   ModbusRtu::floatBytes(float(value)));
}

QList<int> rowsOfStep(int pollStep)
{
    const int step = validStep(pollStep);
    // rowsOfRead pairs these with A and B by position, so row 2 must stand before row 1.
    return step == 0 ? QList<int>{2, 1} : QList<int>{step + 2};
}

ReadValues readValues(const QByteArray& registerData)
{
    // A register is two bytes, so byte 8 begins register start + 4, which is 8404h in step 0.
    return {ModbusRtu::floatFromBytes(registerData.mid(0, 4)), ModbusRtu::floatFromBytes(registerData.mid(8, 4))};
}

QList<RowValue> rowsOfRead(int pollStep, const QByteArray& registerData)
{
    const ReadValues values = readValues(registerData);
    const QList<int> rows = rowsOfStep(pollStep);
    QList<RowValue> texts{{rows[0], rowText(values.a)}};
    if (rows.size() > 1)
        texts.append(RowValue{rows[1], rowText(values.b)});
    return texts;
}

}
