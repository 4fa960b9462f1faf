/*
 * Plays a thermometer whose "IN x" request selects an input; the setup requests and MEASURE after
 * it act on that input until another is selected. Setup requests are stored as sent, so a test can
 * read back what the program configured. Setters and getters reach the maps through update(),
 * while answer() uses them directly.
 */
#include "sim/vexa1_simulator.h"

#include "sim/switchbox_simulator.h"

Vexa1Simulator::Vexa1Simulator() : PtySimulator("\r")
{
    celsius_['A'] = 23.456;
    celsius_['B'] = 25.0;
}

Vexa1Simulator::~Vexa1Simulator()
{
    // Stopped here, while the maps answer() reads still exist: members go before the base class
    // destructor runs.
    stop();
}

void Vexa1Simulator::setCelsius(char input, double value)
{
    update([&] { celsius_[input] = value; });
}

void Vexa1Simulator::attachSwitchbox(char input, SwitchboxSimulator* box)
{
    update([&] { boxes_[input] = box; });
}

QByteArray Vexa1Simulator::sensor(char input)
{
    QByteArray value;
    update([&] { value = sensors_.value(input); });
    return value;
}

QByteArray Vexa1Simulator::wiring(char input)
{
    QByteArray value;
    update([&] { value = wirings_.value(input); });
    return value;
}

QByteArray Vexa1Simulator::units(char input)
{
    QByteArray value;
    update([&] { value = units_.value(input); });
    return value;
}

QByteArray Vexa1Simulator::answer(const QByteArray& request)
{
    // Exactly one character may follow "IN ", so "IN A" (size 4) selects 'A'.
    if (request.startsWith("IN ") && request.size() == 4) {
        input_ = request.at(3);
        return {};
    }
    if (request.startsWith("SE "))
        sensors_[input_] = request;
    else if (request == "W3" || request == "W4")
        wirings_[input_] = request;
    else if (request.startsWith("UN "))
        units_[input_] = request;
    if (request != "MEASURE")
        return {};
    double t = celsius_.value(input_);
    // An attached box wins over the set temperature: relay 3 reads 23.0.
    if (const SwitchboxSimulator* box = boxes_.value(input_))
        t = 20.0 + box->selectedRelay();
    const QByteArray unit = units_.value(input_);
    double value = t;
    // With no unit set the value stays in Celsius. 25.0 under "UN F" goes out as "+77.000".
    if (unit == "UN F")
        value = t * 9 / 5 + 32;
    else if (unit == "UN K")
        value = t + 273.15;
    else if (unit == "UN OH")
        value = 100.0 * (1 + 0.00385 * t);
    else if (unit == "UN mV")
        value = 0.04 * t;
    return QByteArray(1, input_) + ", " + (value < 0 ? "" : "+") + QByteArray::number(value, 'f', 3) + "\n";
}
