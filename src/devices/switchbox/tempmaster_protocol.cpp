/*
 * Turns choices of input, sensor and units into command text and splits replies into a status
 * digit and a value. Each thermometer's poll cycle is plain data in a Model, so the code that
 * polls can walk the steps without caring which model it drives.
 */
#include "devices/switchbox/tempmaster_protocol.h"

#include "devices/common/codecs/reply_values.h"

#include <algorithm>
#include <iterator>

namespace TempmasterProtocol {

namespace {

struct SensorType {
    const char* item;
    const char* command;
};
// The row is the index of the item in the type box, and the PRT must stay in row 0 because prtItem
// is 0.
const SensorType sensorTypes[] = {
    {"PRT", "SE PRT"},
    {"Type R Thermocouple", "SE R"},
    {"Type S Thermocouple", "SE S"},
    {"Type B Thermocouple", "SE B"},
    {"Type J Thermocouple", "SE J"},
    {"Type K Thermocouple", "SE K"},
    {"Type T Thermocouple", "SE T"},
    {"Type E Thermocouple", "SE E"},
    {"Type N Thermocouple", "SE N"},
};

// Indexed by the status digit of a reply, so the order is fixed by the protocol: "3" names "Broken
// Probe".
const char* const statusLines[] = {
    "Data OK", "Calibration Lost", "No A-B available", "Broken Probe",
    "Command Error", "Low Battery", "TC mVolts out of range",
};

// The most of a reply that is taken as its value.
constexpr int longestValue = 199;

}

const Model& tempmaster()
{
    using enum StepRole;
    // A local static, so the returned reference stays good for as long as the program runs.
    static const Model model{
        QStringLiteral("Tempmaster Digital Thermometer"),
        {{SelectInput, Input::A}, {Units, Input::A}, {Measure, Input::A},
         {SelectInput, Input::B}, {Units, Input::B}, {Measure, Input::B}},
        500,
        false,
    };
    return model;
}

const Model& labcalPlus()
{
    using enum StepRole;
    // Eight steps instead of six: each input is sent its sensor type before its units.
    static const Model model{
        QStringLiteral("Labcal Plus Digital Thermometer"),
        {{SelectInput, Input::A}, {SensorType, Input::A}, {Units, Input::A}, {Measure, Input::A},
         {SelectInput, Input::B}, {SensorType, Input::B}, {Units, Input::B}, {Measure, Input::B}},
        1000,
        true,
    };
    return model;
}

QByteArray command(const QString& text)
{
    return text.toLatin1() + "\n\r";
}

QString selectInputText(Input input)
{
    return input == Input::A ? QStringLiteral("INPUT A") : QStringLiteral("INPUT B");
}

QString unitsText(int units, bool thermocouple)
{
    switch (units) {
    case 1:
        return QStringLiteral("UNITS F");
    case 2:
        return QStringLiteral("UNITS K");
    case probeOutput:
        return thermocouple ? QStringLiteral("UNITS mV") : QStringLiteral("UNITS OHMS");
    // Covers celsius and also any unknown code, so a command always results.
    default:
        return QStringLiteral("UNITS C");
    }
}

QString unitsCellText(int units)
{
    static const char* const texts[] = {"CEL", "FAH", "KEL", "Probe"};
    // Unlike unitsText, an unknown code gives an empty text here, not Celsius.
    return units >= 0 && units <= probeOutput ? QString::fromLatin1(texts[units]) : QString();
}

QStringList sensorTypeItems()
{
    QStringList items;
    for (const SensorType& type : sensorTypes)
        items << QString::fromLatin1(type.item);
    return items;
}

QString sensorTypeText(int item)
{
    const int last = int(std::size(sensorTypes)) - 1;
    // Clamping keeps the index in the table: -1, no selection, gives "SE PRT", and an item past
    // the end gives "SE N".
    return QString::fromLatin1(sensorTypes[std::clamp(item, 0, last)].command);
}

bool statusOk(const QString& reply)
{
    return reply.startsWith(QLatin1Char('0'));
}

QString statusLine(const QString& reply)
{
    if (reply.isEmpty())
        return {};
    // A character below "0" gives a negative code and "7" or higher lies past the table; both end
    // in an empty text.
    const int code = reply.at(0).unicode() - '0';
    return code >= 0 && code < int(std::size(statusLines)) ? QString::fromLatin1(statusLines[code]) : QString();
}

QString valueText(const QString& reply)
{
    // Skips the status digit: "0100.52" leaves "100.52" for the decimal separator to be adapted.
    return withLocaleDecimal(reply.mid(1, longestValue));
}

}
