#include "platform/number_text.h"

#include "platform/clock.h"

#include <QDate>
#include <QLocale>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <optional>
#include <string>

namespace {

std::optional<LocaleFormats>& currentFormats()
{
    static std::optional<LocaleFormats> formats;
    return formats;
}

// ---------------------------------------------------------------------------
// Decimal digits of a value
//
// Rounding rule: the binary value is first written with 18 significant digits
// (correctly rounded), and that digit string is then rounded half away from zero
// to the digits wanted. So 0.125 with "0.00" gives 0.13 and 2.5 with "0" gives 3,
// but 2.675, held as 2.67499999999999982..., gives 2.67 (and 129809.495 gives
// 129809.49): the texts the program has always shown and stored. Rounding the
// shortest round-trip text instead would give 2.68 and differ from existing files.

struct DecimalDigits {
    bool negative = false;
    std::string digits; // significant digits, no trailing zeros; empty for zero
    int exponent = 0;   // value = 0.digits x 10^exponent
};

void dropTrailingZeros(DecimalDigits& d)
{
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.digits.empty())
        d.exponent = 0;
}

DecimalDigits decimalDigits(double value)
{
    DecimalDigits d;
    d.negative = std::signbit(value);
    d.digits.reserve(18);
    // Written in the same form whatever numeric locale the C library holds (the
    // windowing library sets it from the user's environment, which may write a comma).
    char buffer[40];
    const std::to_chars_result written =
        std::to_chars(buffer, buffer + sizeof buffer - 1, std::fabs(value), std::chars_format::scientific, 17);
    *written.ptr = '\0';
    const char* p = buffer;
    d.digits.push_back(*p++);
    if (*p == '.')
        ++p;
    while (*p >= '0' && *p <= '9')
        d.digits.push_back(*p++);
    d.exponent = (*p == 'e') ? std::atoi(p + 1) + 1 : 1;
    dropTrailingZeros(d);
    return d;
}

// Keeps the first `keep` significant digits, rounding half away from zero.
void roundDigits(DecimalDigits& d, int keep)
{
    if (keep < 0) {
        d.digits.clear();
        d.exponent = 0;
        return;
    }
    if (int(d.digits.size()) <= keep)
        return;
    const bool up = d.digits[keep] >= '5';
    d.digits.resize(keep);
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[i] == '9')
            d.digits[i--] = '0';
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        } else {
            ++d.digits[i];
        }
    }
    dropTrailingZeros(d);
}

// Digit at position i of 0.digits (beyond the stored digits: zero).
char digitAt(const DecimalDigits& d, int i)
{
    return (i >= 0 && i < int(d.digits.size())) ? d.digits[i] : '0';
}

// ---------------------------------------------------------------------------
// Number pictures

struct Picture {
    int intPlaceholders = 0;
    int minIntDigits = 0;
    int fracPlaceholders = 0;
    int minFracDigits = 0;
    bool thousands = false;
    bool scientific = false;
    int expMinDigits = 0;
};

bool isQuote(QChar c)
{
    return c == '\'' || c == '"';
}

// Index of the closing quote of the literal opened at `open` (or the end).
qsizetype closingQuote(const QString& text, qsizetype open)
{
    const qsizetype close = text.indexOf(text[open], open + 1);
    return close < 0 ? text.size() : close;
}

bool startsExponent(const QString& pattern, qsizetype i)
{
    return (pattern[i] == 'E' || pattern[i] == 'e') && i + 1 < pattern.size()
           && (pattern[i + 1] == '+' || pattern[i + 1] == '-');
}

Picture readPicture(const QString& pattern)
{
    Picture pic;
    bool afterPoint = false;
    int firstIntZero = -1;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (isQuote(c)) {
            i = closingQuote(pattern, i);
        } else if (c == '0' || c == '#') {
            if (!afterPoint) {
                if (c == '0' && firstIntZero < 0)
                    firstIntZero = pic.intPlaceholders;
                ++pic.intPlaceholders;
            } else {
                ++pic.fracPlaceholders;
                if (c == '0')
                    pic.minFracDigits = pic.fracPlaceholders;
            }
        } else if (c == '.') {
            afterPoint = true;
        } else if (c == ',') {
            if (!afterPoint)
                pic.thousands = true;
        } else if (startsExponent(pattern, i)) {
            pic.scientific = true;
            i += 2;
            while (i < pattern.size() && pattern[i] == '0') {
                ++pic.expMinDigits;
                ++i;
            }
            break;
        }
    }
    if (firstIntZero >= 0)
        pic.minIntDigits = pic.intPlaceholders - firstIntZero;
    return pic;
}

