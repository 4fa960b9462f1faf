#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// The Prema 3040 precision thermometer with its rear scanner: text commands ended by LF.
// Before each reading the channel is chosen, given its sensor, cold junction and unit,
// then "RD?" asks for the reading, answered as the value followed by "M" and more text.
namespace Prema3040Protocol {

// The sensor types of both lists: 0 to 4 resistance thermometers, 5 to 14 thermocouples.
const QStringList& sensorTypes();
QString sensorCode(int type);
bool isThermocouple(int type);
constexpr int defaultFrontType = 2;   // "Pt100"
constexpr int defaultRearType = 6;    // "Type K Thermocouple"

struct Channel {
    QString name;      // the channel string: "MAR", "MBT", "M01T", "M32T" ...
    QString sensor;    // the sensor code
    int units = 3;     // 0 Celsius, 1 Fahrenheit, 2 Kelvin, 3 probe output
    bool logged = false;
};
// The fronts A and B, then the rear channels (32 thermocouples or 16 resistance
// thermometers); the first channel in Celsius and logged, the others on probe output.
std::vector<Channel> BuildPremaChannelList(int frontType, int rearType);

// The commands that set the instrument up for a channel, before its "RD?".
QStringList configuration(const Channel& channel, bool coldJunctionOnB);
// A reading's value (its "." already the locale separator): the text before its first
// "M", "-1000" when there is no "M", or the text before it is empty, holds "ERROR" or is
// no number.
QString readingValue(const QString& reply);
// Whether a reply has a reading's form: a number before its first "M".
bool isReading(const QString& reply);

}
