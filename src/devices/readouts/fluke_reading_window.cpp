#include "devices/readouts/fluke_reading_window.h"

#include "devices/common/codecs/reply_values.h"
#include "forms/label.h"
#include "forms/memo.h"
#include "forms/notebook.h"
#include "forms/notebook_page.h"
#include "forms/panel.h"
#include "forms/string_grid.h"
#include "forms/timer.h"
#include "platform/number_text.h"

#include <utility>

namespace {

InstrumentFrameNames flukeReadingNames()
{
    InstrumentFrameNames n;
    n.pollTimer = QStringLiteral("Timer1");
    n.dropSetpointControls();
    return n;
}

constexpr int moduleMemoLimit = 50;

}

FlukeReadingWindow::FlukeReadingWindow(const FlukeReadingModel& model)
    : SetpointSourceWindow(QString::fromLatin1(model.className), QString::fromLatin1(model.heading),
                           flukeReadingNames()),
      terminator_(model.terminator), codesLine_(model.codesLine)
{
    modelTitle_ = QString::fromLatin1(model.title);
    serialSetup_ = {.line = {9600, 8, 'N', 1}};
    session().settings().terminator = "\r";
    sendStyle_.eachByte = model.eachByte;
    // A line over the buffer is dropped whole, so no tail of it is read as a reply.
    setFraming({.terminator = model.terminator, .clearAbove = 190, .dropsWholeLongLine = true, .trimmedAtEnd = 1});
    // A query is answered by one line: a reading that names no channel, read in front of
    // another, answers a query given up on before.
    matching_.oneReplyPerAnswer = true;
    // A silent instrument is asked again, whatever was asked last; its rows read -1000
    // meanwhile, so a running test never takes a stale reading for a live one.
    watchdogPolicy_ = {.ms = model.watchdogMs, .action = TimeoutAction::ResendRequest, .purgeOnTimeout = true,
                       .silenceMarksRowsMissing = true};
    cycle_.timerWhileAwaiting = true;
    setpointPolicy_.kind = SetpointPolicy::Kind::None;
    handOverEveryReply_ = false;
    trendEvery_ = 0;
    gridStyle_.markerColumn = 5;
    gridStyle_.tickColumn = 6;
    gridStyle_.flagColumn = 6;
    gridStyle_.flagTextColumn = 5;
    gridStyle_.clickTogglesFlag = true;
    gridStyle_.setpointCell = false;
    logStyle_ = {.commands = TrafficLogStyle::Commands::Plain, .commandPrefix = QStringLiteral("Sending:  "),
                 .replies = TrafficLogStyle::Replies::Plain, .withoutTerminator = true};
    tipsMode_ = TipsMode::None;

    Timer1 = pollTimer;
    Timer1->setInterval(model.timerMs);
    Label3 = placed<Label>(Panel3, "Label3", QString::fromLatin1(model.lineSettings), {160, 12, 130, 16});
    Label2 = placed<Label>(Panel5, "Label2", QStringLiteral("Device"), {8, 32, 200, 16});
    Label4 = placed<Label>(Panel5, "Label4", QStringLiteral("Modules"), {260, 32, 140, 16});
    Memo2 = new Memo(Notebook1->page(frameNames().interfacePage), QStringLiteral("Memo2"));
    Memo2->setAlign(Align::Bottom);
    Memo2->setHeight(80);
    Memo2->setReadOnly(true);
    Memo2->setWordWrap(false);
}

bool FlukeReadingWindow::SendQuery(const QString& query)
{
    codes_.clear();
    return session().sendText(query);
}

void FlukeReadingWindow::prepareStart()
{
    TrendCounter = 0;
    PollStep = 0;
    codes_.clear();
    // Channel lists from an earlier start are the start's to build again.
    ChannelCount = 1;
}

void FlukeReadingWindow::startCycle()
{
    PollStep = 0;
    Memo2->lines().clear();
    sendFirstQuery();
}

