/*
 * Plays a two-input thermometer that keeps temperatures in Celsius, with units and a sensor type
 * for each input. Commands act on the input chosen last, and MEASURE converts its temperature on
 * the way out. Tests change and inspect the same state through update().
 */
#include "sim/tempmaster_simulator.h"

TempmasterSimulator::TempmasterSimulator() : PtySimulator("\n\r")
{
    temperatures_['A'] = 23.45;
    temperatures_['B'] = 24.5;
    units_['A'] = units_['B'] = "C";
    sensors_['A'] = sensors_['B'] = "PRT";
}

TempmasterSimulator::~TempmasterSimulator()
{
    // Stops before the hashes that answer() reads are destroyed.
    stop();
}

void TempmasterSimulator::setTemperature(char input, double celsius)
{
    update([&] { temperatures_[input] = celsius; });
}

void TempmasterSimulator::setMeasureReply(std::optional<QByteArray> reply)
{
    // A set reply stays in force for every later MEASURE until it is replaced or cleared with
    // none.
    update([&] { measureReply_ = reply; });
}

char TempmasterSimulator::selectedInput()
{
    char input = 'A';
    update([&] { input = input_; });
    return input;
}

QByteArray TempmasterSimulator::unitsOf(char input)
{
    QByteArray units;
    update([&] { units = units_.value(input); });
    return units;
}

QByteArray TempmasterSimulator::sensorOf(char input)
{
    QByteArray sensor;
    update([&] { sensor = sensors_.value(input); });
    return sensor;
}

QByteArray TempmasterSimulator::reading(char input) const
{
    const double t = temperatures_.value(input);
    const QByteArray units = units_.value(input);
    // Units not listed below leave the value in Celsius. At 20 degrees, F gives 68.000, OHMS gives
    // 107.700 and mV gives 0.800.
    double value = t;
    if (units == "F")
        value = t * 1.8 + 32;
    else if (units == "K")
        value = t + 273.15;
    else if (units == "OHMS")
        value = 100.0 * (1 + 0.00385 * t);
    else if (units == "mV")
        value = 0.04 * t;
    // number() writes the minus sign itself, so only the plus has to be added; zero gets a plus
    // too.
    return (value < 0 ? "" : "+") + QByteArray::number(value, 'f', 3);
}

QByteArray TempmasterSimulator::answer(const QByteArray& request)
{
    // Only these two names pass, so input_ stays 'A' or 'B' and "INPUT C" ends in the status "4".
    if (request == "INPUT A" || request == "INPUT B")
        input_ = request.back();
    else if (request.startsWith("UNITS "))
        units_[input_] = request.mid(6);
    else if (request.startsWith("SE "))
        sensors_[input_] = request.mid(3);
    else if (request == "MEASURE")
        return measureReply_.value_or("0" + reading(input_)) + '\r';
    else if (request == "LOCAL")
        return {};
    else
        return "4\r";
    // Reached by the commands that only changed state.
    return "0\r";
}
