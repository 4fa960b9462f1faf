#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The Additel 875 dry block's text commands over TCP, each ended CR LF, and its
// replies: comma-separated fields on a line ended LF.
//
//   step  command          reply fields stored
//   0     "*IDN?"          the identification (model range)
//   1     "TEMP:TARG?"     field 1: row 1 "Setpoint"
//   2     "MEAS:CONT?"     field 2: row 2 "Proc Var"
//   3     "MEAS:CH? PV"    field 2: row 3 "Chan 1", field 4: row 4 "Chan 2"
//   4     "MEAS:TEMP?"     field 3: row 5 "Ext Ref"
namespace Additel875 {

constexpr int port = 8000;
constexpr int pollCommandCount = 5;
// The identification is asked once per start; the cycle then runs from step 1 to the
// last step: 2, or 4 for the block with channel inputs ("PC Version").
int lastPollStep(bool pcVersion);
int nextPollStep(int pollStep, bool pcVersion);
// The command of a step, CR LF included: 7, 12, 12, 13 and 12 bytes.
QByteArray pollCommand(int pollStep);

// The unit codes the block reports and their texts ("°" is the degree sign), in the
// block's own order; the last four entries are empty. Code "999" stands at index 4.
struct UnitCode {
    QString code;
    QString text;
};
constexpr int unitCodeCount = 46;
const QList<UnitCode>& unitCodes();

// The longest setpoint text a command may carry.
constexpr int maxSetpointText = 78;
// "TEMP:STAT:CONT " + the setpoint with "." as decimal point + ",1001" CR LF (1001
// being degrees Celsius). The text is typed with the locale separator; none when it is
// no number or longer than maxSetpointText characters.
std::optional<QByteArray> setpointCommand(const QString& setpointText);

// The fields of one reply line: the text up to the first LF or NUL and at most 100
// characters, CRs dropped, cut at each ",".
QStringList replyFields(const QString& line);

// What one reply stores in a grid row: the value text (locale decimal separator, or a
// sentinel) and the unit text.
struct RowReading {
    int row = 0;
    QString value;
    QString unit;
    bool operator==(const RowReading&) const = default;
};
// Sentinels: rows 1 and 2 "-1000" for a field that is no number, "-1001" ("0.00") for
// an infinite one; row 3 "-2001" not a number, "-1002" infinite; row 4 "-2002",
// "-1003"; row 5 "-2003" and "-1004" ("0.000"), "-2004" for a field that is no number.
// A reply with fewer fields than the step reads fills only the rows it reaches.
QList<RowReading> readingsOfReply(int pollStep, const QString& line);

// The unit of a reply: the text of the first field that is, as a whole, a code of the
// table, passing over the fields that hold the step's readings; empty when none is.
QString unitOfReply(int pollStep, const QStringList& fields);

// The model an identification names by its upper limit: "155", "350" or "660", the
// last found of them deciding, with the range the setpoint dialog accepts.
struct ModelRange {
    QString upperLimit;
    QString rangeText;   // "-40°C to 155°C", "33°C to 350°C", "33°C to 660°C"
};
std::optional<ModelRange> modelRange(const QString& identification);

// Whether a line has the form of the answer to a step's query: the process value's, the
// channels' and the reference's name their reading ("PV", "CH1", "REF"); the setpoint's
// begins with its number (or a text for none); the identification is any other line. A late
// answer to another query, or a stray line, answers nothing.
bool answersStep(int pollStep, const QString& line);

// Whether a reply line is the block's acknowledgement of a command ("OK", as it answers
// the setpoint command), which answers no query.
bool isAcknowledgement(const QString& line);

}
