/*
 * Answers "*IDN?" and "VAL?" and remembers any other request as the last command of its kind, so a
 * reading follows from the sensor settings sent before it.
 */
#include "sim/martel3001_simulator.h"

#include "sim/switchbox_simulator.h"

Martel3001Simulator::Martel3001Simulator() : PtySimulator("\n") {}

Martel3001Simulator::~Martel3001Simulator()
{
    stop();
}

// Only the pointer is kept: the box must live as long as "VAL?" may ask it.
void Martel3001Simulator::attachSwitchbox(char input, SwitchboxSimulator* box)
{
    update([&] { boxes_[input] = box; });
}

QByteArray Martel3001Simulator::lastCommand(const QByteArray& kind)
{
    QByteArray command;
    update([&] { command = last_.value(kind); });
    return command;
}

QByteArray Martel3001Simulator::answer(const QByteArray& request)
{
    if (request == "*IDN?")
        return "MARTEL,3001,2841057,1.10\r";
    if (request != "VAL?") {
        last_[request.left(request.indexOf(' '))] = request;
        return {};
    }
    // Before any TSENS_TYPE command the stored text is empty, which selects the RTD input.
    const bool rtd = last_.value("TSENS_TYPE") != "TSENS_TYPE TC";
    QByteArray value = rtd ? "21.5" : "24.5";
    QByteArray unit = "CEL";
    if (rtd && last_.value("RTD_TYPE").startsWith("RTD_TYPE OHMS")) {
        value = "108.3";
        unit = "OHM";
    } else if (!rtd && last_.value("TC_TYPE") == "TC_TYPE Z") {
        value = "1.234";
        unit = "MV";
    }
    if (const SwitchboxSimulator* box = boxes_.value(rtd ? 'R' : 'T'))
        value = QByteArray::number(20.0 + box->selectedRelay(), 'f', 3);
    return "5.0001,V," + value + "," + unit + "\r";
}
