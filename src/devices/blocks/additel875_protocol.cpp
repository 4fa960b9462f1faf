/*
 * Translates between the block's text lines and the rows of the reading grid, keeping no state
 * between calls. A poll step selects the command, the form its answer must have and the fields
 * that are cut from it. A reply is first split into fields, then its unit is looked up among those
 * that hold no reading, and last each reading becomes a number text or a sentinel. Field and row
 * numbers count from 1, while the lists are indexed from 0.
 */
#include "devices/blocks/additel875_protocol.h"

#include "devices/common/codecs/reply_values.h"
#include "platform/number_text.h"

namespace Additel875 {

namespace {

constexpr int maxReplyLength = 100;

// Indexed by poll step, so the order here must agree with readingFields and with the tags in
// answersStep.
const char* const pollCommands[pollCommandCount] = {"*IDN?", "TEMP:TARG?", "MEAS:CONT?", "MEAS:CH? PV", "MEAS:TEMP?"};

QString degrees(const char* text)
{
    return QString::fromUtf8(text);
}

// What a field says beyond its digits.
bool notANumberText(const QString& field)
{
    return field.toLower().contains(QLatin1String("nan"));
}

bool infiniteText(const QString& field)
{
    return field.toLower().contains(QLatin1String("infini"));
}

QString formatted(const char* pattern, double value)
{
    return formatNumber(QLatin1String(pattern), value);
}

// Rows 1 and 2: the number in "0.00", or a sentinel.
QString setpointOrProcessValue(const QString& field)
{
    // The sign is not looked at: "-Infinity" gives the same sentinel as "Infinity".
    if (infiniteText(field))
        return formatted("0.00", -1001);
    double value = 0;
    return parseNumber(field, value) ? formatted("0.00", value) : QStringLiteral("-1000");
}

// Rows 3 and 4: the field as it came, or a sentinel.
QString channelValue(const QString& field, int row)
{
    if (notANumberText(field))
        return QString::number(row == 3 ? -2001 : -2002);
    if (infiniteText(field))
        return QString::number(row == 3 ? -1002 : -1003);
    // Not checked for being a number: whatever else the field holds reaches the grid unformatted.
    return field;
}

// Row 5: the number in "0.000", or a sentinel.
QString referenceValue(const QString& field)
{
    if (notANumberText(field))
        return formatted("0.000", -2003);
    if (infiniteText(field))
        return formatted("0.000", -1004);
    double value = 0;
    return parseNumber(field, value) ? formatted("0.000", value) : QStringLiteral("-2004");
}

// The 1-based fields of a step's readings and the rows they fill.
QList<std::pair<int, int>> readingFields(int pollStep)
{
    // Each pair is {field, row}. Step 0 has none, so an identification stores no reading.
    switch (pollStep) {
    case 1:
        return {{1, 1}};
    case 2:
        return {{2, 2}};
    case 3:
        return {{2, 3}, {4, 4}};
    case 4:
        return {{3, 5}};
    default:
        return {};
    }
}

}

int lastPollStep(bool pcVersion)
{
    return pcVersion ? 4 : 2;
}

int nextPollStep(int pollStep, bool pcVersion)
{
    // Wraps to 1 and not 0, which keeps the identification out of the cycle: 0, 1, 2, 1, 2 without
    // the channel inputs.
    return pollStep + 1 > lastPollStep(pcVersion) ? 1 : pollStep + 1;
}

QByteArray pollCommand(int pollStep)
{
    if (pollStep < 0 || pollStep >= pollCommandCount)
        return {};
    return QByteArray(pollCommands[pollStep]) + "\r\n";
}

const QList<UnitCode>& unitCodes()
{
    // Built at the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QList<UnitCode> table = [] {
        const std::pair<const char*, const char*> entries[unitCodeCount] = {
            {"1000", "K"},           {"1001", "°C"},          {"1002", "°F"},          {"1003", "°R"},
            {"999", "°Re"},          {"1005", "°"},           {"1342", "%"},           {"1133", "kPa"},
            {"1130", "Pa"},          {"1131", "GPa"},         {"1132", "MPa"},         {"1134", "mPa"},
            {"1135", "?Pa"},         {"1136", "hPa"},         {"1137", "bar"},         {"1138", "mbar"},
            {"1139", "torr"},        {"1140", "atm"},         {"1141", "psi"},         {"1142", "psia"},
            {"1143", "psig"},        {"1144", "gf/cm2"},      {"1145", "kgf/cm2"},     {"1147", "inH2O@4°C"},
            {"1148", "inH2O@68°F"},  {"1150", "mmH2O@4°C"},   {"1151", "mmH2O@20°C"},  {"1153", "ftH2O@4°C"},
            {"1154", "ftH2O@68°F"},  {"1156", "inHg@0°C"},    {"1158", "mmHg@0°C"},    {"2001", "mtorr"},
            {"2002", "lb/ft2"},      {"2003", "tsi"},         {"2004", "psf"},         {"2005", "inH2O@60°F"},
            {"2006", "ftH2O@60°F"},  {"2007", "cmH2O@4°C"},   {"2008", "mH2O@4°C"},    {"2009", "cmHg@0°C"},
            {"2010", "mHg@0°C"},     {"2011", "kgf/m2"},      {"", ""},                {"", ""},
            {"", ""},                {"", ""},
        };
        QList<UnitCode> list;
        for (const auto& [code, text] : entries)
            list.append(UnitCode{QString::fromLatin1(code), degrees(text)});
        return list;
    }();
    return table;
}

