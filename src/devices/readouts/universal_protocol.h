#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What the generic serial instrument window sends and how it cuts readings from
// the replies, as plain functions on bytes and texts.
namespace UniversalProtocol {

// The terminator choices, numbered as the setup file stores them.
enum class Terminator { None = 0, CR = 1, LF = 2, CRLF = 3, LFCR = 4 };
constexpr int terminatorChoices = 5;

// The single byte that completes a reply: NUL for "None", the last byte of a pair.
char terminatorByte(Terminator choice);
// What the raw view adds after a terminator byte, so each reply shows on its own line.
QByteArray rawLineBreakAfter(Terminator choice);

struct CharacterFilter {
    bool includeAll = false;   // every byte of the reply
    bool upperE = false;       // the numeric set also takes "E"
    bool lowerE = false;       // and "e"
};

// The reading of a complete reply: the bytes the filter takes from the numeric set
// "+", "-", ".", "0" to "9" (or every byte). CR, LF and the terminator never enter it.
QByteArray readingBytes(const QByteArray& reply, char terminator, const CharacterFilter& filter);
// The reply as shown: without CR, LF and the terminator.
QByteArray shownReply(const QByteArray& reply, char terminator);
// The reading with its "." written as the locale decimal separator.
QString withDecimalSeparator(const QString& reading, QChar separator);

// The byte values of the lines of a "Before" or "After" list, in order. Lines that are
// not integers are skipped; integers outside 0 to 255 are no byte and are kept apart
// (as written), so they can be reported instead of being sent or saved wrapped.
struct ByteValues {
    QByteArray bytes;
    QStringList outOfRange;
};
ByteValues byteValues(const QStringList& lines);

// " <n>" for every byte, n in decimal: how the traffic log shows what went out.
QString codesText(const QByteArray& bytes);
// Bytes 32 to 126 as themselves, others as "<n>": how the traffic log shows what came in.
QString receivedText(const QByteArray& bytes);

// The longest string one send takes.
constexpr int longestString = 100;

} // namespace UniversalProtocol
