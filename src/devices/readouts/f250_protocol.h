#pragma once

#include <QString>
#include <vector>

// The ASL F250 and its SB250 switchboxes: commands, the channel list of a configuration
// and the reading line ("A+12.345C03": input letter, value, unit letter, box channel).
namespace F250Protocol {

enum class Configuration { Single, BoxOnA, BoxOnB, BoxesOnAAndB };

// One channel of the list, one per grid row.
struct Channel {
    QString switchCommand;   // "SA00" .. "SB15"
    int unitCode = 3;        // 0 Celsius, 1 Fahrenheit, 2 Kelvin, 3 ohms, -1 no unit command
    bool logged = false;
    // The row name: the input letter and the box channel ("A00", "B15").
    QString name() const { return switchCommand.mid(1, 3); }
};
// The channels of a configuration with boxes of boxA and boxB channels (8 or 16): the
// input's first channel of each side is logged, the first entry reads Celsius.
std::vector<Channel> channelList(Configuration configuration, int boxA, int boxB);

// The unit command of a unit code; empty for -1 or any code the instrument has none for.
QString unitCommand(int unitCode);
// What selects the input a switch command's box sits on: "MI" for A, "MJ" for B.
QString inputSelection(const QString& switchCommand);

struct Reading {
    QString input;     // "A" or "B"
    QString channel;   // two digits, "10" to "15" for "0:" to "0?"
    QString value;     // locale separator; "-1000" for an error value
    QString unitText;  // "CEL", "FAR", "KEL", "OHM", "Error" or the letter itself
};
Reading parseReply(const QString& reply);

}
