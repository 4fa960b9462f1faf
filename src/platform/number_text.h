#pragma once

#include <QChar>
#include <QString>
#include <optional>

class QLocale;

// Texts of numbers, dates and times, written and read the way the program has
// always shown them, whatever the locale library of this system would do.

// Locale settings with date and time formats in the program's pattern letters
// (see formatDateTime): "/" and ":" in a format stand for the separators.
struct LocaleFormats {
    QChar decimalSeparator = '.';
    QChar dateSeparator = '/';
    QChar timeSeparator = ':';
    QString shortDateFormat = "dd/mm/yyyy";
    QString longTimeFormat = "hh:nn:ss";
};

const LocaleFormats& localeFormats();        // read once from the process locale
void setLocaleFormats(const LocaleFormats&); // tests (decimal comma included)
// The settings a locale gives; the C locale gives the defaults above.
LocaleFormats localeFormatsOf(const QLocale& locale);

// Up to 15 significant digits without trailing zeros; exponent form ("1.5E-7",
// "1E15") below 0.0001 and from 1E15 on; "NAN", "INF", "-INF".
QString formatGeneral(double value);

// A picture such as "0.00", "0000", "#0.0", "#,##0.00" or "0.00E+00": each 0 is a
// digit always shown, each # a digit shown only when significant, "." the decimal
// separator, a "," before it groups thousands, quoted text is copied. The value
// is rounded half away from zero to the digits shown.
QString formatNumber(const QString& pattern, double value);

// Reads a number written with the locale decimal separator: optional blanks
// around, optional sign, digits, optional exponent. Anything else is refused.
bool parseNumber(const QString& text, double& out);
double parseNumberOr(const QString& text, double fallback);
// A plain decimal number as typed: an optional sign, digits and at most one decimal
// separator (the locale's or "."), nothing else, not even a blank.
bool isPlainDecimal(const QString& text);
// A setpoint as typed, in the setpoint dialog or in a window's setpoint box: the text an
// instrument is sent, a plain decimal without the blanks around it; none for any other
// text, one with an exponent included, so the dialog never takes what a window refuses.
std::optional<QString> setpointNumberText(const QString& text);

// Pattern letters (case-insensitive): "yyyy", "yy", "mmmm" (month name), "mmm",
// "mm", "m" (minutes when right after an hour), "dddd", "ddd", "dd", "d", "hh",
// "h", "nn", "n", "ss", "s", "zzz", "z", "ampm" and "am/pm" (12-hour clock);
// "/" and ":" become the locale separators; text in quotes is copied. Empty for a
// day count outside the calendar (dayCountInCalendar).
QString formatDateTime(const QString& pattern, double dayCount);
QString timeText(double dayCount); // locale long time
QString dateText(double dayCount); // locale short date
// A moment whose time and date texts are as wide as any in the locale (two-digit day,
// month and hour, wide digits in every place): what a column is sized for.
double widestDateTimeSample();
