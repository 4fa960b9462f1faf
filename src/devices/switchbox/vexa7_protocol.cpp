/*
 * Builds the command texts a switchbox thermometer is sent, lays out its channel list from what
 * the inputs carry and reads its configuration answers. The functions keep no state: the caller
 * holds the channel list and the input choices and passes them back, so measuredInput() is right
 * only with the choices channelList() was given. placeSetupStrings() likewise depends on that
 * list's count of A channels.
 */
#include "devices/switchbox/vexa7_protocol.h"

#include "devices/common/codecs/reply_values.h"
#include "platform/number_text.h"
#include "platform/records.h"
#include "devices/common/codecs/channel_reading_text.h"

namespace Vexa7Protocol {

namespace {

constexpr int expansionChannels = 4;

QStringList numbered(const QString& stem, int first, int last)
{
    QStringList names;
    for (int i = first; i <= last; ++i)
        names << stem + QString::number(i);
    return names;
}

// The reply from its `from`-th character (counted from 1), less its last character.
QString replyPart(const QString& reply, int from)
{
    const QString rest = reply.mid(from - 1);
    // A reply that ends before `from` leaves nothing, and the lower bound keeps the length from
    // going below zero.
    return rest.left(std::max<qsizetype>(rest.size() - 1, 0));
}

}

QString unitsCommand(int units, bool kelvinForProbeOutput)
{
    static const char* const letters[] = {"C", "F", "K"};
    using ChannelReadingText::probeOutput;
    // Probe output has no unit letter of its own, so a caller that needs a command in any case
    // gets Kelvin, entry 2.
    if (units == probeOutput && kelvinForProbeOutput)
        units = 2;
    if (units < 0 || units >= probeOutput)
        return {};
    return QStringLiteral("SENSE:TEMP:UNIT ") + QLatin1String(letters[units]) + QLatin1Char('\n');
}

QString selectInputCommand(const QString& input)
{
    return QStringLiteral("CONF:CHAN ") + input + QLatin1Char('\n');
}

QString probeOutputRequest(bool resistanceProbe)
{
    return resistanceProbe ? QStringLiteral("FETCH:FRES?\n") : QStringLiteral("FETCH:VOLT?\n");
}

ChannelList channelList(const InputChoices& inputs)
{
    ChannelList list;
    if (inputs.onlyExpansionCard) {
        list.names = numbered(QStringLiteral("A"), 0, 4);
        list.aChannelCount = 5;
    } else if (inputs.boxOnA) {
        list.aChannelCount = inputs.slaveOnA ? 16 : 8;
        list.names = numbered(QStringLiteral("A"), 1, list.aChannelCount);
    } else {
        list.names << QStringLiteral("A0");
    }
    if (inputs.boxOnB)
        list.names += numbered(QStringLiteral("B"), 1, inputs.slaveOnB ? 16 : 8);
    else
        list.names << QStringLiteral("B0");
    if (inputs.expansionPlusBoxes)
        list.names += numbered(QStringLiteral("AS"), 1, expansionChannels);
    return list;
}

QString measuredInput(const ChannelList& list, int index, const InputChoices& inputs)
{
    const QString name = list.names.value(index);
    if (!name.contains(QLatin1Char('A')))
        return QStringLiteral("B0");
    if (inputs.onlyExpansionCard)
        return name;
    // The expansion channels are the last four names. With 8 channels on A, 8 on B and the card
    // there are 20 names, so the first is index 16, and index 17, "AS2", is asked for as "A2".
    const int firstExpansion = int(list.names.size()) - expansionChannels;
    if (inputs.expansionPlusBoxes && index >= firstExpansion)
        return QStringLiteral("A") + QString::number(index - firstExpansion + 1);
    return QStringLiteral("A0");
}

void placeSetupStrings(std::vector<QString>& strings, int firstOfB, const InputBanks& a, const InputBanks& b)
{
    const auto place = [&strings](int first, const std::optional<BankCommands>& bank) {
        if (!bank)
            return;
        for (int k = 0; k < int(bank->size()); ++k)
            if (first + k >= 0 && std::size_t(first + k) < strings.size())
                strings[std::size_t(first + k)] = (*bank)[std::size_t(k)];
    };
    const int bankSize = int(BankCommands().size());
    // With no box on A, firstOfB is 1: B's master bank fills entries 1 to 8 and its slave bank
    // entries 9 to 16.
    place(0, a.master);
    place(bankSize, a.slave);
    place(firstOfB, b.master);
    place(firstOfB + bankSize, b.slave);
}

InputConfiguration inputConfiguration(const QString& reply)
{
    InputConfiguration c;
    if (reply.contains(QLatin1String("TC"))) {
        c.kind = QStringLiteral("TC");
        c.detail = replyPart(reply, 8);
        if (!reply.contains(QLatin1String("Ext")))
            c.detail += QStringLiteral(",0");
        c.resistanceProbe = false;
    }
    if (reply.contains(QLatin1String("PT100"))) {
        c.kind = QStringLiteral("PT100");
        c.detail = replyPart(reply, 9);
        c.resistanceProbe = true;
    }
    return c;
}

bool replyNamesInputAsked(const QByteArray& request, const QString& fetched, const QString& reply)
{
    const QByteArray measure = toWindows1252(measurePrefix);
    QString input;
    if (request.startsWith(measure))
        input = QString::fromLatin1(request.mid(measure.size()).trimmed());
    else if (request.startsWith("FETCH:"))
        input = fetched;
    else
        return true;
    // The comma belongs to the comparison: without it a request for "A1" would accept an answer
    // beginning "A10,".
    return reply.startsWith(input + QLatin1Char(','));
}

}
