/*
 * Runs one instrument over EI-Bisynch or Modbus RTU, and probes the line for the one that answers
 * while the protocol is unknown. useProtocol switches line settings, reply rule, poll timer and
 * watchdog policy together; the command and reply methods then branch on protocol_. A Modbus
 * setpoint takes the place of a read in the cycle, whereas an EI-Bisynch setpoint halts the cycle,
 * is written directly and has its answer read by Timer1. The flags waiting_ and sendInProgress_
 * keep timer polls off the line meanwhile, because the waits process messages and handlers can run
 * inside them.
 */
#include "devices/common/bisynch_modbus_window.h"

#include "devices/common/ei_bisynch.h"
#include "devices/common/modbus_rtu.h"
#include "devices/common/reply_values.h"
#include "devices/common/setpoint_correction_group.h"
#include "forms/button.h"
#include "forms/edit.h"
#include "forms/label.h"
#include "forms/notebook.h"
#include "forms/panel.h"
#include "forms/timer.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "platform/waits.h"

#include <QPointer>
#include <cmath>

namespace {

constexpr quint8 slave = 1;
constexpr int watchdogMs = 10000;
const LineSettings eiBisynchLine{9600, 7, 'E', 1};
const LineSettings modbusLine{9600, 8, 'N', 1};

InstrumentFrameNames engineNames()
{
    InstrumentFrameNames names;
    names.startButton = QStringLiteral("Button9");
    return names;
}

// " <1> <4> <128>": each byte as its decimal value.
QString byteList(const QByteArray& bytes)
{
    QString text;
    for (char byte : bytes)
        text += QStringLiteral(" <%1>").arg(quint8(byte));
    return text;
}

Timer* designedTimer(QObject* owner, const QString& name, int ms)
{
    auto* timer = new Timer(owner, name);
    timer->setEnabled(false);
    timer->setInterval(ms);
    return timer;
}

}

BisynchModbusWindow::BisynchModbusWindow(const QString& className, const QString& title,
                                         const BisynchModbusProfile& profile)
    : SetpointSourceWindow(className, title, engineNames()), profile_(profile)
{
    Button9 = startButton;
    Button1 = new Button(Panel3, QStringLiteral("Button1"));
    Button1->setVisible(false);
    Button1->onClick = [this] { Button1Click(); };
    Button6 = new Button(Panel3, QStringLiteral("Button6"));
    Button6->setVisible(false);
    Button6->onClick = [this] { Button6Click(); };
    BlockTimer->setInterval(2000);
    // Gives the instrument 100 ms to answer an EI-Bisynch write. The handler stops the timer, so
    // each enabling yields one tick.
    Timer1 = designedTimer(this, QStringLiteral("Timer1"), 100);
    Timer1->onTimer = [this] { Timer1Timer(); };
    ModbusTimer = designedTimer(this, QStringLiteral("ModbusTimer"), profile.modbusTimerMs);
    ModbusTimer->onTimer = [this] { ModbusTimerTimer(); };
    ownTimers_ << BlockTimer << Timer1 << ModbusTimer;
    if (profile.controlsOnBarDoubleClick)
        Panel3->onDblClick = [this] { Panel3DblClick(); };
    setStepCount(2);
    // Comes after the timers are made, because it points pollTimer at one of them.
    useProtocol(profile.protocolAtCreation);
}

// Defined where SetpointCorrectionGroup is a complete type, as unique_ptr needs for deleting it.
BisynchModbusWindow::~BisynchModbusWindow() = default;

// Optional: without this call corrections_ stays null and setpointToWrite passes the typed value
// on unchanged.
void BisynchModbusWindow::useCorrections(QWidget* page, const QString& fileName)
{
    corrections_ = std::make_unique<SetpointCorrectionGroup>(page, fileName, 16, 48);
    corrections_->LoadCoefficients();
}

