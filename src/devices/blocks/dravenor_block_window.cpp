#include "devices/blocks/dravenor_block_window.h"

#include "devices/common/codecs/byte_values.h"
#include "devices/common/codecs/ei_bisynch.h"
#include "devices/common/transports/link_feed.h"
#include "devices/common/codecs/modbus_rtu.h"
#include "devices/common/codecs/reply_values.h"
#include "forms/forms.h"
#include "platform/number_text.h"
#include "platform/waits.h"
#include "services/frame_state.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int watchdogMs = 10000;
constexpr int pauseAfterSetpointReadingMs = 100;
constexpr int trendEveryModbusReadings = 10;
constexpr quint8 controllerUnit = 1;
constexpr quint8 indicatorUnit = 2;
constexpr quint16 processValueFloat = 0x8002;
constexpr quint16 setpointFloat = 0x8004;

// The poll steps: 0 the controller's setpoint, 1 its process value, 2 (S model) the
// indicator's process value; grid row = step + 1.
struct Step {
    const char* address;
    const char* mnemonic;
    quint8 unit;
    quint16 floatRegister;
};
constexpr Step steps[] = {
    {"0011", "SL", controllerUnit, setpointFloat},
    {"0011", "PV", controllerUnit, processValueFloat},
    {"0022", "PV", indicatorUnit, processValueFloat},
};

}

DravenorBlockWindow::DravenorBlockWindow(const DravenorBlockProfile& profile)
    : SetpointSourceWindow(profile.className, profile.creationTitle, startDeviceNames()),
      Timer1(addOwnTimer(QStringLiteral("Timer1"), 100, {})), profile_(profile),
      eiWrite_(session(), trafficLog(), Timer1,
               {.digits = profile.setpointDigits, .logLineShowsText = false, .logsOtherAnswers = false},
               [this] { return Edit1->text(); },
               [](const QString& text) {
                   double value = 0;
                   return parseNumber(text, value) && std::isfinite(value) ? std::optional<double>(value)
                                                                           : std::nullopt;
               }),
      start_(session(), trafficLog(), eiWrite_,
             {.use = [this](Protocol protocol) { useProtocol(protocol); },
              .startEiBisynch = [this] { Button1Click(); },
              .startModbus = [this] { Button6Click(); },
              .openFailed = [this] { reportOpenFailure(); }})
{
    modelTitle_ = profile.modelTitle;
    Button1 = hiddenButton(QStringLiteral("Button1"), [this] { Button1Click(); });
    Button6 = hiddenButton(QStringLiteral("Button6"), [this] { Button6Click(); });
    BlockTimer->setInterval(2000);
    ModbusTimer = addOwnTimer(QStringLiteral("ModbusTimer"), 500, [this] { ModbusTimerTimer(); });
    ownTimers_ << BlockTimer;
    // BlockTimer names whichever timer reads the instrument once the protocol is known.
    eiTimer_ = BlockTimer;
    if (profile.repeatsModbusSetpoint) {
        Timer2 = addOwnTimer(QStringLiteral("Timer2"), 2000, [this] { Timer2Timer(); });
        Label4 = placed<Label>(Panel5, QStringLiteral("Label4"), QStringLiteral("NONE"), {130, 34, 60, 13});
    }
    if (profile.feedsLink)
        IAmTheServer = LinkFeed::buildServerBox(Panel5, {8, 32, 110, 17});
    Button10 = placed<Button>(Panel3, QStringLiteral("Button10"), QStringLiteral("Cal"), {423, 42, barButtonWidth, 25});
    // Offered with the link only; without it, as in this edition, never shown.
    if (!LinkEnabled)
        keepHidden(Button10);
    Button10->onClick = [this] { Button10Click(); };
    calibration_ = std::make_unique<DravenorCalibrationPage>(Notebook1->page(frameNames().controlsPage),
                                                             profile.calibrationModel);

    readingRows_ = profile.indicator ? 3 : 2;
    setStepCount(readingRows_);
    // Readings are handed over as they are stored; a reply that stores none is not.
    handOverEveryReply_ = false;
    watchdogPolicy_ = {.ms = watchdogMs, .action = TimeoutAction::Own, .countdownLines = true,
                       .purgeOnTimeout = true, .silenceMarksRowsMissing = true};
    setpointPolicy_ = {.kind = SetpointPolicy::Kind::InPlaceOfRead};
    // Every start begins where the model begins (prepareStart).
    cycle_.startKeepsStep = true;
    start_.setProtocol(Protocol::Unknown);
}

