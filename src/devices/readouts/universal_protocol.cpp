/*
 * Turns the terminator and character choices into bytes, and bytes into readings and log text. The
 * functions keep no state, so a result depends on the arguments alone. A complete reply goes
 * through readingBytes for the value and shownReply for the display, while codesText and
 * receivedText render the traffic for the log.
 */
#include "devices/readouts/universal_protocol.h"

namespace UniversalProtocol {

namespace {

bool lineEnd(char byte)
{
    return byte == '\r' || byte == '\n';
}

bool numeric(char byte, const CharacterFilter& filter)
{
    return (byte >= '0' && byte <= '9') || byte == '+' || byte == '-' || byte == '.'
           || (filter.upperE && byte == 'E') || (filter.lowerE && byte == 'e');
}

} // namespace

char terminatorByte(Terminator choice)
{
    switch (choice) {
    case Terminator::None:
        return '\0';
    case Terminator::CR:
    case Terminator::LFCR:
        return '\r';
    case Terminator::LF:
    case Terminator::CRLF:
        return '\n';
    }
    // Reached only by a number cast to Terminator that matches no choice; LF then applies.
    return '\n';
}

QByteArray rawLineBreakAfter(Terminator choice)
{
    // A pair already brings both bytes, so only a lone CR or LF is completed.
    if (choice == Terminator::CR)
        return "\n";
    if (choice == Terminator::LF)
        return "\r";
    return {};
}

QByteArray readingBytes(const QByteArray& reply, char terminator, const CharacterFilter& filter)
{
    QByteArray reading;
    for (char byte : reply) {
        // Tested before the filter, so even includeAll drops these bytes. For "None" the
        // terminator is NUL, so NUL bytes go too.
        if (byte == terminator || lineEnd(byte))
            continue;
        // "+1.25E3 V" gives "+1.25E3" with upperE set and "+1.253" without it.
        if (filter.includeAll || numeric(byte, filter))
            reading += byte;
    }
    return reading;
}

QByteArray shownReply(const QByteArray& reply, char terminator)
{
    QByteArray shown;
    for (char byte : reply)
        if (byte != terminator && !lineEnd(byte))
            shown += byte;
    return shown;
}

QString withDecimalSeparator(const QString& reading, QChar separator)
{
    QString text = reading;
    text.replace(QLatin1Char('.'), separator);
    return text;
}

// The lines "13", "x" and "300" give the single byte 13 and "300" in outOfRange.
ByteValues byteValues(const QStringList& lines)
{
    ByteValues values;
    for (const QString& line : lines) {
        bool integer = false;
        const qlonglong value = line.trimmed().toLongLong(&integer);
        if (!integer)
            continue;
        if (value < 0 || value > 255)
            values.outOfRange << line.trimmed();
        else
            values.bytes += char(value);
    }
    return values;
}

QString codesText(const QByteArray& bytes)
{
    QString text;
    // char may be signed: without the cast, byte 200 could show as -56.
    for (char byte : bytes)
        text += QStringLiteral(" <") + QString::number(static_cast<unsigned char>(byte)) + QLatin1Char('>');
    return text;
}

QString receivedText(const QByteArray& bytes)
{
    QString text;
    for (char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        if (code >= 32 && code <= 126)
            text += QLatin1Char(byte);
        else
            text += QLatin1Char('<') + QString::number(code) + QLatin1Char('>');
    }
    return text;
}

} // namespace UniversalProtocol
