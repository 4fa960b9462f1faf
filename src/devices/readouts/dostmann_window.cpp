#include "devices/readouts/dostmann_window.h"

#include "devices/common/codecs/channel_reading_text.h"
#include "forms/button.h"
#include "forms/label.h"
#include "forms/panel.h"
#include "forms/string_grid.h"
#include "forms/timer.h"
#include "platform/waits.h"

#include <algorithm>
#include <utility>

using namespace DostmannProtocol;

namespace {

constexpr int switchOffPauseMs = 100;

InstrumentFrameNames dostmannNames()
{
    InstrumentFrameNames n;
    n.startButton = QStringLiteral("Button30");
    // The "Controls" page holds no setpoint, only the hidden Send the units dialog runs.
    n.setpointLabel.clear();
    n.setpointEdit.clear();
    return n;
}

} // namespace

DostmannWindow::DostmannWindow(const DostmannModel& model)
    : InstrumentWindow(QString::fromLatin1(model.className), dostmannNames()), model_(model)
{
    modelTitle_ = QString::fromLatin1(model.title);
    serialSetup_ = {.line = {9600, 8, 'N', 1}, .raiseRts = true, .setQueueSizes = true};
    sendStyle_.eachByte = true;
    setCompletion(ReplyCompletion::KnownLength);
    receiveBuffer().setLengthRule([this](const QByteArray& sofar) {
        // Every answer after the channel count begins with ACK or NAK: a byte before it is
        // line noise, dropped unread. Read as the head of a reply, it would make the answer
        // behind it a refused reply, or end the tick's reading and drop the answer with the
        // rest, and the request would wait for the watchdog.
        const Step step = Step(pollStep());
        if ((step == ChannelOn || step == SetUnit || step == ReadChannel) && !sofar.isEmpty() && sofar.at(0) != ack
            && sofar.at(0) != nak)
            return -1;
        return replyLength(step, sofar);
    });
    receiveBuffer().setDropsRestOfTick(true);
    setStepCount(stepCount);
    // With one unit for all, only the first channel's turn sets it.
    setStepSkip([this](int step) { return step == SetUnit && channelIndex_ > 0 && sharedUnit().has_value(); });
    // Readings that stopped coming must not look live to a running test.
    watchdogPolicy_ = {.ms = 10000, .action = TimeoutAction::Own, .silenceMarksRowsMissing = true};
    setpointPolicy_.kind = SetpointPolicy::Kind::None;
    handOverEveryReply_ = false;
    trendEvery_ = 0;
    gridStyle_.setpointCell = false;
    gridStyle_.unitsCell = true;
    gridStyle_.clickTogglesFlag = model.rowsFromChannelCount;
    gridStyle_.forcedRows = model.rowsFromChannelCount ? std::vector<int>{1} : std::vector<int>{1, 2};
    tipsMode_ = TipsMode::AtCreationOnly;
    localModeCommand_ = QByteArray(5, '\0');
    buildUnitsExchange();

    Label196 = diagnosticLabel(0);
    Label199 = diagnosticLabel(3);

    Panel2->setCaption(modelTitle_);
    keepHidden(Button8);
    Label3 = new Label(bar, QStringLiteral("Label3"));
    Label3->setCaption(QStringLiteral("9600, n, 8, 1"));
    Label3->setBounds(160, 12, 120, 16);
    BlockTimer->setInterval(2000);

    StringGrid1->setRowCount(3);
    StringGrid1->setCell(0, 1, QString::fromLatin1(model.firstRows[0]));
    StringGrid1->setCell(0, 2, QString::fromLatin1(model.firstRows[1]));
    unitCodes_ = {1, 0};
    channelMap_ = {0, 1};
    RowLogFlags.assign(9, false);
    RowLogFlags[1] = RowLogFlags[2] = true;
}

// ---------------------------------------------------------------- start

void DostmannWindow::prepareStart()
{
    // Two rows logged until the channel count rebuilds the list; the unit codes of
    // rows 1 and 2 survive a restart.
    InstrumentWindow::prepareStart();
    unitCodes_.resize(2, 0);
    if (!countRequested_)
        unitCodes_ = {1, 0};
}

void DostmannWindow::startCycle()
{
    // What waits from before the start answers nothing asked now; an answer still owed
    // takes its own.
    if (model_.purgesAtStart)
        session().dropUnasked();
    switchOffPending_ = false;
    countHeardOnce_ = -1;
    countAskedAgain_ = false;
    InstrumentWindow::startCycle();
}

void DostmannWindow::restartAfterSilence()
{
    runStart();
}

// ---------------------------------------------------------------- commands

int DostmannWindow::channelOfIndex() const
{
    return channelIndex_ >= 0 && std::size_t(channelIndex_) < channelMap_.size() ? channelMap_[std::size_t(channelIndex_)] : 0;
}

