#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// What the Fluke and Hart wells, furnaces, baths and infrared calibrators share of
// their text protocol: replies end in LF (NUL, CR and blanks are not kept), commands
// and setpoints are built in a 21-byte buffer, and a reply carries its value in one of
// three forms.
namespace FlukeWellProtocol {

// Commands are built in a buffer of this many bytes with a closing zero.
constexpr int commandBufferSize = 21;

enum class ValueRule {
    Whole,           // "25.00" + LF: the reply less its LF
    LetterAndUnit,   // "t:25.00C" + LF: between the first ":" and the unit letter, which is the unit
    LetterOrWhole,   // "t:25.00C" + LF: after the first ":" less the unit letter; without ":" the whole reply
};

struct Reading {
    QString value;   // "." turned into the locale separator
    QString unit;    // LetterAndUnit only
};
// The reading of a reply that still ends in its LF; none when the reply is empty. A
// reply that names its query by a letter before a colon is that query's answer and shown
// as received, number or not; so is one that names nothing. Only while a start command's
// acknowledgement may still come is an unnamed reply that is no number taken for it
// (isAcknowledgement).
std::optional<Reading> parse(ValueRule rule, const QString& reply);
// Whether a reply answers the query sent: it is a reading (parse), no echo of the set
// command (setPrefix and a number) and, where the rule reads a letter before a colon,
// names that query or none.
bool answers(ValueRule rule, const QString& reply, const QByteArray& query, const QByteArray& setPrefix);
// The form an instrument acknowledges a start command in: unnamed, and no number ("OK").
bool isAcknowledgement(const QString& reply);
// A line of dashes: the instrument has no reading to give, in the answer's own form.
bool isDashes(const QString& reply);

// prefix + text with "." as decimal point + end; nothing to write for an empty text,
// none when it does not fit the command buffer.
std::optional<QByteArray> setpointCommand(const QByteArray& prefix, const QString& setpointText, const QByteArray& end);

// Whether a step is polled where the P model adds a reference sensor (step 2) and a
// user input (step 3), each while its box is ticked.
bool userChannelPolled(int step, bool pModel, bool referenceSensor, bool userInput);

}
