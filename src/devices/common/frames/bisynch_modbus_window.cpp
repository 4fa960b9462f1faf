#include "devices/common/frames/bisynch_modbus_window.h"

#include "devices/common/codecs/byte_values.h"
#include "devices/common/engine/command_chain.h"
#include "devices/common/codecs/ei_bisynch.h"
#include "devices/common/codecs/modbus_rtu.h"
#include "devices/common/codecs/reply_values.h"
#include "forms/edit.h"
#include "forms/label.h"
#include "forms/timer.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "platform/waits.h"

#include <cmath>

namespace {

constexpr quint8 slave = 1;
constexpr int watchdogMs = 10000;

}

BisynchModbusWindow::BisynchModbusWindow(const QString& className, const QString& title,
                                         const BisynchModbusProfile& profile)
    : SetpointSourceWindow(className, title, startDeviceNames()),
      Timer1(addOwnTimer(QStringLiteral("Timer1"), 100, {})), profile_(profile),
      eiWrite_(session(), trafficLog(), Timer1,
               {.digits = profile.setpointDigits, .logLineShowsText = profile.writeLineShowsSetpoint,
                .logsOtherAnswers = profile.logsOtherWriteAnswers},
               [this] { return Edit1->text(); }, [this](const QString& text) { return setpointToWrite(text); }),
      start_(session(), trafficLog(), eiWrite_,
             {.use = [this](Protocol protocol) { useProtocol(protocol); },
              .startEiBisynch = [this] { Button1Click(); },
              .startModbus = [this] { Button6Click(); },
              .openFailed = [this] { reportOpenFailure(); }})
{
    Button1 = hiddenButton(QStringLiteral("Button1"), [this] { Button1Click(); });
    Button6 = hiddenButton(QStringLiteral("Button6"), [this] { Button6Click(); });
    BlockTimer->setInterval(2000);
    ModbusTimer = addOwnTimer(QStringLiteral("ModbusTimer"), profile.modbusTimerMs, [this] { ModbusTimerTimer(); });
    ownTimers_ << BlockTimer;
    // BlockTimer names whichever timer reads the instrument once the protocol is known.
    eiTimer_ = BlockTimer;
    if (profile.controlsOnBarDoubleClick)
        showControlsOnBarDoubleClick();
    setStepCount(2);
    start_.setProtocol(profile.protocolAtCreation);
}

void BisynchModbusWindow::useProtocol(Protocol protocol)
{
    const bool modbus = protocol == Protocol::ModbusRtu;
    speakEiBisynchOrModbus(modbus, eiTimer_, ModbusTimer);
    // Silence shows in the rows; a Modbus cycle that restarts at every quiet tick keeps them.
    if (profile_.watchdog)
        watchdogPolicy_ = {.ms = watchdogMs, .action = TimeoutAction::Own, .countdownLines = true,
                           .purgeOnTimeout = true, .silenceMarksRowsMissing = true};
    else if (modbus)
        watchdogPolicy_ = {.ms = watchdogMs, .action = TimeoutAction::Own, .restartOnEmptyTick = true};
    else
        watchdogPolicy_ = {.ms = watchdogMs, .action = TimeoutAction::Own, .silenceMarksRowsMissing = true};
    // A Modbus read reply does not say what was read: its answers may come later still.
    matching_ = {};
    if (modbus)
        matching_.lateAnswerMs = ModbusRtu::lateAnswerLimitMs;
    cycle_.timerStopsAtTick = modbus && !profile_.watchdog;
}

ModbusRegisters BisynchModbusWindow::modbusRegisters() const
{
    return profile_.registers;
}

// ---------------------------------------------------------------- starts and detection

void BisynchModbusWindow::startClicked()
{
    start_.start();
}

void BisynchModbusWindow::Button1Click()
{
    Button30Click();
    setTitle(QStringLiteral(" - Interface"));
    askSetpointNext_ = false;
}

void BisynchModbusWindow::prepareStart()
{
    SetpointSourceWindow::prepareStart();
    // Start Device lowers a pending write. The window's own restarts keep it, and write
    // again one the instrument never answered, so silence does not lose a setpoint.
    writePending_ = restartIsUnattended() && (writePending_ || writeAnswerAwaited_);
    writeAnswerAwaited_ = false;
}

void BisynchModbusWindow::startCycle()
{
    if (protocol() == Protocol::ModbusRtu && !profile_.framesBeforeCycle.isEmpty()) {
        CommandChain frames;
        for (const QByteArray& frame : profile_.framesBeforeCycle)
            frames.write(frame).wait(100);
        // Their answers are no reading.
        frames.purgeInput().run(session());
    }
    SetpointSourceWindow::startCycle();
}

