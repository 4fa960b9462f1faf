#include "devices/readouts/super_thermometer_window.h"

#include "devices/readouts/fluke_reading_protocol.h"
#include "devices/window_class_registration.h"
#include "forms/label.h"
#include "forms/string_grid.h"
#include "platform/dialogs.h"

#include <QRegularExpression>

using namespace FlukeReadingProtocol;

namespace {

constexpr FlukeReadingModel superThermometer{.className = "TSuperThermometerWindow",
                                             .heading = "Fluke Super Thermometer",
                                             .title = "Fluke Super Thermometer",
                                             .lineSettings = "9600, n, 8, 1  <CR>< LF>"};

// A reading names no channel. The watchdog gives up on a query a watchdog time after it;
// its answer may still come as long again, and the usual wait beyond that, so one up to
// twice the watchdog time late is never filed under the next channel (the query asked
// again after silence is answered only behind it).
constexpr int lateAfterSilenceMs = superThermometer.watchdogMs + ReplyMatching{}.lateAnswerMs;

// A reading: a reply that is a number. A stray byte the line put in front of it (no
// printable character) is no part of it.
const QRegularExpression& readingNumber()
{
    static const QRegularExpression number(
        QStringLiteral("^[^\\x{20}-\\x{7E}]*([-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?)$"));
    return number;
}

}

TSuperThermometerWindow::TSuperThermometerWindow() : FlukeReadingWindow(superThermometer)
{
    matching_.lateAnswerMs = lateAfterSilenceMs;
    // Later still, a channel's reading would pass the next channel's check: its copies asked
    // again stay owed as late as the first took, and a channel whose answer was forgotten is
    // asked again before the next.
    matching_.answersNameNoQuestion = true;
    StringGrid1->setRowCount(5);
    setLogFlags(4, {}, 0);
    FormCreate();
}

int TSuperThermometerWindow::AskChannelSetup()
{
    const int choice = dialogs().choice(QStringLiteral("Channel Setup"),
                                        QStringLiteral("Settings for 1595/1594 Super Thermometer"),
                                        {QStringLiteral("159x Only (= 4 Channels)"),
                                         QStringLiteral("159x and 1 x 2590 ( = 14 Channels )"),
                                         QStringLiteral("159x and 2 x 2590 ( = 24 Channels )")},
                                        0);
    return choice == 2 ? 24 : choice == 1 ? 14 : 4;
}

void TSuperThermometerWindow::runStart()
{
    // A Start reopens the port and asks the identification first, which takes no reading:
    // an answer still on its way from before is no reading for any channel there, so the
    // Start waits for it only as long as other windows do.
    matching_.lateAnswerMs = ReplyMatching{}.lateAnswerMs;
    FlukeReadingWindow::runStart();
    matching_.lateAnswerMs = lateAfterSilenceMs;
}

void TSuperThermometerWindow::prepareStart()
{
    FlukeReadingWindow::prepareStart();
    const int channels = AskChannelSetup();
    StringGrid1->setRowCount(channels + 1);
    // Behind a scanner, channel 1 is the scanner's input and is not read itself.
    if (channels < 10)
        setLogFlags(channels, {1});
    else
        setLogFlags(channels, {2});
    for (int row = 1; row <= channels; ++row)
        StringGrid1->setCell(0, row, QStringLiteral("Ch ") + QString::number(row));
    ChannelCount = channels;
}

void TSuperThermometerWindow::handleReply(const QString& query, const QString& reply)
{
    if (asksThermometerReading(query)) {
        readingReceived(reply);
    } else if (query == QLatin1String("*IDN?")) {
        Label2->setCaption(reply);
        // The first enabled channel is asked, and its reply filed under its own row.
        PollStep = -1;
        PollStep = nextEnabledStep(ChannelCount);
        SendQuery(channelDataQuery(PollStep + 1));
    }
    // Anything else answers no query of ours: dropped.
}

bool TSuperThermometerWindow::replyFitsStep(int, const QString& reply) const
{
    // The answer to a channel's query is a number and names no channel: a line that is
    // none (an echo of the query, line noise, the identification still on its way) taken
    // for it would leave the answer still to come for the next channel's query.
    if (asksThermometerReading(session().lastRequestText()))
        return readingNumber().match(reply.trimmed()).hasMatch();
    // The identification names maker, model, serial number and version, comma-separated.
    if (session().lastRequestText() == QLatin1String("*IDN?"))
        return reply.contains(QLatin1Char(','));
    return true;
}

void TSuperThermometerWindow::readingReceived(const QString& reply)
{
    logRegional(reply);
    trafficLog().add(reply);
    trafficLog().add(QString());
    const int row = PollStep + 1;
    const QRegularExpressionMatch number = readingNumber().match(reply.trimmed());
    storeReading(row, readingText(number.hasMatch() ? number.captured(1) : reply));
    if (!rowLogged(row))
        for (int col : {1, 3, 4})
            StringGrid1->setCell(col, row, QString());
    countReadingForTrend();
    if (!handOverReadings())
        return;
    // The query always names the row its reply is filed under, so a reply resent after
    // silence is filed under the channel it answers.
    PollStep = nextEnabledStep(ChannelCount);
    SendQuery(channelDataQuery(PollStep + 1));
    setCurrentRow(PollStep + 1);
}

bool TSuperThermometerWindow::withScanner() const
{
    return StringGrid1->rowCount() > 5;
}

void TSuperThermometerWindow::flagCellClicked(int row)
{
    FlukeReadingWindow::flagCellClicked(row);
    if (withScanner() && RowLogFlags.size() > 1)
        RowLogFlags[1] = false;
}

REGISTER_WINDOW_CLASS(TSuperThermometerWindow)
