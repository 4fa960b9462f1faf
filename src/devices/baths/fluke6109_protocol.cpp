#include "devices/baths/fluke6109_protocol.h"

#include "devices/common/reply_values.h"

namespace Fluke6109Protocol {

QByteArray pollCommand(int step, bool probeOutput)
{
    switch (step) {
    case 0:
        return "SOUR:SPO?\r\n";
    case 1:
        return "SOUR:SENS:DATA?\r\n";
    case 2:
        return probeOutput ? "SENS1:DATA?\r\n" : "CALC1:DATA?\r\n";
    default:
        return probeOutput ? "SENS2:DATA?\r\n" : "CALC2:DATA?\r\n";
    }
}

bool stepPolled(int step, bool pModel, bool referenceSensor, bool userInput)
{
    if (step < 2)
        return true;
    return pModel && (step == 2 ? referenceSensor : userInput);
}

std::optional<QByteArray> setpointCommand(const QString& setpointText)
{
    return setpointInBuffer("SOUR:SPO ", setpointText, "\r\n", commandBufferSize - 1);
}

QString valueText(const QString& reply)
{
    return withLocaleDecimal(reply.endsWith(QLatin1Char('\n')) ? reply.chopped(1) : reply);
}

}