DravenorBlockWindow::~DravenorBlockWindow() = default;

void DravenorBlockWindow::useProtocol(Protocol protocol)
{
    const bool modbus = protocol == Protocol::ModbusRtu;
    speakEiBisynchOrModbus(modbus, eiTimer_, ModbusTimer);
    // A Modbus read's answer does not say what was read: an answer given up on is owed as
    // long as it may still come, so it is never taken for the answer to the request after
    // it. A block that has begun to answer late, before it has shown how late, may take three
    // of its waits and a good part of a fourth, and the restart after its silence asks the
    // setpoint first: owed only as long as any Modbus RTU instrument's, or one wait more, the
    // process value's late answer would be filed in the setpoint row. Later still, the
    // question is asked again before any other, so its answer is filed in its own row
    // whenever it comes.
    matching_ = {};
    if (modbus) {
        matching_.lateAnswerMs = std::max(ModbusRtu::lateAnswerLimitMs, 3 * watchdogMs);
        matching_.answersNameNoQuestion = true;
    }
}

// ---------------------------------------------------------------- starts

void DravenorBlockWindow::startClicked()
{
    start_.start();
}

void DravenorBlockWindow::Button1Click()
{
    Button30Click();
    setTitle(QStringLiteral(" - Interface"));
}

void DravenorBlockWindow::Button6Click()
{
    modbusReadings_ = 0;
    runStart();
}

void DravenorBlockWindow::Button10Click()
{
    Notebook1->setActivePage(frameNames().controlsPage);
    setTitle(QStringLiteral(" - Cal Interface"));
}

void DravenorBlockWindow::prepareStart()
{
    SetpointSourceWindow::prepareStart();
    // The B model's EI-Bisynch polls begin with the process value, every other cycle with
    // the controller's setpoint.
    resetStep(profile_.indicator || modbus() ? 0 : 1);
}

void DravenorBlockWindow::restartAfterSilence()
{
    // A Modbus setpoint the block never answered goes out again after the restart, so
    // silence does not lose it.
    const QByteArray last = lastRequest();
    if (modbus() && last.size() > 1 && quint8(last.at(1)) == ModbusRtu::WriteMultipleRegisters)
        session().setpointRequested();
    startClicked();
}

// ---------------------------------------------------------------- the cycle

void DravenorBlockWindow::pollTick()
{
    // An EI-Bisynch setpoint owns the line until its answer has been read.
    if (start_.detecting() || eiWrite_.busy())
        return;
    SetpointSourceWindow::pollTick();
    // Once the tick has read what came: the next request of the "Controls" page, or the
    // poll after them.
    if (calibration_->underway())
        serveCalibrationRequests();
}

QByteArray DravenorBlockWindow::pollCommand(int step)
{
    const Step& s = steps[step];
    if (modbus())
        return ModbusRtu::readRegisters(s.unit, ModbusRtu::ReadInputRegisters, s.floatRegister, 2);
    // The S model names the row it asks for; the B model names the row its reply fills.
    if (profile_.indicator)
        setCurrentRow(step + 1);
    return EiBisynch::poll(s.mnemonic, s.address);
}

QString DravenorBlockWindow::replyText(const QByteArray& bytes) const
{
    return QString::fromLatin1(bytes);
}

void DravenorBlockWindow::parseReply(int step, const QString& reply)
{
    if (modbus())
        parseModbusReply(step, reply.toLatin1());
    else
        parseEiReply(step, reply.toLatin1());
}

bool DravenorBlockWindow::replyFitsStep(int step, const QString& reply) const
{
    const QByteArray bytes = reply.toLatin1();
    // One byte changed on the line would pass for another reading. The S model files a reply
    // under the row it asked for: one that names another value (the late answer to the poll
    // before) is not this poll's answer.
    if (!modbus())
        return EiBisynch::bccMatches(bytes)
               && (!profile_.indicator
                   || EiBisynch::replyTexts(bytes).mnemonicAndValue.startsWith(QLatin1String(steps[step].mnemonic)));
    // A refusal the block sent (an exception) is its sound answer; a garbled frame, or
    // one that answers something else, is none. Only a read's answer is a reading: a
    // write's answer taken for none of its own is no step's.
    const QByteArray request = lastRequest();
    return request.size() > 1 && quint8(request.at(1)) == ModbusRtu::ReadInputRegisters
           && ModbusRtu::answersRequest(bytes, request);
}

