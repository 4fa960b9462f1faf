/*
 * Runs the scan as a chain in which a reply triggers the next command. The identification reply
 * leads to the option query, the option reply sizes the grid and starts the scan, and a reading is
 * stored before the next channel is selected. PollStep ties these together: it counts channels
 * from 0, indexes ScanChannels and files a reply in grid row PollStep + 1.
 */
#include "devices/readouts/super_daq_window.h"

#include "devices/common/engine/command_chain.h"
#include "devices/readouts/fluke_reading_protocol.h"
#include "devices/window_class_registration.h"
#include "forms/label.h"
#include "forms/string_grid.h"

#include <algorithm>

using namespace FlukeReadingProtocol;

namespace {

const FlukeReadingModel superDaq{.className = "TSuperDAQWindow", .heading = "Fluke Super-DAQ",
                                 .title = "Fluke Super-DAQ", .lineSettings = "9600, n, 8, 1 (Term = CR LF)"};
// The scanner switches before it reads.
constexpr int selectionSettleMs = 100;

}

TSuperDAQWindow::TSuperDAQWindow() : FlukeReadingWindow(superDaq)
{
    FormCreate();
}

void TSuperDAQWindow::prepareStart()
{
    // The base runs first, so it cannot replace the flags set here. The real channel count is not
    // known yet; 21 rows stand in until slotsFound has the option reply.
    FlukeReadingWindow::prepareStart();
    setLogFlags(21, {1, 2});
}

void TSuperDAQWindow::handleReply(const QString& query, const QString& reply)
{
    if (asksReading(query)) {
        readingReceived(reply);
    } else if (query == QLatin1String("*IDN?")) {
        Label2->setCaption(reply);
        SendQuery(QStringLiteral("*OPT?"));
    } else if (query == QLatin1String("*OPT?")) {
        slotsFound(reply);
    }
    // Anything else answers no query of ours: dropped.
}

void TSuperDAQWindow::slotsFound(const QString& reply)
{
    const ScanLayout layout = scanLayoutOf(reply);
    ModuleCount = layout.moduleCount;
    Label4->setCaption(QStringLiteral("Modules: ") + QString::number(ModuleCount));
    ScanChannels = layout.scanChannels;
    ChannelCount = int(ScanChannels.size());
    // Row 0 holds no channel: 21 channels need 22 rows, and row 2 shows ScanChannels[1].
    StringGrid1->setRowCount(ChannelCount + 1);
    StringGrid1->setCell(0, 1, QStringLiteral("Ch 1"));
    for (int row = 2; row <= ChannelCount; ++row)
        StringGrid1->setCell(0, row, QStringLiteral("Ch ") + ScanChannels[row - 1]);
    addModuleLine(reply);
    // The flags of the start stay; the rows beyond have none until ticked.
    RowLogFlags.resize(std::max<std::size_t>(RowLogFlags.size(), std::size_t(ChannelCount) + 1), false);
    setTrendRows(ChannelCount);
    PollStep = 0;
    selectAndRead();
}

void TSuperDAQWindow::readingReceived(const QString& reply)
{
    logRegional(reply);
    // Filed by PollStep, so this must come before PollStep moves on.
    storeReading(PollStep + 1, readingText(reply));
    countReadingForTrend();
    // On false no further channel is selected, which ends the chain.
    if (!handOverReadings())
        return;
    PollStep = nextEnabledStep(ChannelCount);
    selectAndRead();
    setCurrentRow(PollStep + 1);
}

void TSuperDAQWindow::selectAndRead()
{
    // A step outside the list falls back to channel "001".
    CommandChain()
        .send(scanSelection(ScanChannels.value(PollStep, QStringLiteral("001"))))
        .wait(selectionSettleMs)
        .request(QString::fromLatin1(readQuery))
        .run(session());
}

REGISTER_WINDOW_CLASS(TSuperDAQWindow)
