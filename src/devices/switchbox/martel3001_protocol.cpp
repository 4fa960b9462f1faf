/*
 * Holds the commands, reply parsing and channel order of a thermometer that may have a PRT or
 * thermocouple switch box, and keeps no state. chain() gives the steps that set up an input and
 * read it, and isReading() and parseReading() deal with the answer. rowLayout() fixes which rows
 * belong to which input; nextPosition() walks those rows, while nextInputWithoutBox() chooses by
 * input alone.
 */
#include "devices/switchbox/martel3001_protocol.h"

#include "devices/common/codecs/reply_values.h"

#include <algorithm>

namespace Martel3001Protocol {

namespace {

constexpr int boxChannels = 8;

QStringList numbered(const QString& stem, int count)
{
    QStringList names;
    for (int k = 1; k <= count; ++k)
        names << stem + QString::number(k);
    return names;
}

std::vector<int> range(int first, int count)
{
    std::vector<int> rows(std::size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        rows[std::size_t(i)] = first + i;
    return rows;
}

// The first selected row of `rows` after `after` (every row when after is -1).
int nextSelected(const std::vector<int>& rows, int after, const std::function<bool(int)>& selected)
{
    // The rows must be in ascending order, or the first match would not be the nearest one.
    for (int row : rows)
        if (row > after && selected(row))
            return row;
    return -1;
}

}

QStringList rtdTypes()
{
    return {QStringLiteral("PT385_100"), QStringLiteral("PT385_200"), QStringLiteral("PT385_500"),
            QStringLiteral("PT385_1000"), QStringLiteral("PT392_100"), QStringLiteral("PTJIS_100"),
            QStringLiteral("CU10"),      QStringLiteral("NI120"),     QStringLiteral("YSI_400"),
            QStringLiteral("OHMS_HIGH"), QStringLiteral("OHMS_LOW"),  QString()};
}

QStringList thermocoupleTypes()
{
    return {QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("E"),
            QStringLiteral("J"), QStringLiteral("K"), QStringLiteral("N"), QStringLiteral("R"),
            QStringLiteral("S"), QStringLiteral("T"), millivolts};
}

QStringList isolatedRanges()
{
    return {QStringLiteral("DC10V"), QStringLiteral("DC100V"), QStringLiteral("DCI")};
}

QString isolatedCommand(const QString& range)
{
    return QStringLiteral("ISO_MEAS ") + range;
}

// Long waits raise the settling time from 1000 to 2000 and the wait at the first read from 1000 to
// 4000. Both inputs end with two reads, of which only the second counts.
std::vector<ChainTick> chain(Input input, const ChainChoices& choices)
{
    const int settle = choices.longWaits ? 2000 : 1000;
    const int firstRead = choices.longWaits ? 4000 : 1000;
    if (input == Input::Rtd)
        return {{{QStringLiteral("TSENS_TYPE RTD")}},
                {{QStringLiteral("RTD_MEAS")}},
                {{QStringLiteral("RTD_TYPE ") + choices.rtdType}, settle},
                // Read once to let the input settle; this answer is dropped.
                {{readCommand}, firstRead, false, true},
                {{readCommand}, 0, true}};
    // The list's millivolt entry is no thermocouple letter and goes out as TC_TYPE Z.
    const QString type = choices.thermocoupleType == millivolts ? QStringLiteral("Z") : choices.thermocoupleType;
    const QStringList reference = choices.externalColdJunction
                                      ? QStringList{QStringLiteral("TC_REF EXT"), QStringLiteral("CJC_REF_TEMP 22.123")}
                                      : QStringList{QStringLiteral("TC_REF INT")};
    return {{{QStringLiteral("TSENS_TYPE TC")}},
            {{QStringLiteral("TC_MEAS CEL")}},
            {{QStringLiteral("TC_TYPE ") + type}},
            {reference, settle},
            {{readCommand}, firstRead, false, true},
            {{readCommand}, 0, true}};
}

// Fields are taken off the front in order: "0.5,V,23.4,C" gives 0.5 and V for the isolated input,
// then 23.4 and C. Nothing is checked here; isReading() tests the shape.
Reading parseReading(const QString& reply)
{
    QString rest = withoutLeadingNoise(reply);
    const auto field = [&rest] {
        const qsizetype comma = rest.indexOf(QLatin1Char(','));
        const QString text = rest.left(std::max<qsizetype>(comma, 0));
        rest = rest.mid(comma < 0 ? 1 : comma + 1);
        return withLocaleDecimal(text);
    };
    Reading r;
    r.isolatedValue = field();
    r.isolatedUnit = field();
    r.value = field();
    r.unit = withLocaleDecimal(rest);
    return r;
}

// Needs exactly four fields with numbers in the first and third; the units are not looked at.
// "0.5,V,23.4,C" passes, "0.5,V,23.4" fails on the count.
bool isReading(const QString& reply)
{
    const QStringList fields = withoutLeadingNoise(reply).split(QLatin1Char(','));
    if (fields.size() != 4)
        return false;
    bool isolated = false;
    bool primary = false;
    fields[0].trimmed().toDouble(&isolated);
    fields[2].trimmed().toDouble(&primary);
    return isolated && primary;
}

// The last row is in neither row list, so nextPosition() never lands on it. A PRT box with a slave
// has PRT rows 0 to 15, TC at row 16 and lastRow 17; a thermocouple box alone has PRT at row 0, TC
// rows 1 to 8 and lastRow 9.
RowLayout rowLayout(BoxKind box, bool slaveFitted, bool readIsolated)
{
    RowLayout layout;
    layout.box = box;
    const int count = slaveFitted ? 2 * boxChannels : boxChannels;
    switch (box) {
    case BoxKind::None:
        layout.names = {QStringLiteral("PRT"), QStringLiteral("TC"), QStringLiteral("ISO IN")};
        layout.rtdRows = {0};
        layout.thermocoupleRows = {1};
        break;
    case BoxKind::Prt:
        layout.names = numbered(readIsolated ? QStringLiteral("ISO PSB ") : QStringLiteral("PRT "), count);
        layout.rtdRows = range(0, count);
        layout.thermocoupleRows = {count};
        layout.names << QStringLiteral("TC") << QStringLiteral("PRT Chan");
        break;
    case BoxKind::Thermocouple:
        layout.names = QStringList{QStringLiteral("PRT")}
                       + numbered(readIsolated ? QStringLiteral("ISO TSB ") : QStringLiteral("TC "), count);
        layout.rtdRows = {0};
        layout.thermocoupleRows = range(1, count);
        layout.names << (readIsolated ? QStringLiteral("TC Chan") : QStringLiteral("ISO IN"));
        break;
    }
    layout.lastRow = int(layout.names.size()) - 1;
    return layout;
}

std::vector<int> forcedRows(const RowLayout& layout)
{
    std::vector<int> rows{0, layout.lastRow};
    if (layout.box == BoxKind::Prt)
        rows.push_back(layout.lastRow - 1);
    return rows;
}

// With rows 2, 5 and 8 selected on an eight-channel PRT box, the walk goes 2, 5, then 8 (the TC
// row), then 0. The return to row 0 does not ask selected, so row 0 comes up whether chosen or
// not.
Position nextPosition(const RowLayout& layout, const Position& current, const std::function<bool(int)>& selected)
{
    if (current.input == Input::Rtd) {
        if (const int row = nextSelected(layout.rtdRows, current.row, selected); row >= 0)
            return {row, Input::Rtd};
        if (const int row = nextSelected(layout.thermocoupleRows, -1, selected); row >= 0)
            return {row, Input::Thermocouple};
        return {0, Input::Rtd};
    }
    if (const int row = nextSelected(layout.thermocoupleRows, current.row, selected); row >= 0)
        return {row, Input::Thermocouple};
    return {0, Input::Rtd};
}

// Alternates when both inputs are on; with neither on the answer is still Rtd.
Input nextInputWithoutBox(Input current, bool rtdEnabled, bool thermocoupleEnabled)
{
    if (rtdEnabled && thermocoupleEnabled)
        return current == Input::Rtd ? Input::Thermocouple : Input::Rtd;
    return thermocoupleEnabled ? Input::Thermocouple : Input::Rtd;
}

// A PRT box's rows start at 0 and a thermocouple box's at 1, behind the PRT row: row 4 is channel
// 5 on the first and channel 4 on the second.
int boxChannel(const Position& position)
{
    return position.input == Input::Rtd ? position.row + 1 : position.row;
}

}