void DravenorBlockWindow::parseEiReply(int step, const QByteArray& frame)
{
    const EiBisynch::ReplyTexts texts = EiBisynch::replyTexts(frame);
    const QString named = withLocaleDecimal(texts.mnemonicAndValue);
    // The B model's polls alternate whatever the reply; the S model asks again for a row
    // that got no number.
    after_ = profile_.indicator ? After::SameStep : After::NextStep;
    const QString value = withLocaleDecimal(texts.value);
    if (!profile_.indicator)
        setCurrentRow(step + 1);
    Label197->setCaption(value);
    Label199->setCaption(named);
    Label200->setCaption(QString());
    replyLine_ = named;
    double number = 0;
    if (!parseNumber(value, number))
        return;
    // The S model files the reply under the row it asked for; the B model by what it names.
    const int row = profile_.indicator ? step + 1
                    : named.contains(QStringLiteral("SL")) ? 1
                    : named.contains(QStringLiteral("PV")) ? 2
                                                           : 0;
    if (row == 0)
        return;
    storeReading(row, value);
    after_ = After::NextStep;
    handOverReadings();
}

void DravenorBlockWindow::parseModbusReply(int step, const QByteArray& reply)
{
    trafficLog().add(byteValuesText(reply));
    const ModbusRtu::Reply checked = ModbusRtu::checkReply(reply, lastRequest());
    after_ = After::NextStep;
    // Only sound replies get here: an exception says the block has no reading there.
    if (checked.verdict != ModbusRtu::Reply::Verdict::Accepted) {
        showMissing(step + 1);
        forwardModbusReading();
        return;
    }
    const double value = double(ModbusRtu::floatFromBytes(checked.data));
    trafficLog().add(formatNumber(QStringLiteral("0.00"), value));
    storeReading(step + 1, formatNumber(QStringLiteral("0.00"), value), QStringLiteral("C"));
    forwardModbusReading();
}

void DravenorBlockWindow::showMissing(int row)
{
    storeReading(row, formatGeneral(missingReading), modbus() ? QStringLiteral("C") : QString());
}

std::optional<int> DravenorBlockWindow::stepAddress(int step) const
{
    if (!profile_.indicator)
        return std::nullopt;
    return steps[step].unit;
}

std::vector<int> DravenorBlockWindow::rowsMissingAfterSilenceOf(int address) const
{
    // The indicator's silence is its row's alone. While the controller is silent the cycle
    // never gets past it to the indicator, so no row holds a fresh reading.
    if (profile_.indicator && address == indicatorUnit)
        return {3};
    return rowsMissingAfterSilence();
}

void DravenorBlockWindow::forwardModbusReading()
{
    if (!handOverReadings())
        return;
    if (profile_.feedsLink)
        LinkFeed::feed(mdiFrame(), IAmTheServer, *StringGrid1, QStringLiteral("TollinBlock"));
    if (++modbusReadings_ >= trendEveryModbusReadings) {
        modbusReadings_ = 0;
        addTrendPoint();
    }
}

void DravenorBlockWindow::continueAfterReply()
{
    // A setpoint written from the hand-over owns the line: its answer timer sends the
    // next poll, so a reading is never filed under the row of a poll sent beside it.
    const After after = after_;
    const bool setpointRead = pollStep() == 0;
    if (after == After::NextStep)
        advanceStep();
    if (eiWrite_.busy())
        return;
    if (modbus() && setpointRead && after == After::NextStep) {
        // The ticked requests take the line until they are done; the next poll follows them.
        if (calibration_->beginRequests(session(), mdiFrame())) {
            serveCalibrationRequests();
            return;
        }
        sleepMs(pauseAfterSetpointReadingMs);
    }
    SendNextPollCommand();
}

