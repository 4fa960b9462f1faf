/*
 * Builds the instrument's measuring requests from dialog choices, reads facts back out of such
 * requests, and checks and converts the replies. The three setup functions first refuse
 * combinations of units and probe that don't go together, then compose the request, its units code
 * and a "|" separated text of choices, which storedChoices later splits again. requestForms
 * repeats the builders' syntax as a pattern, so a change to a request's wording has to be made in
 * both places. The functions keep no state between calls; they share just constant tables.
 */
#include "devices/precision/ombrel_protocol.h"

#include "devices/common/codecs/reply_values.h"
#include "platform/number_text.h"

#include <QRegularExpression>
#include <algorithm>

namespace OmbrelProtocol {

// The positions in these lists carry meaning: they are stored as choices and compared as numbers
// below, such as 3 for the units entry that is no temperature and 1 for the thermistor. Reordering
// a list would change what stored choices mean.
const QStringList rtdKinds{QStringLiteral("PRT"), QStringLiteral("Thermistor")};
const QStringList rtdUnits{QStringLiteral("K"), QStringLiteral("C"), QStringLiteral("F"), QStringLiteral("Ohms")};
const QStringList prtTypes{QStringLiteral("IEC60751(3-Wire)"), QStringLiteral("IEC60751(4-Wire)")};
const QStringList currents{QStringLiteral("Normal"), QStringLiteral("Root 2")};
const QStringList ranges{QStringLiteral("115"), QStringLiteral("460")};
const QStringList tcUnits{QStringLiteral("K"), QStringLiteral("C"), QStringLiteral("F"), QStringLiteral("Volts")};
// These texts go into the request as they are, so a new type must also be added to the pattern in
// requestForms.
const QStringList tcTypes{QStringLiteral("TYPE B"), QStringLiteral("TYPE E"), QStringLiteral("TYPE J"),
                          QStringLiteral("TYPE K"), QStringLiteral("TYPE L"), QStringLiteral("TYPE N"),
                          QStringLiteral("TYPE R"), QStringLiteral("TYPE S"), QStringLiteral("TYPE T"),
                          QStringLiteral("TYPE Au-Pt"), QStringLiteral("TYPE Pt-Pd")};
const QStringList junctions{QStringLiteral("Internal"), QStringLiteral("None")};
const QStringList inputUnits{QStringLiteral("K"), QStringLiteral("C"), QStringLiteral("F"), QStringLiteral("mA")};

namespace {

// Units codes of the K, C, F boxes, by item index.
constexpr int temperatureUnits[] = {5, 3, 4};

// An index outside the list gives the first item, so a request never gets an empty field from
// these lists.
QString pick(const QStringList& items, int index)
{
    return items.value(index, items.value(0));
}

// The fourth units entry differs from box to box and is handled by the callers; here it gives 0,
// no unit.
int temperatureCode(int unitsIndex)
{
    return unitsIndex >= 0 && unitsIndex < 3 ? temperatureUnits[unitsIndex] : 0;
}

// Compiled once, at the first call. The anchors make the whole text count, so a valid request with
// something added in front is refused.
const QRegularExpression& requestForms()
{
    // The forms the channel dialogs build, and nothing else.
    static const QRegularExpression forms(QStringLiteral(
        "^(?:"
        "MEAS:CURR\\?"
        "|MEAS:TEMP\\d{1,2}\\? (?:IEC60751\\([34]-Wire\\)|\\d+),[KCF],(?:115|460),(?:NORM|ROOT2)"
        "|MEAS:SCAL:RES\\d{1,2}\\? (?:115|460),(?:NORM|ROOT2),[34]"
        "|MEAS:SCAL:RES\\d{1,2}\\?  500000,NORM,4"
        "|MEAS:SCAL:TEMP\\d{1,2}\\? \\d+,C"
        "|MEAS:TEMP\\d{1,2}\\? (?:TYPE (?:[BEJKLNRST]|Au-Pt|Pt-Pd)|\\d+),[KCF],(?:INT|NON)"
        "|MEAS:VOLT\\d{1,2}\\? (?:INT|NON),TYPE (?:[BEJKLNRST]|Au-Pt|Pt-Pd)"
        "|MEAS:TEMP\\d{1,2}\\? \\d+,[KCF]"
        ")$"));
    return forms;
}

}

QStringList channelList(const QString& expansionReply)
{
    static const QStringList modules{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                     QStringLiteral("4")};
    // The reply must match exactly, so one with a blank around the digit counts as no module. For
    // "2" this gives 2 and the list 1, 10 to 17, 20 to 27, 3: 18 channels.
    const int fitted = int(modules.indexOf(expansionReply)) + 1;
    if (fitted == 0)
        return {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    QStringList channels{QStringLiteral("1")};
    for (int m = 1; m <= fitted; ++m)
        for (int c = 0; c < 8; ++c)
            channels << QString::number(10 * m + c);
    channels << QStringLiteral("3");
    return channels;
}

// Names neither sensor nor unit: unitsOfRequest finds no units in it, and it is not one of the
// forms isRequest accepts.
QString defaultRequest(const QString& channel)
{
    return QStringLiteral("MEAS:TEMP") + channel + QLatin1Char('?');
}

QString unitsText(int code)
{
    static const QStringList texts{QString(), QStringLiteral("V"), QStringLiteral("Ohm"), QStringLiteral("C"),
                                   QStringLiteral("F"), QStringLiteral("K"), QStringLiteral("mA")};
    // A code outside the list gives an empty text.
    return texts.value(code);
}

namespace {

bool printable(QChar c)
{
    return c.unicode() >= 0x20 && c.unicode() < 0x7F;
}

}

bool answersRequest(const QString& request, const QString& line)
{
    if (line.contains(QLatin1Char('?')))
        return false;
    // Tested before the "PROB:" prefix, which the probe count query shares; otherwise any text
    // would pass as a count.
    if (request == expansionCommand || request == probeCountCommand)
        return !line.isEmpty() && std::all_of(line.begin(), line.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    // A probe's field is the user's text, as the instrument holds it.
    if (request.startsWith(QLatin1String("PROB:")))
        return true;
    // The identification and the readings: a stray byte or a bare line end is no answer.
    return !line.isEmpty() && std::all_of(line.begin(), line.end(), printable);
}

bool holdsMakerWord(const QString& identification)
{
    return identification.toLower().contains(makerWord);
}

// Keeps ASCII letters and digits alone, so spacing, punctuation and case make no difference:
// "AB-12, c" gives "ab12c".
QString instrumentKey(const QString& identification)
{
    QString key;
    for (QChar c : identification.toLower())
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')))
            key += c;
    return key;
}

QString measuredValue(const QString& reply)
{
    const QString lower = reply.toLower();
    // Looked for before the number is parsed, so an error text that also holds digits is still
    // reported as -6000.
    for (const char* word : {"invalid", "error", "unknown", "prt", "thermocouple"})
        if (lower.contains(QLatin1String(word)))
            return QStringLiteral("-6000");
    QString text = reply;
    text.replace(QLatin1Char('.'), localeFormats().decimalSeparator);
    double value = 0;
    // The reply's own text is returned, not the parsed value, which keeps its digits: "21.50"
    // becomes "21,50" where the comma is the decimal separator.
    return parseNumber(text, value) ? text : QStringLiteral("-5000");
}

int nextChannel(int current, const std::vector<unsigned char>& on)
{
    const int count = int(on.size());
    // Runs up to count so that the current channel is tried last and is kept when it is the only
    // one on. With four channels, the first and last on, and current 0, it tries 1 and 2 and
    // returns 3. An empty list skips the loop and with it the division by zero.
    for (int step = 1; step <= count; ++step) {
        const int i = (current + step) % count;
        if (on[std::size_t(i)])
            return i;
    }
    // Index 0 is also a valid find, so a caller can't tell from it that no channel is on.
    return 0;
}

int probeCount(const QString& reply)
{
    bool ok = false;
    const int n = reply.trimmed().toInt(&ok);
    // "250" gives 100; "-3", "0" and a text that is no number give 0.
    return ok && n > 0 ? std::min(n, mostProbes) : 0;
}

QString probeFieldQuery(int field, int n)
{
    static const char* const stems[] = {"PROB:NAME", "PROB:SER", "PROB:TYP"};
    // A field outside 1 to 3 is moved to the nearest one, which keeps the table index valid. Field
    // 2 of probe 7 gives "PROB:SER7?".
    return QString::fromLatin1(stems[std::clamp(field, 1, 3) - 1]) + QString::number(n) + QLatin1Char('?');
}

bool isRequest(const QString& text)
{
    // The length is tested first, so an overlong text is turned away without running the pattern.
    return text.size() <= maxRequestLength && requestForms().match(text).hasMatch();
}

std::optional<int> unitsOfRequest(const QString& request)
{
    if (request.contains(QLatin1String("CURR")))
        return 6;
    if (request.contains(QLatin1String("RES")))
        return 2;
    if (request.contains(QLatin1String("VOLT")))
        return 1;
    // Whole fields are compared, so a thermocouple's letter is not taken for the unit:
    // "MEAS:TEMP12? TYPE K,C,INT" splits into "MEAS:TEMP12? TYPE K", "C" and "INT" and gives 3.
    const QStringList fields = request.split(QLatin1Char(','));
    for (const QString& field : fields) {
        if (field == QLatin1String("K"))
            return 5;
        if (field == QLatin1String("C"))
            return 3;
        if (field == QLatin1String("F"))
            return 4;
    }
    return std::nullopt;
}

ChannelSetup rtdSetup(const QString& channel, const RtdChoice& choice)
{
    const bool ohms = choice.units == 3;
    const bool thermistor = choice.kind == 1;
    // A user probe's output is a temperature, so Ohms is refused before anything is built; the
    // request stays empty.
    if (ohms && choice.probe > 0)
        return {.refusal = unitsRefusal};
    const QString current = choice.current == 0 ? QStringLiteral("NORM") : QStringLiteral("ROOT2");
    const QString wires = choice.prtType == 0 ? QStringLiteral("3") : QStringLiteral("4");
    const QString range = pick(ranges, choice.range);
    ChannelSetup setup;
    // The thermistor is settled before the Ohms branch, because its requests don't use the wiring,
    // current and range choices.
    if (thermistor && choice.probe > 0) {
        setup.request = QStringLiteral("MEAS:SCAL:TEMP%1? %2,C").arg(channel).arg(choice.probe);
        setup.units = ohms ? 2 : temperatureCode(choice.units);
    } else if (thermistor) {
        // Both blanks before 500000 belong to the form requestForms accepts, and the channel
        // dialog recognises a thermistor request by that number.
        setup.request = QStringLiteral("MEAS:SCAL:RES") + channel + QStringLiteral("? ") + QStringLiteral(" 500000,NORM,4");
        setup.units = 2;
    } else if (ohms) {
        setup.request = QStringLiteral("MEAS:SCAL:RES%1? %2,%3,%4").arg(channel, range, current, wires);
        setup.units = 2;
    } else {
        // The probe number takes the place of the sensor type. Channel 12 with the default choices
        // gives "MEAS:TEMP12? IEC60751(4-Wire),C,460,NORM" and units code 3.
        const QString sensor = choice.probe > 0 ? QString::number(choice.probe) : pick(prtTypes, choice.prtType);
        setup.request = QStringLiteral("MEAS:TEMP%1? %2,%3,%4,%5")
                            .arg(channel, sensor, pick(rtdUnits, choice.units), range, current);
        setup.units = temperatureCode(choice.units);
    }
    // The order is units, current, PRT type, range, and the dialog reads the fields back by
    // position. The RTD kind and the probe are left out.
    setup.choices = QStringLiteral("%1|%2|%3|%4").arg(choice.units).arg(choice.current).arg(choice.prtType).arg(choice.range);
    return setup;
}

ChannelSetup thermocoupleSetup(const QString& channel, const ThermocoupleChoice& choice)
{
    const bool volts = choice.units == 3;
    if (volts && choice.probe > 0)
        return {.refusal = unitsRefusal};
    const QString junction = choice.junction == 0 ? QStringLiteral("INT") : QStringLiteral("NON");
    const QString type = pick(tcTypes, choice.type);
    ChannelSetup setup;
    // A user probe replaces the type in the request. In volts the junction comes before the type;
    // the temperature forms have it last. Channel 12 with the default choices gives "MEAS:TEMP12?
    // TYPE N,C,INT", choices "1|0|5" and units code 3.
    if (choice.probe > 0)
        setup.request = QStringLiteral("MEAS:TEMP%1? %2,%3,%4").arg(channel).arg(choice.probe).arg(pick(tcUnits, choice.units), junction);
    else if (volts)
        setup.request = QStringLiteral("MEAS:VOLT%1? %2,%3").arg(channel, junction, type);
    else
        setup.request = QStringLiteral("MEAS:TEMP%1? %2,%3,%4").arg(channel, type, pick(tcUnits, choice.units), junction);
    setup.choices = QStringLiteral("%1|%2|%3").arg(choice.units).arg(choice.junction).arg(choice.type);
    setup.units = volts ? 1 : temperatureCode(choice.units);
    return setup;
}

ChannelSetup inputSetup(const QString& channel, const InputChoice& choice)
{
    const bool milliamps = choice.units == 3;
    // The two refusals leave just two cases: mA without a user probe, or a temperature with one.
    if (milliamps && choice.probe > 0)
        return {.refusal = inputProbeRefusal};
    if (!milliamps && choice.probe == 0)
        return {.refusal = inputUnitsRefusal};
    ChannelSetup setup;
    // The current request carries no channel number, so it is the same text for every channel.
    // With probe 4 and C, channel 12 gives "MEAS:TEMP12? 4,C".
    setup.request = choice.probe > 0
                        ? QStringLiteral("MEAS:TEMP%1? %2,%3").arg(channel).arg(choice.probe).arg(pick(inputUnits, choice.units))
                        : currentRequest;
    // The box position is stored for presetting the dialog, while the request holds the grid row;
    // the two differ once probes of other types are skipped.
    setup.choices = QStringLiteral("%1|%2").arg(choice.units).arg(choice.probeItem);
    setup.units = milliamps ? 6 : temperatureCode(choice.units);
    return setup;
}

std::vector<int> storedChoices(const QString& text, const std::vector<int>& defaults)
{
    std::vector<int> values = defaults;
    const QStringList fields = text.split(QLatin1Char('|'));
    // The defaults fix how many values come back: surplus fields are ignored and absent ones keep
    // their default. "2|x|0" over {1, 0, 5} gives {2, 0, 0}. There is no upper limit, so the
    // caller checks the range.
    for (std::size_t i = 0; i < values.size() && qsizetype(i) < fields.size(); ++i) {
        bool ok = false;
        const int v = fields[qsizetype(i)].toInt(&ok);
        if (ok && v >= 0)
            values[i] = v;
    }
    return values;
}

int probeOfRequest(const QString& request)
{
    const qsizetype start = request.indexOf(QLatin1String("? "));
    if (start < 0)
        return 0;
    // Without a comma the rest of the text is taken. "MEAS:TEMP12? 3,C,460,NORM" gives 3, and a
    // sensor name such as "IEC60751(4-Wire)" is no integer and gives 0.
    const qsizetype end = request.indexOf(QLatin1Char(','), start);
    bool ok = false;
    const int probe = request.mid(start + 2, end < 0 ? -1 : end - start - 2).toInt(&ok);
    return ok ? probe : 0;
}

}
