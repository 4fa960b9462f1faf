#pragma once

#include <QString>
#include <optional>
#include <utility>

// The Vexa-2 and Vexa-22 two-input thermometers: "GET DATA" is answered by the
// lines "R1=", "R2=", "T1=" and "T2=" (resistance and temperature of inputs 1 and 2),
// each value followed by its unit. The Vexa-22 also lists its stored sensors on
// "GET CONFIG" and takes "SET SEN2 nn" to choose input 2's sensor.
namespace Vexa2Protocol {

inline const QString dataRequest = QStringLiteral("GET DATA");
inline const QString configRequest = QStringLiteral("GET CONFIG");

// The four quantities of a reply, in the order the window keeps their last readings.
enum Quantity { R1, R2, T1, T2 };

struct QuantityLine {
    Quantity quantity;
    QString value;   // digits, signs and decimal separators in their order; "-1000" for none
    QString unit;    // every other character but "="
};
// A line beginning "R1=", "R2=", "T1=" or "T2="; none for any other line. The value is
// read with `decimalSeparator`, into which the reader turned every ".".
std::optional<QuantityLine> quantityLine(const QString& line, QChar decimalSeparator);

// "SET SEN2 " and the sensor number with at least two digits; 0 deselects.
QString sensorCommand(int sensor);

}

// The Vexa-10 indicator: one byte polls it, and it answers one line holding both channels.
namespace Vexa10Protocol {

inline const char poll = char(0xFC);

// The two channel texts of a reply line (without its LF): the first seven characters,
// and the seven before the line's last character. Spaces are removed and "." becomes
// `decimalSeparator`.
std::pair<QString, QString> channelTexts(const QString& line, QChar decimalSeparator);

// Whether a line (without its LF) is long enough to hold both fields apart: two seven
// characters and the separator between them. A shorter one (an echo of the poll byte, a
// stray line end, the tail of a line whose head was lost) holds no reading: read as one,
// the channels' texts would be cut from the same characters.
bool holdsBothChannels(const QString& line);

}