int DostmannWindow::unitCodeOfIndex() const
{
    return channelIndex_ >= 0 && std::size_t(channelIndex_) < unitCodes_.size() ? unitCodes_[std::size_t(channelIndex_)] : 0;
}

QByteArray DostmannWindow::pollCommand(int step)
{
    switch (Step(step)) {
    case SerialNumber:
        return serialNumberRequest();
    case ChannelCount:
        return channelCountRequest();
    case ChannelOn:
        return channelOn(channelOfIndex());
    case SetUnit: {
        const std::optional<SharedUnit> shared = sharedUnit();
        return setUnit(shared ? shared->code : unitCodeOfIndex());
    }
    case ReadChannel:
        return readChannel(channelOfIndex());
    case stepCount:
        break;
    }
    return {};
}

int DostmannWindow::writePollCommand(const QByteArray& command)
{
    const Step step = Step(pollStep());
    if (step == ChannelCount) {
        countRequested_ = true;
        channelIndex_ = 0;
        switchOffPending_ = true;
    } else if (step == ChannelOn && switchOffPending_) {
        switchOffUnwantedChannels();
    } else if (step == SetUnit) {
        const std::optional<SharedUnit> shared = sharedUnit();
        if (shared)
            std::fill(unitCodes_.begin(), unitCodes_.end(), shared->code);
        unitAsked_.ask(channelIndex_, shared ? shared->code : unitCodeOfIndex());
    }
    BlockTimer->setInterval(intervalMs(step));
    writeCommand(command);
    return 1;
}

void DostmannWindow::switchOffUnwantedChannels()
{
    switchOffPending_ = false;
    if (!multiplexer_)
        return;
    trafficLog().add(QStringLiteral("Turning OFF unwanted channels"));
    for (int row = 2; row < StringGrid1->rowCount(); ++row) {
        if (rowLogged(row) || std::size_t(row) > channelMap_.size())
            continue;
        writeCommand(channelOff(channelMap_[std::size_t(row - 1)]));
        sleepMs(switchOffPauseMs);
    }
    // Their answers are no reading; an answer still owed takes its own.
    session().dropUnasked();
}

void DostmannWindow::logCommand(const QByteArray&)
{
    const QString index = QString::number(channelIndex_);
    QString text;
    switch (Step(pollStep())) {
    case SerialNumber:
        text = QStringLiteral("Read Serial Number");
        break;
    case ChannelCount:
        text = QStringLiteral("Read Number of Channels");
        break;
    case ChannelOn:
        text = model_.detailedLog ? QStringLiteral("Set Channel ") + index + QStringLiteral(" ON") : QStringLiteral("Set Channel");
        break;
    case SetUnit:
        if (const std::optional<SharedUnit> shared = sharedUnit())
            text = QStringLiteral("Set Units ") + shared->name;
        else
            text = QStringLiteral("Set Units ")
                   + (model_.detailedLog ? unitText(unitCodeOfIndex()) : QString::number(unitCodeOfIndex()));
        break;
    case ReadChannel:
        text = model_.detailedLog ? QStringLiteral("Read Channel ") + index : QStringLiteral("Read Channel");
        break;
    case stepCount:
        break;
    }
    trafficLog().add(text);
}

// ---------------------------------------------------------------- replies

QString DostmannWindow::replyText(const QByteArray& bytes) const
{
    // Binary: each byte stands for itself.
    return QString::fromLatin1(bytes);
}

bool DostmannWindow::replyFitsStep(int step, const QString& reply) const
{
    // A read is answered only by ACK with the value or by a refusal: five bytes behind any
    // other status byte are no reading, and the read stays unanswered. A channel or unit
    // setting is answered by ACK or NAK alone: any other byte is noise, and taken for the
    // answer it would leave the real one to be read as the next read's status.
    const QByteArray bytes = reply.toLatin1();
    if (step == ChannelOn || step == SetUnit)
        return bytes.size() == 1 && (bytes.at(0) == ack || bytes.at(0) == nak);
    return step != ReadChannel || answersRead(bytes);
}

void DostmannWindow::parseReply(int step, const QString& reply)
{
    const QByteArray bytes = reply.toLatin1();
    if (step == ReadChannel && refusedRead(bytes)) {
        trafficLog().add(QStringLiteral("<NAK>"));
        trafficLog().add(QStringLiteral("< %1 >").arg(int(nak)));
        readRefused_ = true;
        return;
    }
    if (bytes.size() > 1)
        trafficLog().add(reply);
    else if (!bytes.isEmpty())
        trafficLog().add(QStringLiteral("< %1 >").arg(int(quint8(bytes.at(0)))));
    if (step == ChannelCount && model_.rowsFromChannelCount && !bytes.isEmpty())
        takeChannelCount(quint8(bytes.at(0)));
    if (step == ReadChannel) {
        storeChannelReading(bytes);
    } else {
        Label199->setCaption(QString());
    }
    StringGrid1->invalidate();
    if (handOverReadings())
        addTrendPoint();
}