QChar thousandSeparator()
{
    return localeFormats().decimalSeparator == ',' ? QChar('.') : QChar(',');
}

} // namespace

// ---------------------------------------------------------------------------
// Locale

const LocaleFormats& localeFormats()
{
    auto& formats = currentFormats();
    if (!formats)
        formats = localeFormatsOf(QLocale::system());
    return *formats;
}

void setLocaleFormats(const LocaleFormats& formats)
{
    currentFormats() = formats;
}

namespace {

// Appends one literal character of a locale format, quoted where it would
// otherwise read as a pattern letter or a separator.
void appendLiteral(QString& out, QChar c)
{
    const bool plain = !(c.isLetter() && c.unicode() < 128) && c != '/' && c != ':' && !isQuote(c);
    if (plain)
        out += c;
    else if (c == '"')
        out += QStringLiteral("'\"'");
    else
        out += QLatin1Char('"') + c + QLatin1Char('"');
}

// Converts a Qt date or time format to our pattern letters. The first
// punctuation character is the locale's separator and becomes `placeholder`;
// time zones are dropped, as the program's times never show one.
QString fromQtFormat(const QString& qt, QChar placeholder, QChar& separator)
{
    QString out;
    bool separatorFound = false;
    bool skipSpaces = false;
    for (qsizetype i = 0; i < qt.size();) {
        const QChar c = qt[i];
        if (skipSpaces && c.isSpace()) {
            ++i;
            continue;
        }
        skipSpaces = false;
        if (c == '\'') {
            const qsizetype close = qt.indexOf('\'', i + 1);
            const qsizetype end = close < 0 ? qt.size() : close;
            if (end == i + 1)
                appendLiteral(out, '\''); // '' is a quote character
            for (qsizetype k = i + 1; k < end; ++k)
                appendLiteral(out, qt[k]);
            i = end + 1;
            continue;
        }
        if (c.isLetter() && c.unicode() < 128) {
            qsizetype run = 1;
            while (i + run < qt.size() && qt[i + run] == c)
                ++run;
            const char letter = char(c.unicode());
            switch (letter) {
            case 'd':
                out += QString(run <= 4 ? run : 4, 'd');
                break;
            case 'M':
                out += QString(run <= 4 ? run : 4, 'm');
                break;
            case 'y':
                out += run <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
                break;
            case 'h':
            case 'H':
                out += run == 1 ? QStringLiteral("h") : QStringLiteral("hh");
                break;
            case 'm':
                out += run == 1 ? QStringLiteral("n") : QStringLiteral("nn");
                break;
            case 's':
                out += run == 1 ? QStringLiteral("s") : QStringLiteral("ss");
                break;
            case 'z':
                out += run == 1 ? QStringLiteral("z") : QStringLiteral("zzz");
                break;
            case 'a':
            case 'A':
                out += QStringLiteral("ampm");
                if (i + 1 < qt.size() && (qt[i + 1] == 'p' || qt[i + 1] == 'P'))
                    run = 2;
                break;
            case 't':
                while (!out.isEmpty() && out.back().isSpace())
                    out.chop(1);
                skipSpaces = true;
                break;
            default:
                for (qsizetype k = 0; k < run; ++k)
                    appendLiteral(out, c);
            }
            i += run;
            continue;
        }
        if (!separatorFound && !c.isLetterOrNumber() && !c.isSpace()) {
            separatorFound = true;
            separator = c;
        }
        if (separatorFound && c == separator)
            out += placeholder;
        else
            appendLiteral(out, c);
        ++i;
    }
    return out.trimmed();
}

} // namespace

LocaleFormats localeFormatsOf(const QLocale& locale)
{
    LocaleFormats formats;
    if (locale.language() == QLocale::C)
        return formats;
    const QString point = locale.decimalPoint();
    if (point.size() == 1)
        formats.decimalSeparator = point[0];
    QChar dateSeparator = formats.dateSeparator;
    const QString date = fromQtFormat(locale.dateFormat(QLocale::ShortFormat), '/', dateSeparator);
    if (!date.isEmpty()) {
        formats.shortDateFormat = date;
        formats.dateSeparator = dateSeparator;
    }
    QChar timeSeparator = formats.timeSeparator;
    const QString time = fromQtFormat(locale.timeFormat(QLocale::LongFormat), ':', timeSeparator);
    if (!time.isEmpty()) {
        formats.longTimeFormat = time;
        formats.timeSeparator = timeSeparator;
    }
    return formats;
}

// ---------------------------------------------------------------------------
// Numbers

