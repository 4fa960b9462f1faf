#include "devices/readouts/black_stack_window.h"

#include "devices/common/codecs/reply_values.h"
#include "devices/readouts/fluke_reading_protocol.h"
#include "devices/window_class_registration.h"
#include "forms/label.h"
#include "forms/string_grid.h"
#include "forms/timer.h"

#include <algorithm>

using namespace FlukeReadingProtocol;

namespace {

const FlukeReadingModel blackStack{.className = "TBlackStackWindow", .heading = "HART Black Stack",
                                   .title = "HART Black Stack", .lineSettings = "9600, n, 8, 1", .timerMs = 3000,
                                   .watchdogMs = 8000, .codesLine = false};
constexpr int maxModules = 8;
constexpr int maxChannels = 96;

}

TBlackStackWindow::TBlackStackWindow() : FlukeReadingWindow(blackStack)
{
    BlockTimer = addOwnTimer(QStringLiteral("BlockTimer"), 3000, [this] { BlockTimerTimer(); });
    // A second Start stops the poll of the first before it identifies the stack again.
    startStopsTimers_ = true;
    Button6 = takeUnitsFromDialog(maxChannels);
    FormCreate();
}

bool TBlackStackWindow::SendPollQuery(const QString& query)
{
    pollTimer = BlockTimer;
    return SendQuery(query);
}

void TBlackStackWindow::prepareStart()
{
    FlukeReadingWindow::prepareStart();
    pollTimer = Timer1;
    setLogFlags(maxChannels + 1, {1, 2}, 6);
    // Sized at start and never fed.
    setTrendRows(6);
    ChannelCommands.clear();
}

void TBlackStackWindow::handleReply(const QString& query, const QString& reply)
{
    if (query.startsWith(QLatin1String("MEAS?"))) {
        readingReceived(withoutLeadingNoise(reply));
        return;
    }
    trafficLog().add(reply);
    addModuleLine(reply);
    if (query == QLatin1String("*IDN?")) {
        Label2->setCaption(reply);
        SendQuery(QString::fromLatin1(moduleCountQuery));
    } else if (query == QLatin1String(moduleCountQuery)) {
        ModuleCount = moduleCountOf(reply);
        ChannelCount = 1;
        Label4->setCaption(QString::number(ModuleCount));
        SendQuery(moduleQuery(1));
    } else if (const int module = moduleAsked(query); module > 0) {
        moduleDescribed(module, reply);
    }
    // Anything else answers no query of ours: dropped.
}

bool TBlackStackWindow::replyFitsStep(int, const QString& line) const
{
    // A reading that is no number ("OVLD") is the channel's all the same; the echo of a
    // query or line noise is no answer, and taken for one the answer read behind it would
    // be dropped and every reading after it filed under the next channel.
    const QString reply = withoutLeadingNoise(line).trimmed();
    if (reply.isEmpty() || !isPlainReplyText(reply))
        return false;
    // The module count is one word, the identification and a module's description are
    // lists that begin with a name: a late reading, or the answer to the question before,
    // is none of them.
    const QString query = session().lastRequestText();
    if (query == QLatin1String(moduleCountQuery))
        return !reply.contains(QLatin1Char(','));
    if (query == QLatin1String("*IDN?") || moduleAsked(query) > 0)
        return !startsWithNumber(reply);
    return true;
}

void TBlackStackWindow::moduleDescribed(int module, const QString& reply)
{
    const int channels = channelsForModule(reply);
    addModuleLine(QStringLiteral("M") + QString::number(module) + QStringLiteral(": ") + QString::number(channels));
    // The rows of the stack found before go with the first module's answer.
    const int first = module == 1 ? 1 : ChannelCount;
    ChannelCount = first + channels;
    StringGrid1->setRowCount(std::max(ChannelCount, 1));
    for (int row = first; row < ChannelCount; ++row)
        StringGrid1->setCell(0, row, QStringLiteral("Chan ") + QString::number(row));
    if (module < ModuleCount && module < maxModules)
        SendQuery(moduleQuery(module + 1));
    else
        startPolling();
}

void TBlackStackWindow::startPolling()
{
    Timer1->setEnabled(false);
    PollStep = 0;
    // One query per channel the stack has: none for a channel that does not exist.
    ChannelCommands.clear();
    for (int channel = 1; channel < ChannelCount; ++channel)
        ChannelCommands << measureQuery(channel);
    pollTimer = BlockTimer;
    // The datalogger drops the channels the stack no longer has.
    if (!handOverReadings())
        return;
    if (!ChannelCommands.isEmpty())
        SendPollQuery(ChannelCommands.first());
}

void TBlackStackWindow::readingReceived(const QString& reply)
{
    trafficLog().add(reply + QStringLiteral("    ") + QString::number(PollStep));
    storeReading(PollStep + 1, withLocaleDecimal(reply));
    if (!handOverReadings())
        return;
    PollStep = nextEnabledStep(int(ChannelCommands.size()));
    SendPollQuery(ChannelCommands.value(PollStep));
}

REGISTER_WINDOW_CLASS(TBlackStackWindow)