// Called at creation and again after a successful probe. It writes nothing to the line; the caller
// starts the cycle afterwards.
void BisynchModbusWindow::useProtocol(Protocol protocol)
{
    protocol_ = protocol;
    const bool modbus = protocol == Protocol::ModbusRtu;
    serialSetup_ = modbus ? SerialSetup{modbusLine, true, false, true} : SerialSetup{eiBisynchLine};
    sendStyle_.eachByte = modbus;
    pollTimer = modbus ? ModbusTimer : BlockTimer;
    // Modbus readings advance the trend at every tenth reading, counted here.
    trendEvery_ = modbus ? 0 : 1;
    if (modbus) {
        setCompletion(ReplyCompletion::KnownLength);
        // A Modbus RTU frame has no end mark, so its length is worked out from the bytes so far
        // and the request last sent.
        receiveBuffer().setLengthRule(
            [this](const QByteArray& sofar) { return ModbusRtu::replyLength(sofar, lastRequest()); });
    } else {
        setCompletion(ReplyCompletion::StxEtxCheck);
        receiveBuffer().setLoneAnswers(false);
        receiveBuffer().setCap(190);
    }
    // Silence shows in the rows; a Modbus cycle that restarts at every quiet tick keeps them.
    if (profile_.watchdog)
        watchdogPolicy_ = {.ms = watchdogMs, .action = TimeoutAction::Own, .countdownLines = true,
                           .purgeOnTimeout = true, .silenceMarksRowsMissing = true};
    else if (modbus)
        watchdogPolicy_ = {.ms = watchdogMs, .action = TimeoutAction::Own, .restartOnEmptyTick = true};
    else
        watchdogPolicy_ = {.ms = watchdogMs, .action = TimeoutAction::Own, .silenceMarksRowsMissing = true};
    // A Modbus read reply does not say what was read: never two reads in flight.
    matching_ = {.requestStartsClean = true, .lateAnswerMs = modbus ? ModbusRtu::lateAnswerLimitMs : 0};
    // Set for Modbus without the profile's watchdog, the same case in which replyTimedOut restarts
    // the interface itself.
    cycle_.timerStopsAtTick = modbus && !profile_.watchdog;
}

void BisynchModbusWindow::Panel3DblClick()
{
    Notebook1->setActivePage(frameNames().controlsPage);
}

ModbusRegisters BisynchModbusWindow::modbusRegisters() const
{
    return profile_.registers;
}

// ---------------------------------------------------------------- starts and detection

void BisynchModbusWindow::Button9Click()
{
    // Set while a probe or the pause before an EI-Bisynch write is processing messages; a start
    // pressed then would open the port in the middle of it.
    if (waiting_)
        return;
    // A start ends a write whose answer was still awaited.
    Timer1->setEnabled(false);
    switch (protocol_) {
    case Protocol::EiBisynch:
        Button1Click();
        // Timer1 was to clear this through resumePolling but has just been stopped; left set after
        // a write cut short, it would make pollTick skip its ticks.
        sendInProgress_ = false;
        return;
    case Protocol::ModbusRtu:
        Button6Click();
        return;
    case Protocol::Unknown:
        detectProtocol();
        return;
    }
}

void BisynchModbusWindow::Button1Click()
{
    Button30Click();
    setTitle(QStringLiteral(" - Interface"));
    // The next poll asks for "PV", and the two queries alternate from there.
    askSetpointNext_ = false;
}

void BisynchModbusWindow::prepareStart()
{
    InstrumentWindow::prepareStart();
    // Start Device lowers a pending write. The window's own restarts keep it, and write
    // again one the instrument never answered, so silence does not lose a setpoint.
    writePending_ = restartIsUnattended() && (writePending_ || writeAnswerAwaited_);
    // Cleared only after it has been merged into writePending_; the other order would lose the
    // unanswered write.
    writeAnswerAwaited_ = false;
}

void BisynchModbusWindow::startCycle()
{
    if (protocol_ == Protocol::ModbusRtu && !profile_.framesBeforeCycle.isEmpty()) {
        for (const QByteArray& frame : profile_.framesBeforeCycle) {
            writeCommand(frame);
            // Spaces the frames and, after the last one, leaves its answer time to arrive before
            // the purge.
            sleepMs(100);
        }
        // Their answers are no reading.
        connection().purge(true, false);
    }
    InstrumentWindow::startCycle();
}

// A failed open during the probe ends here, as protocol_ is still Unknown and no timer is started.
void BisynchModbusWindow::reportOpenFailure()
{
    InstrumentWindow::reportOpenFailure();
    // The Modbus cycle goes on restarting until the port opens.
    if (protocol_ == Protocol::ModbusRtu && pollTimer) {
        watchdog().stamp();
        pollTimer->setEnabled(true);
    }
}