QString formatGeneral(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    constexpr int precision = 15;
    DecimalDigits d = decimalDigits(value);
    roundDigits(d, precision);
    if (d.digits.empty())
        return QStringLiteral("0");

    const QChar point = localeFormats().decimalSeparator;
    QString text;
    if (d.negative)
        text += '-';
    const int count = int(d.digits.size());
    if (d.exponent > precision || d.exponent < -3) {
        text += QChar(d.digits[0]);
        if (count > 1) {
            text += point;
            text += QString::fromLatin1(d.digits.data() + 1, count - 1);
        }
        text += 'E';
        text += QString::number(d.exponent - 1);
    } else if (d.exponent <= 0) {
        text += '0';
        text += point;
        text += QString(-d.exponent, '0');
        text += QString::fromLatin1(d.digits.data(), count);
    } else {
        for (int i = 0; i < d.exponent; ++i)
            text += QChar(digitAt(d, i));
        if (count > d.exponent) {
            text += point;
            text += QString::fromLatin1(d.digits.data() + d.exponent, count - d.exponent);
        }
    }
    return text;
}

QString formatNumber(const QString& pattern, double value)
{
    if (pattern.isEmpty() || !std::isfinite(value))
        return formatGeneral(value);
    const Picture pic = readPicture(pattern);

    DecimalDigits d = decimalDigits(value);
    // Written a character at a time: room is made once, not at every character.
    QString intDigits;
    QString fracDigits;
    intDigits.reserve(std::max(d.exponent, 0) + pic.intPlaceholders + 1);
    fracDigits.reserve(pic.fracPlaceholders);
    int shownExponent = 0;
    if (pic.scientific) {
        roundDigits(d, std::min(std::max(pic.intPlaceholders + pic.fracPlaceholders, 1), 18));
        if (!d.digits.empty())
            shownExponent = d.exponent - pic.intPlaceholders;
        for (int i = 0; i < pic.intPlaceholders; ++i)
            intDigits += QChar(digitAt(d, i));
        for (int i = 0; i < pic.fracPlaceholders; ++i)
            fracDigits += QChar(digitAt(d, pic.intPlaceholders + i));
    } else {
        // Beyond 18 integer digits there are no digits to round: show it in general format.
        if (d.exponent > 18)
            return formatGeneral(value);
        roundDigits(d, d.exponent + pic.fracPlaceholders);
        for (int i = 0; i < d.exponent; ++i)
            intDigits += QChar(digitAt(d, i));
        if (intDigits.size() < pic.minIntDigits)
            intDigits.prepend(QString(pic.minIntDigits - intDigits.size(), '0'));
        for (int i = 0; i < pic.fracPlaceholders; ++i)
            fracDigits += QChar(digitAt(d, d.exponent + i));
    }
    int fracShown = pic.minFracDigits;
    for (int i = fracShown; i < fracDigits.size(); ++i)
        if (fracDigits[i] != '0')
            fracShown = i + 1;

    const QChar point = localeFormats().decimalSeparator;
    const QChar groupSeparator = thousandSeparator();
    const int intCount = int(intDigits.size());
    QString out;
    out.reserve(pattern.size() + 2 * intCount + 4);
    if (d.negative && !d.digits.empty())
        out += '-';
    // Integer digits fill the placeholders from the right; any extra leading
    // digits come out at the first placeholder.
    auto emitIntDigit = [&](int index) {
        out += intDigits[index];
        const int fromRight = intCount - 1 - index;
        if (pic.thousands && !pic.scientific && fromRight > 0 && fromRight % 3 == 0)
            out += groupSeparator;
    };
    int intPlace = 0;
    int fracPlace = 0;
    bool afterPoint = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (isQuote(c)) {
            const qsizetype close = closingQuote(pattern, i);
            out += pattern.mid(i + 1, close - i - 1);
            i = close;
        } else if (c == '0' || c == '#') {
            if (!afterPoint) {
                const int index = intCount - pic.intPlaceholders + intPlace;
                if (intPlace == 0)
                    for (int k = 0; k <= index; ++k)
                        emitIntDigit(k);
                else if (index >= 0)
                    emitIntDigit(index);
                ++intPlace;
            } else {
                if (fracPlace < fracShown)
                    out += fracDigits[fracPlace];
                ++fracPlace;
            }
        } else if (c == '.') {
            if (!afterPoint && fracShown > 0)
                out += point;
            afterPoint = true;
        } else if (c == ',') {
            continue;
        } else if (pic.scientific && startsExponent(pattern, i)) {
            out += c;
            if (shownExponent < 0)
                out += '-';
            else if (pattern[i + 1] == '+')
                out += '+';
            const QString digits = QString::number(std::abs(shownExponent));
            out += QString(std::max(qsizetype(0), pic.expMinDigits - digits.size()), '0') + digits;
            i += 2;
            while (i < pattern.size() && pattern[i] == '0')
                ++i;
            // Whatever follows the exponent is literal text.
            for (; i < pattern.size(); ++i) {
                if (isQuote(pattern[i])) {
                    const qsizetype close = closingQuote(pattern, i);
                    out += pattern.mid(i + 1, close - i - 1);
                    i = close;
                } else {
                    out += pattern[i];
                }
            }
        } else {
            out += c;
        }
    }
    return out;
}

