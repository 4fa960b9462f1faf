/*
 * Turns the text queries of four kinds of instrument into reply lines, with the kind choosing
 * which queries are understood. Numbered channels all end in reading(), which logs the channel and
 * picks its reply. A query that no case returns for falls out of the switch to the last line,
 * where answersEverything decides between "0" and silence.
 */
#include "sim/fluke_reading_models.h"

#include <QRegularExpression>

namespace {

// Gives the number in the pattern's first group, or -1 without a match, so that channel 0 can
// still be told from no match. The patterns are anchored at both ends, so extra text prevents a
// match.
int channelIn(const QByteArray& request, const char* pattern)
{
    const QRegularExpressionMatch match = QRegularExpression(QString::fromLatin1(pattern)).match(QString::fromLatin1(request));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

int channelsOfModel(const QByteArray& model)
{
    static const QHash<QByteArray, int> table{{"2560", 2}, {"2561", 2}, {"2562", 8}, {"2563", 2}, {"2564", 8},
                                              {"2565", 2}, {"2566", 12}, {"2567", 2}, {"2568", 8}};
    // An unlisted model adds no channels; modules "2566" and "2562" together give 12 + 8 = 20.
    return table.value(model, 0);
}

}

QByteArray FlukeReadingInstrument::line(const QByteArray& text) const
{
    return text + (kind == Kind::Stik ? "\r" : "\r\n");
}

QByteArray FlukeReadingInstrument::reading(int channel)
{
    // Logged first, so channels with a reply of their own are listed as well. Without one and
    // without a value source, channel 5 reads 20 + 5 / 1000, sent as "20.0050".
    channelsRead << channel;
    if (channelReplies.contains(channel))
        return line(channelReplies.value(channel));
    const double value = valueSource ? valueSource(channel) : 20 + channel / 1000.0;
    return line(QByteArray::number(value, 'f', 4));
}

int FlukeReadingInstrument::blackStackChannels() const
{
    int channels = 0;
    for (const QByteArray& model : modules)
        channels += channelsOfModel(model);
    return channels;
}

QByteArray FlukeReadingInstrument::answer(const QByteArray& request)
{
    if (request == "*IDN?")
        return line(identification);
    switch (kind) {
    case Kind::SuperDaq:
        if (request == "*OPT?") {
            if (!optionReply.isEmpty())
                return line(optionReply);
            // The text before the first flag is 10 characters long and the run between the flags
            // 11, which puts the flags at characters 11 and 23.
            return line(QByteArray("1586A-OPT,") + (slot1 ? '1' : '0') + ",0,0,0,0,0," + (slot2 ? '1' : '0'));
        }
        if (const int channel = channelIn(request, "^ROUT:SCAN \\(@(\\d+)\\)$"); channel >= 0) {
            // The selection holds for later "READ?" queries even when it goes unanswered.
            selectedChannel = channel;
            return answersEverything ? line(selectionAnswer) : QByteArray();
        }
        if (request == "READ?")
            return reading(selectedChannel);
        break;
    case Kind::SuperThermometer:
        if (const int channel = channelIn(request, "^SENSE(\\d+):DATA\\?$"); channel >= 0)
            return reading(channel);
        break;
    case Kind::Stik:
        if (request == "FETC?")
            return line(QByteArray::number(temperature, 'f', 3));
        if (request == "SENS:DATA:OHMS?")
            return line(QByteArray::number(resistance, 'f', 3));
        break;
    case Kind::BlackStack:
        if (request == "SYST:CONF:MNUM?")
            return line(moduleCountReply.isEmpty() ? QByteArray::number(modules.size()) : moduleCountReply);
        // Modules count from 1 in the query and from 0 in the list; a position past the end of the
        // list reports "NONE".
        if (const int module = channelIn(request, "^SYST:CONF:MOD([1-8]):INF\\?$"); module > 0)
            return line("HART," + modules.value(module - 1, "NONE") + ",A1234,1.0");
        if (const int channel = channelIn(request, "^MEAS\\? \\(@(\\d+)\\)$"); channel >= 0) {
            // This returns directly, so a missing channel stays silent even with answersEverything
            // on, and it is not logged in channelsRead.
            if (channel < 1 || channel > blackStackChannels())
                return {};
            return reading(channel);
        }
        break;
    }
    return answersEverything ? line("0") : QByteArray();
}