// Returns false when the window was destroyed while messages were processed. The caller must then
// return at once without touching a member.
bool BisynchModbusWindow::waitProcessingMessages(int ms)
{
    // In slices, so the clock is read between them as the wait goes on.
    QPointer<BisynchModbusWindow> alive(this);
    const qint64 start = Clock::monotonicMs();
    // The limit is tested between slices, so a wait of 2000 ms can begin a last slice at 2000 and
    // end about 50 ms later.
    while (alive && Clock::monotonicMs() - start <= ms)
        pumpMessagesFor(50);
    return alive;
}

bool BisynchModbusWindow::openForProbe(const LineSettings& line)
{
    return openConnectionWith({.line = line, .raiseRts = true, .setQueueSizes = true});
}

QByteArray BisynchModbusWindow::takeWaiting(int most)
{
    InstrumentConnection& link = connection();
    // A negative count is taken as nothing waiting.
    const int waiting = std::max(link.bytesWaiting(), 0);
    const QByteArray bytes = link.read(std::min(waiting, most));
    // The surplus is dropped so that it can't be read as part of a later answer: with 130 bytes
    // waiting and a limit of 100, 100 are returned and 30 discarded.
    if (waiting > most)
        link.purge(true, false);
    return bytes;
}

// Tries EI-Bisynch first and Modbus only when that stays silent, with two seconds for each. The
// presence of bytes decides; their content is logged, not checked.
void BisynchModbusWindow::detectProtocol()
{
    logBeyondLimit(QStringLiteral("=> Checking for BiSync"));
    if (!openForProbe(eiBisynchLine)) {
        reportOpenFailure();
        return;
    }
    // Both directions are emptied before the poll, since a leftover byte would count as an answer.
    connection().purge(false, true);
    connection().purge(true, false);
    connection().write(EiBisynch::poll("SL"));
    // Holds off a second start, a poll tick and a setpoint write while the wait processes
    // messages. It stays set through both probes.
    waiting_ = true;
    if (!waitProcessingMessages(2000))
        return;
    QByteArray answer = takeWaiting(100);
    if (!answer.isEmpty()) {
        logBeyondLimit(QString::fromLatin1(answer.replace('\0', 'K')));
        logBeyondLimit(QStringLiteral("=> BiSync found - starting interface"));
        // Cleared before the start, as pollTick passes over its ticks while this is set.
        waiting_ = false;
        useProtocol(Protocol::EiBisynch);
        Button1Click();
        sendInProgress_ = false;
        return;
    }
    logBeyondLimit(QStringLiteral("=> BiSync not found - checking for Modbus"));
    logBeyondLimit(QStringLiteral("Checking protocols"));
    logBeyondLimit(QStringLiteral("=> MODBUS"));
    // If the port doesn't open, answer is still empty from the first probe and the search ends as
    // not found.
    if (openForProbe(modbusLine)) {
        connection().writeEachByte(ModbusRtu::readRegisters(slave, ModbusRtu::ReadInputRegisters, 0x8004, 2));
        if (!waitProcessingMessages(2000))
            return;
        answer = takeWaiting(200);
    }
    waiting_ = false;
    if (answer.isEmpty()) {
        logBeyondLimit(QStringLiteral("=> Modbus not found - interface start failed"));
        return;
    }
    for (char byte : answer)
        logBeyondLimit(QString::number(quint8(byte)));
    logBeyondLimit(QStringLiteral("=> Modbus found - starting interface"));
    // Has to precede the start, which depends on the line settings, timer and protocol_ set here.
    useProtocol(Protocol::ModbusRtu);
    Button6Click();
}

// ---------------------------------------------------------------- the cycle

void BisynchModbusWindow::pollTick()
{
    // An EI-Bisynch write owns the line until its answer has been read.
    if (waiting_ || sendInProgress_)
        return;
    InstrumentWindow::pollTick();
}