void DravenorBlockWindow::serveCalibrationRequests()
{
    switch (calibration_->carryOn(session(), trafficLog(), mdiFrame())) {
    case DravenorCalibrationPage::Progress::Underway:
    // Ended: a new cycle asks its own questions; a line that took no request is the
    // watchdog's to restart.
    case DravenorCalibrationPage::Progress::Ended:
        return;
    case DravenorCalibrationPage::Progress::Done:
        sleepMs(pauseAfterSetpointReadingMs);
        SendNextPollCommand();
        return;
    }
}

bool DravenorBlockWindow::replyFitsRequest(const QByteArray& request, const QString& reply) const
{
    // A request of the "Controls" page is answered only by a frame in its answer's form
    // (a frame that answers another request, the late echo of a write, is none), and a
    // parameter of the table as a poll is, by a sound frame.
    if (const std::optional<bool> answers = calibration_->answers(request, reply.toLatin1()))
        return *answers;
    return SetpointSourceWindow::replyFitsRequest(request, reply);
}

void DravenorBlockWindow::logCommand(const QByteArray& command)
{
    Q_UNUSED(command);
}

void DravenorBlockWindow::logReply(const QString& reply)
{
    // A sound Modbus reply logs its bytes as it is parsed; one that is no reply is logged here.
    if (replyFitsStep(pollStep(), reply)) {
        if (!modbus())
            trafficLog().addStamped(replyLine_);
    } else if (modbus()) {
        trafficLog().add(byteValuesText(reply.toLatin1()));
    } else {
        trafficLog().addStamped(QStringLiteral("Check byte wrong, not stored: ")
                                + withLocaleDecimal(EiBisynch::replyTexts(reply.toLatin1()).mnemonicAndValue));
    }
}

void DravenorBlockWindow::replyHandled(const QString& reply)
{
    // The "Controls" page logs the answers to its requests itself.
    if (eiWrite_.answerAwaited() || calibration_->answers(lastRequest(), reply.toLatin1()))
        return;
    SetpointSourceWindow::replyHandled(reply);
}

void DravenorBlockWindow::lateReplyDropped(const QByteArray& bytes)
{
    trafficLog().add(byteValuesText(bytes));
}

bool DravenorBlockWindow::byteRead(char byte)
{
    Q_UNUSED(byte);
    if (!modbus())
        Label198->setCaption(QString::fromLatin1(receiveBuffer().contents()));
    return true;
}

// ---------------------------------------------------------------- setpoints

void DravenorBlockWindow::Button8Click(QObject* sender)
{
    Q_UNUSED(sender);
    if (!modbus()) {
        eiWrite_.send();
        return;
    }
    if (Label4)
        Label4->setCaption(Edit1->text());
    session().setpointRequested();
    if (Timer2)
        Timer2->setEnabled(true);
}

SetpointCommand DravenorBlockWindow::setpointCommand(const QString& text)
{
    double value = 0;
    if (!parseNumber(text, value))
        return SetpointCommand::refuse();
    const float single = float(value);
    if (!std::isfinite(single))
        return SetpointCommand::refuse();
    return {ModbusRtu::writeRegisters(controllerUnit, setpointFloat, ModbusRtu::floatBytes(single))};
}

bool DravenorBlockWindow::setpointCarried(const QString& text) const
{
    double value = 0;
    return parseNumber(text, value) && std::isfinite(float(value));
}

void DravenorBlockWindow::setpointAnswered(const QString& answer)
{
    // Whatever it says, the read the write stood in for follows.
    trafficLog().add(byteValuesText(answer.toLatin1()));
}

void DravenorBlockWindow::Timer2Timer()
{
    double wanted = 0;
    double shown = 0;
    if (Label4->caption() == QLatin1String("NONE") || !parseNumber(Label4->caption(), wanted)
        || !parseNumber(StringGrid1->cells(1, 1), shown)) {
        Timer2->setEnabled(false);
        return;
    }
    // The row shows the block's setpoint as "0.00": the write is done once it shows the
    // wanted one so, not merely its whole degrees. The block holds the single written, so
    // that is what the row can show (0.615 is held as 0.61500001).
    if (formatNumber(QStringLiteral("0.00"), double(float(wanted))) == StringGrid1->cells(1, 1)) {
        Timer2->setEnabled(false);
        return;
    }
    Button8Click();
}
