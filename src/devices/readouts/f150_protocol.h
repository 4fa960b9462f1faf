#pragma once

#include <QString>

// What the ASL F150 and the AOIP PHP 601 answer. Both speak the SCPI-style commands of
// the two-input thermometers (Vexa7Protocol) and differ only in how long a value may be.
namespace F150Protocol {

// A measurement's value field as the grid shows it: the locale separator in place of
// ".", or "-1000" for a field that is no number written with "." or is longer than limit.
QString measuredValue(const QString& field, int limit);
// A probe-output value field: "." becomes the locale separator first, then what does not
// read as a number or is longer than limit becomes "-1000".
QString probeValue(const QString& field, int limit);

}
