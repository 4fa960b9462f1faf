#pragma once

#include "platform/serial_port.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The Anville 410, 415, 420 and 425 dataloggers: one request asks for all channels,
// one line ending in CR answers it. A reading line starts "/A" and holds one field per
// channel, each ended by a separator.
namespace AnvilleProtocol {

// "/0C1A8" or "/0C1A16" followed by CR LF.
QByteArray request(int channels);
// 8 data bits, no parity for the 4x5 models; 7 data bits, odd parity for the 4x0.
LineSettings lineSettings(bool fourXFive);

bool isReadingLine(const QString& line);
// The channel fields of a reading line, channel 1 first. A space, "A", "K" or NUL ends
// a field, so two separators in a row give an empty one; text after the last
// separator belongs to no field.
QStringList channelFields(const QString& line);
// The value text of a field: its first 10 characters with the locale separator, or
// "-1000" when the instrument marks it with "*".
QString valueText(const QString& field, QChar decimalSeparator);

}