QByteArray BisynchModbusWindow::pollCommand(int step)
{
    // Lets continueAfterReply see whether another poll was built since the reply was parsed.
    ++pollsSent_;
    if (protocol_ != Protocol::ModbusRtu) {
        // Kept apart from the toggled flag so that restartAfterSilence can repeat the same query.
        lastPollAskedSetpoint_ = askSetpointNext_;
        askSetpointNext_ = !askSetpointNext_;
        return EiBisynch::poll(lastPollAskedSetpoint_ ? "SL" : "PV");
    }
    if (writePending_) {
        // Lowered before the text is checked, so a refused setpoint is reported once and not tried
        // again at the next poll.
        writePending_ = false;
        // The edit is read now, not at the click: a text changed in between is what goes out, and
        // several clicks before this poll make one write.
        const QString text = Edit1->text();
        const std::optional<double> value = setpointToWrite(text);
        if (const std::optional<QByteArray> write = value ? modbusWrite(*value) : std::nullopt) {
            // Marks the next reply as the write's answer and lets prepareStart queue the write
            // again if none comes.
            writeAnswerAwaited_ = true;
            return *write;
        }
        // Shown once this step's read is out; the cycle goes on.
        refuseSetpoint(text);
    }
    const ModbusRegisters registers = modbusRegisters();
    const quint16 address = step == 0 ? registers.setpoint : registers.processValue;
    // A float spans two 16-bit registers and a value in tenths one; the two kinds also use
    // different read functions.
    return profile_.modbusValue == BisynchModbusProfile::ModbusValue::Float
               ? ModbusRtu::readRegisters(slave, ModbusRtu::ReadInputRegisters, address, 2)
               : ModbusRtu::readRegisters(slave, ModbusRtu::ReadHoldingRegisters, address, 1);
}

QString BisynchModbusWindow::replyText(const QByteArray& bytes) const
{
    // Latin-1 maps each byte to one character, so toLatin1 in parseReply gives back the exact
    // bytes for the checks.
    return QString::fromLatin1(bytes);
}

void BisynchModbusWindow::parseReply(int step, const QString& reply)
{
    pollsAtReply_ = pollsSent_;
    if (protocol_ == Protocol::ModbusRtu)
        parseModbusReply(step, reply.toLatin1());
    else
        parseEiReply(reply.toLatin1());
}

void BisynchModbusWindow::parseEiReply(const QByteArray& frame)
{
    EiBisynch::ReplyTexts texts = EiBisynch::replyTexts(frame);
    // One byte changed on the line would pass for another reading.
    if (!EiBisynch::bccMatches(frame)) {
        // Labels and rows keep their earlier values; only the line that logReply writes reports
        // the bad frame.
        replyLine_ = QStringLiteral("Check byte wrong, not stored: ") + texts.mnemonicAndValue;
        return;
    }
    if (profile_.cleanUp == BisynchModbusProfile::ValueCleanUp::SpacesRemoved) {
        texts.value.remove(QLatin1Char(' '));
    } else {
        // A text ending in a point gets a zero, so "25." becomes "25.0".
        for (QString* text : {&texts.mnemonicAndValue, &texts.value})
            if (text->endsWith(QLatin1Char('.')))
                text->append(QLatin1Char('0'));
    }
    const QString named = withLocaleDecimal(texts.mnemonicAndValue);
    const QString value = withLocaleDecimal(texts.value);
    // A reply naming neither query gives row 0: it still shows in the labels and the log but is
    // not stored.
    const int row = named.contains(QStringLiteral("SL")) ? 1 : named.contains(QStringLiteral("PV")) ? 2 : 0;
    if (row > 0)
        setCurrentRow(row);
    Label197->setCaption(value);
    Label199->setCaption(named);
    Label200->setCaption(QString());
    double number = 0;
    if (row > 0 && parseNumber(value, number))
        storeReading(row, value);
    replyLine_ = named;
}