void BisynchModbusWindow::reportOpenFailure()
{
    SetpointSourceWindow::reportOpenFailure();
    // The Modbus cycle goes on restarting until the port opens.
    if (protocol() == Protocol::ModbusRtu && pollTimer) {
        watchdog().stamp();
        pollTimer->setEnabled(true);
    }
}

// ---------------------------------------------------------------- the cycle

void BisynchModbusWindow::pollTick()
{
    // An EI-Bisynch write owns the line until its answer has been read.
    if (start_.detecting() || eiWrite_.busy())
        return;
    SetpointSourceWindow::pollTick();
}

QByteArray BisynchModbusWindow::pollCommand(int step)
{
    ++pollsSent_;
    if (protocol() != Protocol::ModbusRtu) {
        lastPollAskedSetpoint_ = askSetpointNext_;
        askSetpointNext_ = !askSetpointNext_;
        return EiBisynch::poll(lastPollAskedSetpoint_ ? "SL" : "PV");
    }
    if (writePending_) {
        writePending_ = false;
        const QString text = Edit1->text();
        const std::optional<double> value = setpointToWrite(text);
        if (const std::optional<QByteArray> write = value ? modbusWrite(*value) : std::nullopt) {
            writeAnswerAwaited_ = true;
            return *write;
        }
        // Shown once this step's read is out; the cycle goes on.
        refuseSetpoint(text);
    }
    const ModbusRegisters registers = modbusRegisters();
    const quint16 address = step == 0 ? registers.setpoint : registers.processValue;
    return ModbusRtu::readRegisters(slave, readFunction(), address,
                                    profile_.modbusValue == BisynchModbusProfile::ModbusValue::Float ? 2 : 1);
}

quint8 BisynchModbusWindow::readFunction() const
{
    return profile_.modbusValue == BisynchModbusProfile::ModbusValue::Float ? ModbusRtu::ReadInputRegisters
                                                                             : ModbusRtu::ReadHoldingRegisters;
}

QString BisynchModbusWindow::replyText(const QByteArray& bytes) const
{
    return QString::fromLatin1(bytes);
}

void BisynchModbusWindow::parseReply(int step, const QString& reply)
{
    pollsAtReply_ = pollsSent_;
    if (protocol() == Protocol::ModbusRtu)
        parseModbusReply(step, reply.toLatin1());
    else
        parseEiReply(reply.toLatin1());
}

bool BisynchModbusWindow::replyFitsStep(int step, const QString& reply) const
{
    Q_UNUSED(step);
    const QByteArray frame = reply.toLatin1();
    // One byte changed on the line would pass for another reading: a frame that fails its
    // check answers nothing, and the poll is still awaited.
    if (protocol() != Protocol::ModbusRtu)
        return EiBisynch::bccMatches(frame);
    // Whatever a write's answer says, the read it stood in for follows. Else only a read's
    // answer is a reading: the late answer to a write sent before the cycle is none.
    if (writeAnswerAwaited_)
        return true;
    const QByteArray request = lastRequest();
    return request.size() > 1 && quint8(request.at(1)) == readFunction() && ModbusRtu::answersRequest(frame, request);
}

void BisynchModbusWindow::parseEiReply(const QByteArray& frame)
{
    EiBisynch::ReplyTexts texts = EiBisynch::replyTexts(frame);
    if (profile_.cleanUp == BisynchModbusProfile::ValueCleanUp::SpacesRemoved) {
        texts.value.remove(QLatin1Char(' '));
    } else {
        for (QString* text : {&texts.mnemonicAndValue, &texts.value})
            if (text->endsWith(QLatin1Char('.')))
                text->append(QLatin1Char('0'));
    }
    const QString named = withLocaleDecimal(texts.mnemonicAndValue);
    const QString value = withLocaleDecimal(texts.value);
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
    logBeyondLimit(byteValuesText(reply));
    if (writeAnswerAwaited_) {
        // Whatever it says, the read that the write stood in for follows.
        writeAnswerAwaited_ = false;
        after_ = After::SameStep;
        return;
    }
    const ModbusRtu::Reply checked = ModbusRtu::checkReply(reply, lastRequest());
    if (checked.verdict != ModbusRtu::Reply::Verdict::Accepted) {
        // The instrument's exception: no reading there.
        after_ = After::NextStep;
        return;
    }
    const double value = profile_.modbusValue == BisynchModbusProfile::ModbusValue::Float
                             ? double(ModbusRtu::floatFromBytes(checked.data))
                             : ModbusRtu::signedRegister(checked.data) / 10.0;
    logBeyondLimit(formatNumber(QStringLiteral("0.00"), value));
    storeReading(step + 1, formatNumber(profile_.rowFormats[step == 0 ? 0 : 1], value), QStringLiteral("C"));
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
    if (protocol() != Protocol::ModbusRtu) {
        if (!eiWrite_.busy())
            SendNextPollCommand();
        return;
    }
    switch (after_) {
    case After::NextStep:
        advanceStep();
        SendNextPollCommand();
        return;
    case After::SameStep:
        SendNextPollCommand();
        return;
    }
}

