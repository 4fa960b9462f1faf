#include "devices/baths/fluke6109_protocol.h"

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

}
