/*
 * Builds query texts and reads replies by plain string tests, keeping no state between calls. A
 * short, unknown or malformed reply yields a default count or list, so no function here reports
 * failure.
 */
#include "devices/readouts/fluke_reading_protocol.h"

#include <QRegularExpression>
#include <utility>

namespace FlukeReadingProtocol {

namespace {

bool fitted(const QString& reply, int position)
{
    // The size test comes first because at() must not get an index past the end: position 11 needs
    // 11 characters and reads index 10.
    return reply.size() >= position && reply.at(position - 1) == QLatin1Char('1');
}

void appendSlot(ScanLayout& layout, int slot)
{
    ++layout.moduleCount;
    for (int channel = 1; channel <= 20; ++channel)
        layout.scanChannels << QString::number(slot * 100 + channel);
}

}

ScanLayout scanLayoutOf(const QString& optionReply)
{
    ScanLayout layout;
    // Listed even when no module is fitted, so the list is never empty.
    layout.scanChannels << QStringLiteral("001");
    if (fitted(optionReply, 11))
        appendSlot(layout, 1);
    if (fitted(optionReply, 23))
        appendSlot(layout, 2);
    return layout;
}

QString scanSelection(const QString& channel)
{
    return QStringLiteral("ROUT:SCAN (@") + channel + QLatin1Char(')');
}

bool asksReading(const QString& query)
{
    return query.contains(QLatin1String("READ"));
}

QString channelDataQuery(int channel)
{
    return QStringLiteral("SENSE") + QString::number(channel) + QStringLiteral(":DATA?");
}

bool asksThermometerReading(const QString& query)
{
    return query.contains(QLatin1String("READ")) || query.contains(QLatin1String(":DATA?"))
           || query.contains(QLatin1String("FETCH"));
}

QString moduleQuery(int module)
{
    return QStringLiteral("SYST:CONF:MOD") + QString::number(module) + QStringLiteral(":INF?");
}

int moduleAsked(const QString& query)
{
    // Anchored, with a single digit, so a query for module 9 or 12 gives 0.
    static const QRegularExpression pattern(QStringLiteral("^SYST:CONF:MOD([1-8]):INF\\?$"));
    const QRegularExpressionMatch match = pattern.match(query);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

int moduleCountOf(const QString& reply)
{
    bool whole = false;
    const int count = reply.trimmed().toInt(&whole);
    // A whole number is returned as it is, so "0" gives 0; "4.0" or an empty reply gives 1.
    return whole ? count : 1;
}

int channelsForModule(const QString& reply)
{
    static const std::pair<const char*, int> models[] = {
        {"2560", 2}, {"2561", 2}, {"2562", 8}, {"2563", 2},  {"2564", 8},
        {"2567", 2}, {"2568", 8}, {"2565", 2}, {"2566", 12},
    };
    int channels = 0;
    // The loop runs on after a match: a reply holding both 2560 and 2566 gives 12, not 2.
    for (const auto& [model, count] : models)
        if (reply.contains(QLatin1String(model)))
            channels = count;
    return channels;
}

QString measureQuery(int channel)
{
    return QStringLiteral("MEAS? (@") + QString::number(channel) + QLatin1Char(')');
}

} // namespace FlukeReadingProtocol