void BisynchModbusWindow::parseModbusReply(int step, const QByteArray& reply)
{
    logBeyondLimit(byteList(reply));
    if (writeAnswerAwaited_) {
        // Whatever it says, the read that the write stood in for follows.
        writeAnswerAwaited_ = false;
        after_ = After::SameStep;
        return;
    }
    // The reply is judged against the request it should answer, so lastRequest() must still be the
    // read sent for this step.
    const ModbusRtu::Reply checked = ModbusRtu::checkReply(reply, lastRequest());
    if (checked.verdict != ModbusRtu::Reply::Verdict::Accepted) {
        // A refused answer gives no reading; a frame that answers something else is
        // passed over while the answer is still to come.
        after_ = checked.verdict == ModbusRtu::Reply::Verdict::NotTheAnswer ? After::Wait : After::NextStep;
        return;
    }
    // A register counts tenths and is signed, so 253 gives 25.3.
    const double value = profile_.modbusValue == BisynchModbusProfile::ModbusValue::Float
                             ? double(ModbusRtu::floatFromBytes(checked.data))
                             : ModbusRtu::signedRegister(checked.data) / 10.0;
    logBeyondLimit(formatNumber(QStringLiteral("0.00"), value));
    storeReading(step + 1, formatNumber(profile_.rowFormats[step == 0 ? 0 : 1], value), QStringLiteral("C"));
    // Both rows share this count, so a trend point comes after about five readings of each.
    if (++modbusReadings_ >= 10) {
        modbusReadings_ = 0;
        addTrendPoint();
    }
    after_ = After::NextStep;
}

void BisynchModbusWindow::continueAfterReply()
{
    // A setpoint handled meanwhile (from the hand-over) has sent its own poll.
    if (pollsSent_ != pollsAtReply_)
        return;
    if (protocol_ != Protocol::ModbusRtu) {
        // During a setpoint write the next poll comes from resumePolling instead; one sent here
        // could mix its reply with the write's answer.
        if (!sendInProgress_)
            SendNextPollCommand();
        return;
    }
    switch (after_) {
    case After::Wait:
        // No poll is sent because the read is still outstanding.
        return;
    case After::NextStep:
        advanceStep();
        SendNextPollCommand();
        return;
    case After::SameStep:
        // The step has not moved, so the read that gave way to the write goes out now, unless
        // another setpoint is pending.
        SendNextPollCommand();
        return;
    }
}

void BisynchModbusWindow::logCommand(const QByteArray& command)
{
    if (protocol_ == Protocol::ModbusRtu && profile_.logsRequests)
        logBeyondLimit(QStringLiteral("Send: ") + byteList(command));
}

void BisynchModbusWindow::logReply(const QString& reply)
{
    Q_UNUSED(reply);
    // Uses the line parseEiReply prepared, so parsing must come first. Modbus replies were already
    // logged as bytes by parseModbusReply.
    if (protocol_ != Protocol::ModbusRtu)
        trafficLog().addStamped(replyLine_);
}

bool BisynchModbusWindow::byteRead(char byte)
{
    Q_UNUSED(byte);
    if (protocol_ != Protocol::ModbusRtu)
        Label198->setCaption(QString::fromLatin1(receiveBuffer().contents()));
    return true;
}

void BisynchModbusWindow::replyTimedOut()
{
    if (protocol_ != Protocol::ModbusRtu || profile_.watchdog) {
        InstrumentWindow::replyTimedOut();
        return;
    }
    // Gives the rest of a slow answer time to arrive, so that the purge removes it before the
    // restart.
    sleepMs(250);
    if (connection().isOpen())
        connection().purge(true, true);
    // Goes through restartUnattended so that prepareStart can tell this from a user's start and
    // keeps the pending write.
    restartUnattended([this] { Button9Click(); });
    logBeyondLimit(QStringLiteral("Interface re-started at: ") + timeText(Clock::now()));
}

void BisynchModbusWindow::restartAfterSilence()
{
    if (protocol_ == Protocol::EiBisynch && !profile_.watchdog) {
        // The poll that went unanswered is asked again.
        askSetpointNext_ = lastPollAskedSetpoint_;
        // After an unanswered "SL" the restored flag makes pollCommand build "SL" once more
        // instead of moving on to "PV".
        SendNextPollCommand();
        return;
    }
    Button9Click();
}

void BisynchModbusWindow::lateReplyDropped(const QByteArray& bytes)
{
    logBeyondLimit(byteList(bytes));
}

void BisynchModbusWindow::logBeyondLimit(const QString& line)
{
    trafficLog().addBeyondLimit(line);
}

// ---------------------------------------------------------------- setpoints

std::optional<double> BisynchModbusWindow::setpointToWrite(const QString& text) const
{
    double x = 0;
    if (!parseNumber(text, x))
        return std::nullopt;
    const double y = corrections_ ? corrections_->coefficients().corrected(x) : x;
    // A correction can turn a valid number into an infinite or undefined one, which is then
    // refused like a text that is no number.
    return std::isfinite(y) ? std::optional<double>(y) : std::nullopt;
}