bool parseNumber(const QString& text, double& out)
{
    const QChar point = localeFormats().decimalSeparator;
    const qsizetype n = text.size();
    auto isDigit = [](QChar c) { return c >= '0' && c <= '9'; };
    qsizetype i = 0;
    while (i < n && text[i] == ' ')
        ++i;
    std::string number;
    number.reserve(std::size_t(n - i));
    if (i < n && (text[i] == '+' || text[i] == '-'))
        number += char(text[i++].unicode());
    int mantissaDigits = 0;
    for (; i < n && isDigit(text[i]); ++i, ++mantissaDigits)
        number += char(text[i].unicode());
    if (i < n && text[i] == point) {
        number += '.';
        for (++i; i < n && isDigit(text[i]); ++i, ++mantissaDigits)
            number += char(text[i].unicode());
    }
    if (mantissaDigits == 0)
        return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        number += 'e';
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            number += char(text[i++].unicode());
        int exponentDigits = 0;
        for (; i < n && isDigit(text[i]); ++i, ++exponentDigits)
            number += char(text[i].unicode());
        if (exponentDigits == 0)
            return false;
    }
    while (i < n && text[i] == ' ')
        ++i;
    if (i != n)
        return false;

    // The process locale may use a decimal comma; the text built above never does.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const double value = strtod_l(number.c_str(), nullptr, cLocale);
    if (std::isinf(value))
        return false; // too large for the program's numbers
    out = value;
    return true;
}

double parseNumberOr(const QString& text, double fallback)
{
    double value = 0;
    return parseNumber(text, value) ? value : fallback;
}

bool isPlainDecimal(const QString& text)
{
    const QChar localePoint = localeFormats().decimalSeparator;
    qsizetype i = !text.isEmpty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    int digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c >= '0' && c <= '9')
            ++digits;
        else if ((c == localePoint || c == '.') && !point)
            point = true;
        else
            return false;
    }
    return digits > 0;
}

std::optional<QString> setpointNumberText(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (!isPlainDecimal(trimmed))
        return std::nullopt;
    return trimmed;
}

// ---------------------------------------------------------------------------
// Dates and times

namespace {

const char* const monthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                    "July",    "August",   "September", "October", "November", "December"};
const char* const dayNames[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

QString twoDigits(int v)
{
    return QString::number(v).rightJustified(2, '0');
}

// Length of an am/pm marker starting at i ("ampm", "am/pm", "a/p"), or 0.
int amPmLength(const QString& pattern, qsizetype i)
{
    for (const QLatin1String marker : {QLatin1String("am/pm"), QLatin1String("ampm"),
                                           QLatin1String("a/p")}) {
        if (QStringView(pattern).mid(i).startsWith(marker, Qt::CaseInsensitive))
            return int(marker.size());
    }
    return 0;
}

QString formatDateTimeParts(const QString& pattern, const DateTimeParts& t, const LocaleFormats& locale);

bool hasAmPm(const QString& pattern)
{
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (isQuote(pattern[i]))
            i = closingQuote(pattern, i);
        else if (amPmLength(pattern, i) > 0)
            return true;
    }
    return false;
}

} // namespace

