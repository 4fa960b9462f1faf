/*
 * Carries values between instrument text and program: replies become numbers, and setpoints become
 * command bytes. Replies take the locale's separator first and are then parsed like grid cells, so
 * both follow the same number rules. Setpoints go the other way and end with a point. The
 * remaining functions test or trim raw replies before they are used.
 */
#include "devices/common/codecs/reply_values.h"

#include "platform/number_text.h"
#include "platform/records.h"

#include <algorithm>
#include <cmath>

QString withLocaleDecimal(const QString& instrumentText)
{
    QString text = instrumentText;
    return text.replace(QLatin1Char('.'), localeFormats().decimalSeparator);
}

QString withPointDecimal(const QString& localeText)
{
    QString text = localeText;
    return text.replace(localeFormats().decimalSeparator, QLatin1Char('.'));
}

double readingFromReply(const QString& instrumentText)
{
    return readingFromCell(withLocaleDecimal(instrumentText));
}

double readingFromCell(const QString& cellText)
{
    // A text that really reads -1000 cannot be told from a missing one afterwards.
    return parseNumberOr(cellText, missingReading);
}

std::optional<QByteArray> setpointInBuffer(const QByteArray& prefix, const QString& setpointText,
                                           const QByteArray& end, int maxLength)
{
    // Callers must tell this empty command, nothing to write, from the nullopt below, which means
    // too long.
    if (setpointText.isEmpty())
        return QByteArray();
    // The limit is checked on the finished bytes, so prefix and end count towards maxLength.
    const QByteArray command = prefix + toWindows1252(withPointDecimal(setpointText)) + end;
    if (command.size() > maxLength)
        return std::nullopt;
    return command;
}

std::optional<QByteArray> fixedPointSetpoint(const QString& pattern, double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const QString text = formatNumber(pattern, value);
    // An exponent, as in 1E+20, shows that the general form stood in for the picture.
    if (text.contains(QLatin1Char('E'), Qt::CaseInsensitive))
        return std::nullopt;
    return withPointDecimal(text).toLatin1();
}

bool isPlainReplyText(QStringView instrumentText)
{
    // Asked of every reply of some windows: a plain test of each character, no search.
    return std::all_of(instrumentText.begin(), instrumentText.end(), [](QChar c) {
        // Explicit ASCII ranges keep out letters and digits of other scripts, which QChar's own
        // tests would accept. An empty text passes.
        const char16_t u = c.unicode();
        if ((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z'))
            return true;
        switch (u) {
        case u' ': case u'\t': case u'-': case u'.': case u'+': case u',': case u':':
            return true;
        default:
            return false;
        }
    });
}

QString withoutLeadingNoise(const QString& instrumentText)
{
    qsizetype first = 0;
    // Stops at the first printable character, a blank included; noise further in stays.
    while (first < instrumentText.size()
           && (instrumentText.at(first).unicode() < 0x20 || instrumentText.at(first).unicode() > 0x7E))
        ++first;
    return instrumentText.mid(first);
}

bool startsWithNumber(const QString& instrumentText)
{
    // Traced with "  -.5": two blanks and the sign are passed, the point is found at 3 and the
    // digit at 4, so it is a number. "- 5" is none, since no blank may follow the sign.
    qsizetype i = 0;
    while (i < instrumentText.size() && instrumentText.at(i) == QLatin1Char(' '))
        ++i;
    if (i < instrumentText.size() && (instrumentText.at(i) == QLatin1Char('-') || instrumentText.at(i) == QLatin1Char('+')))
        ++i;
    const auto digitAt = [&](qsizetype at) {
        return at < instrumentText.size() && instrumentText.at(at) >= QLatin1Char('0')
               && instrumentText.at(at) <= QLatin1Char('9');
    };
    if (digitAt(i))
        return true;
    const bool point = i < instrumentText.size()
                       && (instrumentText.at(i) == QLatin1Char('.') || instrumentText.at(i) == localeFormats().decimalSeparator);
    return point && digitAt(i + 1);
}

QByteArray beforeFirstNul(const QByteArray& bytes)
{
    const qsizetype end = bytes.indexOf('\0');
    return end < 0 ? bytes : bytes.left(end);
}