void FlukeReadingWindow::setLogFlags(int entries, std::initializer_list<int> onRows, int textRows)
{
    RowLogFlags.assign(std::size_t(entries) + 1, false);
    for (int row : onRows)
        if (row >= 1 && row <= entries)
            RowLogFlags[std::size_t(row)] = true;
    setTrendRows(entries);
    for (int row = 1; row <= (textRows < 0 ? entries : textRows); ++row)
        StringGrid1->setCell(5, row, rowLogged(row) ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    StringGrid1->invalidate();
}

Button* FlukeReadingWindow::takeUnitsFromDialog(int channels)
{
    buildUnitsExchange();
    UnitCodes.assign(std::size_t(channels), 0);
    return addHiddenButton(QStringLiteral("Button6"), [this] { storeUnitsChoice(); });
}

void FlukeReadingWindow::storeUnitsChoice()
{
    bool channelOk = false;
    bool codeOk = false;
    const int channel = channelLabel->caption().toInt(&channelOk);
    const int code = unitLabel->caption().toInt(&codeOk);
    if (channelOk && codeOk && channel >= 0 && channel < int(UnitCodes.size()) && code >= 0 && code <= 3)
        UnitCodes[std::size_t(channel)] = code;
}

int FlukeReadingWindow::nextEnabledStep(int positions) const
{
    const auto enabled = [this](int step) { return rowLogged(step + 1); };
    int step = PollStep + 1;
    while (step < positions && !enabled(step))
        ++step;
    if (step < positions)
        return step;
    step = 0;
    while (step < positions && !enabled(step))
        ++step;
    return step < positions ? step : 0;
}

void FlukeReadingWindow::countReadingForTrend()
{
    if (++TrendCounter < 5)
        return;
    TrendCounter = 0;
    addTrendPoint();
}

void FlukeReadingWindow::addModuleLine(const QString& line)
{
    if (Memo2->lines().count() > moduleMemoLimit)
        Memo2->lines().clear();
    Memo2->lines().add(line);
}

std::optional<bool> FlukeReadingWindow::acknowledgementForm(const QString& line) const
{
    // What the instrument says to a selection or a units command; a reading that is no
    // number ("OVLD") is the reading all the same, and reads missing.
    return replyOfLine(line).trimmed() == QLatin1String("OK");
}

bool FlukeReadingWindow::replyFitsStep(int, const QString& line) const
{
    const QString reply = replyOfLine(line).trimmed();
    return !reply.isEmpty() && !reply.contains(QLatin1Char('?'));
}

QString FlukeReadingWindow::replyOfLine(const QString& line) const
{
    // A line ended by CR LF: the CR is no part of the reply.
    return terminator_ == '\n' && line.endsWith(QLatin1Char('\r')) ? line.chopped(1) : line;
}

QString FlukeReadingWindow::readingText(const QString& reply)
{
    return formatGeneral(readingFromReply(reply));
}

void FlukeReadingWindow::logRegional(const QString& reply)
{
    const QChar separator = localeFormats().decimalSeparator;
    trafficLog().add(withLocaleDecimal(reply) + QStringLiteral("  regional ( ") + separator + QStringLiteral("   <")
                     + QString::number(separator.unicode()) + QStringLiteral(">)"));
}

bool FlukeReadingWindow::byteRead(char byte)
{
    // A reply ended, or a runaway line dropped: the codes begin again with the next byte.
    if (byte == terminator_ || receiveBuffer().count() == 0)
        codes_.clear();
    else
        codes_ += QLatin1Char('<') + QString::number(quint8(byte)) + QLatin1Char('>');
    return true;
}

void FlukeReadingWindow::parseReply(int, const QString& line)
{
    const QString reply = replyOfLine(line);
    if (codesLine_) {
        trafficLog().add(reply);
        trafficLog().add(codes_ + QLatin1Char('<') + QString::number(quint8(terminator_)) + QLatin1Char('>'));
    }
    codes_.clear();
    replyLogged_ = true;
    handleReply(session().lastRequestText(), reply);
}

void FlukeReadingWindow::logReply(const QString& reply)
{
    if (std::exchange(replyLogged_, false))
        return;
    SetpointSourceWindow::logReply(reply);
}
