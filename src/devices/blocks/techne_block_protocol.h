#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The Techne dry blocks (Block, H-Block, Tecal-F, TU20xx): "T" asks for the block
// temperature, a setpoint command sets and echoes the setpoint; replies are lines
// ended by CR LF. Only the setpoint letter differs between the models.
namespace TechneBlockProtocol {

struct Model {
    QString key;          // contained in the device name of the port-tree node
    QString deviceName;   // the palette's device name
    bool hSeries;         // "H-Series": the setpoint letter is "S", else "o"
};
const QList<Model>& models();

inline const QByteArray temperatureQuery = QByteArrayLiteral("T");
char setpointLetter(bool hSeries);

// The command is built in a 51-byte buffer with a closing zero.
constexpr int commandLimit = 50;

struct Command {
    QByteArray bytes;
    // The setpoint text was no number or did not fit; the temperature query goes in
    // its place.
    bool setpointRefused = false;
};
// The command of a poll step: 0 the temperature query; 1 the letter, "-" or "+", |v|
// formatted "0000.00" with "." and CR LF (50 gives o+0050.00), or the temperature
// query when Edit1 is empty (not refused) or no number.
Command command(int step, const QString& edit1Text, bool hSeries);

struct Reply {
    int row = 0;          // 2 for a temperature line ("TB"), 1 for a setpoint echo, 0 neither
    double value = 0;     // -1000 when the value text is no number
    QString text;         // the temperature line, or the echo from its second character
};
// A line without its CR LF.
Reply parseReply(const QByteArray& line, bool hSeries);

}