QString formatDateTime(const QString& pattern, double dayCount)
{
    // Every logged line and stored reading is stamped, mostly within the same second:
    // the last texts of each pattern are kept, keyed on what the text depends on. A line
    // and the reply or command after it are mostly stamped at the very same moment, so
    // that is looked up before the moment is taken apart.
    struct Stamp {
        QString pattern;
        double dayCount = 0;
        DateTimeParts time{};
        QChar dateSeparator;
        QChar timeSeparator;
        QString text;
    };
    thread_local std::array<Stamp, 2> stamps;
    thread_local std::size_t nextStamp = 0;
    const LocaleFormats& locale = localeFormats();
    const auto sameFormat = [&pattern, &locale](const Stamp& stamp) {
        return stamp.pattern == pattern && !stamp.pattern.isNull() && stamp.dateSeparator == locale.dateSeparator
               && stamp.timeSeparator == locale.timeSeparator;
    };
    for (const Stamp& stamp : stamps) {
        if (stamp.dayCount == dayCount && sameFormat(stamp))
            return stamp.text;
    }
    // Names of months and days exist only for dates of the calendar.
    if (!dayCountInCalendar(dayCount))
        return {};
    const DateTimeParts t = dateTimeFromDayCount(dayCount);
    const bool withMs = pattern.contains(QLatin1Char('z'), Qt::CaseInsensitive);
    const auto sameTime = [&t, withMs](const DateTimeParts& u) {
        return u.year == t.year && u.month == t.month && u.day == t.day && u.hour == t.hour && u.minute == t.minute
               && u.second == t.second && (!withMs || u.ms == t.ms);
    };
    for (Stamp& stamp : stamps) {
        if (sameTime(stamp.time) && sameFormat(stamp)) {
            stamp.dayCount = dayCount;
            return stamp.text;
        }
    }
    const QString text = formatDateTimeParts(pattern, t, locale);
    stamps[nextStamp] = {pattern, dayCount, t, locale.dateSeparator, locale.timeSeparator, text};
    nextStamp = (nextStamp + 1) % stamps.size();
    return text;
}

namespace {

QString formatDateTimeParts(const QString& pattern, const DateTimeParts& t, const LocaleFormats& locale)
{
    const bool twelveHour = hasAmPm(pattern);
    QString out;
    out.reserve(pattern.size() + 8);
    QChar lastToken;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        if (isQuote(c)) {
            const qsizetype close = closingQuote(pattern, i);
            out += pattern.mid(i + 1, close - i - 1);
            i = close + 1;
            continue;
        }
        if (c == '/') {
            out += locale.dateSeparator;
            ++i;
            continue;
        }
        if (c == ':') {
            out += locale.timeSeparator;
            ++i;
            continue;
        }
        if (!(c.isLetter() && c.unicode() < 128)) {
            out += c;
            ++i;
            continue;
        }
        if (const int markerLength = amPmLength(pattern, i)) {
            const bool pm = t.hour >= 12;
            if (markerLength == 4)
                out += pm ? QStringLiteral("PM") : QStringLiteral("AM");
            else if (markerLength == 5)
                out += pattern.mid(pm ? i + 3 : i, 2);
            else
                out += pattern.mid(pm ? i + 2 : i, 1);
            lastToken = 'A';
            i += markerLength;
            continue;
        }
        QChar token = c.toUpper();
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern[i + run].toUpper() == token)
            ++run;
        // "m" right after an hour means minutes, as in "hh:mm".
        if (token == 'M' && lastToken == 'H')
            token = 'N';
        lastToken = token;
        switch (token.unicode()) {
        case 'Y':
            out += run <= 2 ? twoDigits(t.year % 100) : QString::number(t.year).rightJustified(4, '0');
            break;
        case 'M':
            if (run == 1)
                out += QString::number(t.month);
            else if (run == 2)
                out += twoDigits(t.month);
            else if (run == 3)
                out += QString::fromLatin1(monthNames[t.month - 1], 3);
            else
                out += QString::fromLatin1(monthNames[t.month - 1]);
            break;
        case 'D':
            if (run == 1) {
                out += QString::number(t.day);
            } else if (run == 2) {
                out += twoDigits(t.day);
            } else {
                const char* name = dayNames[QDate(t.year, t.month, t.day).dayOfWeek() - 1];
                out += run == 3 ? QString::fromLatin1(name, 3) : QString::fromLatin1(name);
            }
            break;
        case 'H': {
            int hour = t.hour;
            if (twelveHour) {
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            out += run == 1 ? QString::number(hour) : twoDigits(hour);
            break;
        }
        case 'N':
            out += run == 1 ? QString::number(t.minute) : twoDigits(t.minute);
            break;
        case 'S':
            out += run == 1 ? QString::number(t.second) : twoDigits(t.second);
            break;
        case 'Z':
            out += run == 1 ? QString::number(t.ms) : QString::number(t.ms).rightJustified(3, '0');
            break;
        default:
            out += pattern.mid(i, run);
        }
        i += run;
    }
    return out;
}

} // namespace

QString timeText(double dayCount)
{
    return formatDateTime(localeFormats().longTimeFormat, dayCount);
}

QString dateText(double dayCount)
{
    return formatDateTime(localeFormats().shortDateFormat, dayCount);
}

double widestDateTimeSample()
{
    return dayCountFromDateTime(2028, 10, 28, 20, 58, 58);
}