void DostmannWindow::storeChannelReading(const QByteArray& reply)
{
    const QString value = readingText(reply, QString::fromLatin1(model_.belowRange));
    if (model_.detailedLog)
        trafficLog().add(reply.at(0) == ack ? QStringLiteral("<ACK>") : QStringLiteral("<NAK>"));
    trafficLog().add(value);
    Label199->setCaption(value);
    storeReading(channelIndex_ + 1, value, unitText(unitAsked_.of(channelIndex_, unitCodeOfIndex())));
}

void DostmannWindow::takeChannelCount(int count)
{
    // The count comes alone: a byte read with more behind it is the head of line noise
    // ("#?~noise" would be 35 channels, as often as it comes), no count. Asked again.
    if (session().bytesReadBehindReply() > 0) {
        countAskedAgain_ = true;
        return;
    }
    // A byte beyond ASCII is what a noisy line brings most (an idle line reads 0xFF), and
    // no multiplexer has that many channels: heard twice while the answers are lost or slow,
    // it would agree with itself and give rows that read channels that are not there.
    if (count >= 0x7F) {
        countAskedAgain_ = true;
        return;
    }
    // Two inputs and no multiplexer are what the rows show until a count comes: a stray byte
    // taken for such a count changes no channel a row reads.
    if (count <= 2 || count == countTaken_ || count == countHeardOnce_) {
        countHeardOnce_ = -1;
        if (count > 2)
            countTaken_ = count;
        rebuildChannelRows(count);
        return;
    }
    countHeardOnce_ = count;
    countAskedAgain_ = true;
}

void DostmannWindow::rebuildChannelRows(int count)
{
    const ChannelRows rows = channelRows(count);
    const int n = int(rows.names.size());
    StringGrid1->setRowCount(n + 1);
    unitCodes_.resize(std::size_t(n), 0);
    channelMap_ = rows.channels;
    multiplexer_ = rows.multiplexer;
    setTrendRows(n);
    RowLogFlags.assign(std::size_t(std::max(9, n + 1)), false);
    RowLogFlags[1] = RowLogFlags[2] = true;
    for (int row = 1; row <= n; ++row) {
        StringGrid1->setCell(0, row, rows.names[row - 1]);
        if (rowLogged(row)) {
            StringGrid1->setCell(5, row, QStringLiteral("TRUE"));
            continue;
        }
        // Rows not logged show nothing, so no earlier reading looks current.
        for (int col = 1; col < StringGrid1->colCount(); ++col)
            StringGrid1->setCell(col, row, QString());
    }
    channelIndex_ = 0;
}

void DostmannWindow::logReply(const QString& reply)
{
    const QByteArray bytes = reply.toLatin1();
    if (!replyFitsStep(pollStep(), reply) && !bytes.isEmpty()) {
        // Taken for no answer: shown as it came, with the status byte that rules it out.
        trafficLog().add(reply);
        trafficLog().add(QStringLiteral("< %1 >").arg(int(quint8(bytes.at(0)))));
        return;
    }
    if (!readRefused_)
        trafficLog().addStamped(QString());
}

void DostmannWindow::continueAfterReply()
{
    if (readRefused_) {
        // A refused read starts the sequence again from the serial number.
        readRefused_ = false;
        resetStep(SerialNumber);
        SendNextPollCommand();
        return;
    }
    if (std::exchange(countAskedAgain_, false)) {
        resetStep(ChannelCount);
        SendNextPollCommand();
        return;
    }
    if (pollStep() == ReadChannel) {
        channelIndex_ = ChannelReadingText::nextLogged(channelIndex_, int(channelMap_.size()),
                                                       [this](int index) { return rowLogged(index + 1); });
        resetStep(ChannelOn);
        SendNextPollCommand();
        return;
    }
    InstrumentWindow::continueAfterReply();
}

// ---------------------------------------------------------------- grid and units

void DostmannWindow::flagCellClicked(int row)
{
    InstrumentWindow::flagCellClicked(row);
    if (model_.rowsFromChannelCount && row >= 2)
        switchOffPending_ = true;
}

void DostmannWindow::unitsCellClicked(int row)
{
    // With one unit for all channels, only the first row chooses it.
    if (sharedUnit() && row != 1)
        return;
    InstrumentWindow::unitsCellClicked(row);
}

void DostmannWindow::Button8Click(QObject*)
{
    bool rowOk = false;
    bool unitOk = false;
    const int index = ChannelLabel->caption().toInt(&rowOk);
    const int code = unitCodeOfChoice(UnitLabel->caption().toInt(&unitOk));
    if (rowOk && unitOk && code >= 0 && index >= 0 && std::size_t(index) < unitCodes_.size())
        unitCodes_[std::size_t(index)] = code;
}
