#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Readings and setpoints as instruments send and take them: the instruments
// always write "." as the decimal point, the program shows the locale's separator.

// Stands for a missing or unusable reading, in grid cells and in the trend history.
constexpr double missingReading = -1000;

// Every "." becomes the locale decimal separator.
QString withLocaleDecimal(const QString& instrumentText);
// Every locale decimal separator becomes ".".
QString withPointDecimal(const QString& localeText);
// A reply's value text read as a number; missingReading when it is none.
double readingFromReply(const QString& instrumentText);
// A cell's text (locale separator) read as a number; missingReading when it is none.
double readingFromCell(const QString& cellText);
// Whether a reply's text begins (after blanks) with a number: a sign, then a digit or
// a decimal point followed by one. What follows it (a unit) does not matter.
bool startsWithNumber(const QString& instrumentText);
// Whether a reply is made only of what instruments answer with: ASCII letters and digits,
// blanks and ". , + - :". The echo of a query ("MEAS? (@1)") and line noise are not, and
// a window that shows a reading that is no number as it came refuses them.
bool isPlainReplyText(QStringView instrumentText);
// A reply without the stray bytes (outside printable ASCII) that line noise put in front of
// it: glued to its head they are no part of it.
QString withoutLeadingNoise(const QString& instrumentText);
// The bytes up to the first NUL, or all of them when there is none.
QByteArray beforeFirstNul(const QByteArray& bytes);

// prefix + the setpoint text with "." as decimal point + end, for a fixed command
// buffer: none when longer than maxLength; an empty command (nothing to write) for
// an empty text.
std::optional<QByteArray> setpointInBuffer(const QByteArray& prefix, const QString& setpointText,
                                           const QByteArray& end, int maxLength);

// The setpoints an instrument's command can carry, both ends included, and the decimals
// it carries: what a refused setpoint is told.
struct SetpointRange {
    double lowest = 0;
    double highest = 0;
    int decimals = 0;
};

// The value in a fixed-point picture such as "0.00", with "." as decimal point, as a
// setpoint goes to an instrument; none when the picture cannot show it (no finite
// number, or one so large that the general form would stand in).
std::optional<QByteArray> fixedPointSetpoint(const QString& pattern, double value);