std::optional<QByteArray> BisynchModbusWindow::modbusWrite(double value) const
{
    const quint16 address = modbusRegisters().setpointWrite;
    if (profile_.modbusValue == BisynchModbusProfile::ModbusValue::Float) {
        const float single = float(value);
        // Checked again after narrowing: 1e39 is finite as a double but not as a float.
        if (!std::isfinite(single))
            return std::nullopt;
        return ModbusRtu::writeRegisters(slave, address, ModbusRtu::floatBytes(single));
    }
    // A value the register can't hold is refused rather than cut to its low 16 bits.
    const double tenths = std::nearbyint(value * 10);
    // The test follows the rounding: 3276.7 gives 32767 and is accepted, 3276.8 gives 32768 and is
    // refused.
    if (tenths < -32768 || tenths > 32767)
        return std::nullopt;
    // The signed step keeps negative values in two's complement: -5.0 gives -50, sent as 0xFFCE.
    return ModbusRtu::writeSingleRegister(slave, address, quint16(qint16(tenths)));
}

// Modbus only marks the write for pollCommand to pick up. EI-Bisynch takes over the line at once,
// and this call lasts through its three-second pause.
void BisynchModbusWindow::Button8Click(QObject* sender)
{
    Q_UNUSED(sender);
    if (protocol_ == Protocol::ModbusRtu)
        writePending_ = true;
    else
        writeEiSetpoint();
}

void BisynchModbusWindow::writeEiSetpoint()
{
    // The write under way reads the edit after its pause, so a later text still goes out.
    if (waiting_ || sendInProgress_)
        return;
    // Stays set until resumePolling, after Timer1 has read the answer, while waiting_ covers just
    // the pause and also blocks a new start.
    sendInProgress_ = true;
    BlockTimer->setEnabled(false);
    waiting_ = true;
    if (!waitProcessingMessages(3000))
        return;
    waiting_ = false;
    // Whatever came in during the pause would otherwise be read by Timer1 as the answer to the
    // write.
    if (connection().isOpen())
        connection().purge(true, false);
    const QString text = Edit1->text();
    const std::optional<double> value = setpointToWrite(text);
    if (!value) {
        // Polling resumes before the refusal is reported, so the cycle doesn't stand still over
        // it.
        resumePolling();
        refuseSetpoint(text);
        return;
    }
    // The interface may have been stopped during the pause; then nothing is written and no poll
    // follows.
    if (!running()) {
        sendInProgress_ = false;
        return;
    }
    writeCommand(EiBisynch::write("SL", setpointValueText(*value, profile_.setpointDigits).toLatin1()));
    trafficLog().add(profile_.writeLineShowsSetpoint ? QStringLiteral("Sending setpoint ") + text
                                                     : QStringLiteral("Sending setpoint"));
    Timer1->setEnabled(true);
}

void BisynchModbusWindow::Timer1Timer()
{
    Timer1->setEnabled(false);
    const int waiting = std::max(connection().bytesWaiting(), 0);
    const QByteArray answer = connection().read(std::min(waiting, 200));
    if (waiting > 200)
        connection().purge(true, false);
    // The first byte alone decides between acknowledged and refused.
    if (answer.isEmpty())
        trafficLog().add(QStringLiteral("No reply from unit"));
    else if (answer.at(0) == EiBisynch::Ack)
        trafficLog().add(QStringLiteral("<ACK>"));
    else if (answer.at(0) == EiBisynch::Nak)
        trafficLog().add(QStringLiteral("<NAK>"));
    else if (profile_.logsOtherWriteAnswers)
        trafficLog().add(QStringLiteral("SP Response ") + QString::fromLatin1(beforeFirstNul(answer)));
    // Polling resumes whatever the answer was; a refused or unanswered write is logged and not
    // repeated.
    resumePolling();
}

void BisynchModbusWindow::resumePolling()
{
    sendInProgress_ = false;
    // Emptied before the poll so that earlier bytes can't be joined to the front of its reply.
    receiveBuffer().clear();
    SendNextPollCommand();
}