void BisynchModbusWindow::logCommand(const QByteArray& command)
{
    if (protocol() == Protocol::ModbusRtu && profile_.logsRequests)
        logBeyondLimit(QStringLiteral("Send: ") + byteValuesText(command));
}

void BisynchModbusWindow::logReply(const QString& reply)
{
    const QByteArray frame = reply.toLatin1();
    if (protocol() == Protocol::ModbusRtu) {
        // An answer is logged as it is read; a frame that answered nothing (its request
        // still awaited) only here.
        if (awaitingReply())
            logBeyondLimit(byteValuesText(frame));
        return;
    }
    if (!EiBisynch::bccMatches(frame))
        replyLine_ = QStringLiteral("Check byte wrong, not stored: ") + EiBisynch::replyTexts(frame).mnemonicAndValue;
    trafficLog().addStamped(replyLine_);
}

bool BisynchModbusWindow::byteRead(char byte)
{
    Q_UNUSED(byte);
    if (protocol() != Protocol::ModbusRtu)
        Label198->setCaption(QString::fromLatin1(receiveBuffer().contents()));
    return true;
}

void BisynchModbusWindow::replyTimedOut()
{
    if (protocol() != Protocol::ModbusRtu || profile_.watchdog) {
        SetpointSourceWindow::replyTimedOut();
        return;
    }
    sleepMs(250);
    // What came meanwhile is read through the session: an answer still owed takes its own,
    // so none of it is cut and its tail never read as another's; the rest is dropped.
    session().dropUnasked();
    restartUnattended([this] { startClicked(); });
    logBeyondLimit(QStringLiteral("Interface re-started at: ") + timeText(Clock::now()));
}

void BisynchModbusWindow::restartAfterSilence()
{
    if (protocol() == Protocol::EiBisynch && !profile_.watchdog) {
        // The poll that went unanswered is asked again.
        askSetpointNext_ = lastPollAskedSetpoint_;
        SendNextPollCommand();
        return;
    }
    startClicked();
}

void BisynchModbusWindow::replyHandled(const QString& reply)
{
    if (eiWrite_.answerAwaited())
        return;
    SetpointSourceWindow::replyHandled(reply);
}

void BisynchModbusWindow::lateReplyDropped(const QByteArray& bytes)
{
    logBeyondLimit(byteValuesText(bytes));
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
    const double y = corrected(x);
    return std::isfinite(y) ? std::optional<double>(y) : std::nullopt;
}

bool BisynchModbusWindow::setpointCarried(const QString& text) const
{
    const std::optional<double> value = setpointToWrite(text);
    if (!value)
        return false;
    return protocol() != Protocol::ModbusRtu || modbusWrite(*value).has_value();
}

std::optional<SetpointRange> BisynchModbusWindow::carriedSetpoints() const
{
    // A register of tenths limits the Modbus write; the other forms carry any value the
    // correction leaves finite.
    if (protocol() == Protocol::ModbusRtu
        && profile_.modbusValue == BisynchModbusProfile::ModbusValue::TenthsRegister)
        return SetpointRange{-3276.8, 3276.7, 1};
    return std::nullopt;
}

std::optional<QString> BisynchModbusWindow::setpointRefusal(const QString& text) const
{
    std::optional<QString> refusal = SetpointSourceWindow::setpointRefusal(text);
    double typed = 0;
    if (refusal && parseNumber(text, typed))
        *refusal += correctionNote(typed, setpointToWrite(text));
    return refusal;
}

std::optional<QByteArray> BisynchModbusWindow::modbusWrite(double value) const
{
    const quint16 address = modbusRegisters().setpointWrite;
    if (profile_.modbusValue == BisynchModbusProfile::ModbusValue::Float) {
        const float single = float(value);
        if (!std::isfinite(single))
            return std::nullopt;
        return ModbusRtu::writeRegisters(slave, address, ModbusRtu::floatBytes(single));
    }
    // A value the register can't hold is refused rather than cut to its low 16 bits.
    const double tenths = std::nearbyint(value * 10);
    if (tenths < -32768 || tenths > 32767)
        return std::nullopt;
    return ModbusRtu::writeSingleRegister(slave, address, quint16(qint16(tenths)));
}

void BisynchModbusWindow::Button8Click(QObject* sender)
{
    Q_UNUSED(sender);
    if (protocol() == Protocol::ModbusRtu)
        writePending_ = true;
    else
        eiWrite_.send();
}
