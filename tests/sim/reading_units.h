#pragma once

#include <QByteArray>

#include <array>

// The units a thermometer turns a temperature into before it sends it.
enum class ReadingUnit { Celsius, Fahrenheit, Kelvin, Pt100Ohms, ThermocoupleMillivolts };

// The unit a thermometer's own word names: words for Fahrenheit, Kelvin, Pt100 ohms and
// thermocouple millivolts, in that order; any other word means Celsius.
inline ReadingUnit unitNamed(const QByteArray& word, const std::array<QByteArray, 4>& words)
{
    for (std::size_t i = 0; i < words.size(); ++i)
        if (word == words[i])
            return ReadingUnit(int(ReadingUnit::Fahrenheit) + int(i));
    return ReadingUnit::Celsius;
}

// A temperature in Celsius as the thermometer shows it in unit: a Pt100's resistance
// near its nominal slope, a type K thermocouple's millivolts.
inline double readingIn(ReadingUnit unit, double celsius)
{
    switch (unit) {
    case ReadingUnit::Celsius:
        break;
    case ReadingUnit::Fahrenheit:
        return celsius * 1.8 + 32;
    case ReadingUnit::Kelvin:
        return celsius + 273.15;
    case ReadingUnit::Pt100Ohms:
        return 100.0 * (1 + 0.00385 * celsius);
    case ReadingUnit::ThermocoupleMillivolts:
        return 0.04 * celsius;
    }
    return celsius;
}

// A value signed and with three decimals: "+23.450", "-5.000".
inline QByteArray signedReading(double value)
{
    return (value < 0 ? "" : "+") + QByteArray::number(value, 'f', 3);
}