std::optional<QByteArray> setpointCommand(const QString& setpointText)
{
    const QString text = setpointText.trimmed();
    double value = 0;
    // The length is that of the text before trimming, so blanks around the number count towards
    // the limit.
    if (setpointText.size() > maxSetpointText || !parseNumber(text, value))
        return std::nullopt;
    // The number was parsed only as a check; the typed digits themselves are sent, so "25.50"
    // keeps its last zero and is not rounded.
    return "TEMP:STAT:CONT " + withPointDecimal(text).toLatin1() + ",1001\r\n";
}

QStringList replyFields(const QString& line)
{
    // The limit comes first, so CRs count towards the 100 characters although they are dropped
    // afterwards.
    QString text = line.left(maxReplyLength);
    // The second pass searches the text already shortened by the first, so whichever end comes
    // earlier decides.
    for (QChar end : {QChar('\n'), QChar('\0')}) {
        const qsizetype at = text.indexOf(end);
        if (at >= 0)
            text.truncate(at);
    }
    text.remove(QLatin1Char('\r'));
    // An empty line still gives one field, an empty one.
    return text.split(QLatin1Char(','));
}

QString unitOfReply(int pollStep, const QStringList& fields)
{
    // A reading may look like a unit code: a temperature of exactly "1001" would otherwise be
    // taken for °C, so the fields holding readings are passed over.
    QList<int> readings;
    for (const auto& [field, row] : readingFields(pollStep))
        readings << field;
    for (int f = 1; f <= fields.size(); ++f) {
        if (readings.contains(f))
            continue;
        const QString field = fields[f - 1].trimmed();
        // The empty entries at the end of the table must be skipped, or an empty field would match
        // one and end the search without a unit.
        for (const UnitCode& unit : unitCodes())
            if (!unit.code.isEmpty() && field == unit.code)
                return unit.text;
    }
    return {};
}

QList<RowReading> readingsOfReply(int pollStep, const QString& line)
{
    // For step 2, "PV,25.5,1001" splits into three fields: the second fills row 2 with 25.5 to two
    // decimals, and the third, being no reading, supplies °C.
    const QStringList fields = replyFields(line);
    const QString unit = unitOfReply(pollStep, fields);
    QList<RowReading> rows;
    for (const auto& [field, row] : readingFields(pollStep)) {
        // A short reply still stores the rows whose fields did arrive.
        if (field > fields.size())
            continue;
        // The block sends a point, while parseNumber and the grid work with the locale's
        // separator.
        const QString text = withLocaleDecimal(fields[field - 1]);
        switch (row) {
        case 1:
        case 2:
            rows.append(RowReading{row, setpointOrProcessValue(text), unit});
            break;
        case 3:
        case 4:
            rows.append(RowReading{row, channelValue(text, row), unit});
            break;
        default:
            // The reference row gets no unit, even when the reply holds a known code.
            rows.append(RowReading{row, referenceValue(text), QString()});
            break;
        }
    }
    return rows;
}

std::optional<ModelRange> modelRange(const QString& identification)
{
    const std::pair<const char*, const char*> models[] = {
        {"155", "-40°C to 155°C"},
        {"350", "33°C to 350°C"},
        {"660", "33°C to 660°C"},
    };
    std::optional<ModelRange> found;
    // The limit may stand anywhere in the identification, and the search runs on after a match.
    for (const auto& [limit, range] : models)
        if (identification.contains(QLatin1String(limit)))
            found = ModelRange{QString::fromLatin1(limit), degrees(range)};
    return found;
}

bool answersStep(int pollStep, const QString& line)
{
    const QStringList fields = replyFields(line);
    const QString first = fields.value(0).trimmed();
    static const QString tags[pollCommandCount] = {{}, {}, QStringLiteral("PV"), QStringLiteral("CH1"), QStringLiteral("REF")};
    // These answers name their reading, so the first field alone decides; the values are not
    // examined here.
    if (pollStep >= 2 && pollStep < pollCommandCount)
        return first.compare(tags[pollStep], Qt::CaseInsensitive) == 0;
    // For the setpoint and the identification, a line bearing one of the names is a late answer to
    // another step.
    for (const QString& tag : tags)
        if (!tag.isEmpty() && first.compare(tag, Qt::CaseInsensitive) == 0)
            return false;
    // The block writes a point whatever the PC's locale.
    bool number = false;
    first.toDouble(&number);
    // A text made up only of dashes and points, such as "--.--", stands for a missing setpoint and
    // counts as a number, so it answers step 1 and is not taken for an identification.
    number = number || notANumberText(first) || infiniteText(first)
                        || (!first.isEmpty() && first.count(QLatin1Char('-')) + first.count(QLatin1Char('.')) == first.size());
    // An empty line would pass as an identification here; the window turns blank lines away
    // itself.
    return pollStep == 1 ? number : !number && !isAcknowledgement(line);
}

bool isAcknowledgement(const QString& line)
{
    return line.trimmed().compare(QLatin1String("OK"), Qt::CaseInsensitive) == 0;
}

}
