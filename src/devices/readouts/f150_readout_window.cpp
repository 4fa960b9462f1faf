/*
 * Runs an endless exchange with a two-input thermometer as command chains whose handlers start the
 * next chain. After remote mode and the identification, moveOn either asks for the probe output of
 * channel_ or calls otherChannel, which sends the unit command and arms Timer2; the timer requests
 * the measurement, and its handler comes back to moveOn. The measurement and probe handlers take
 * channel_ from the reply before they store, so a reading lands on the row of the channel named.
 * unitsAsked_ records the units a channel was asked in, apart from its present setting.
 */
#include "devices/readouts/f150_readout_window.h"

#include "devices/common/engine/command_chain.h"
#include "devices/common/codecs/reply_values.h"
#include "devices/common/codecs/channel_reading_text.h"
#include "devices/readouts/f150_protocol.h"
#include "devices/switchbox/vexa7_protocol.h"
#include "forms/button.h"
#include "forms/label.h"
#include "forms/panel.h"
#include "forms/timer.h"

using namespace ChannelReadingText;
using namespace Vexa7Protocol;

namespace {

constexpr int channelCount = 2;
constexpr int unitsSettleAfterSilenceMs = 500;
constexpr int afterProbeOutputMs = 200;

}

F150ReadoutWindow::F150ReadoutWindow(const Model& model)
    : ChannelListThermometer(QString::fromLatin1(model.className), QString::fromLatin1(model.title)), model_(model)
{
    talkInLines("\n", 2, 15000);
    setLocalCommand(localCommand);
    tipsMode_ = TipsMode::None;
    gridStyle_.flagColumn = 5;
    gridStyle_.flagsKeptAcrossStart = false;
    keepHidden(Button6);
    ChannelLabel->setParent(bar);
    UnitLabel->setParent(bar);
    ChannelLabel->setBounds(300, 4, 20, 16);
    UnitLabel->setBounds(330, 4, 20, 16);
    ChannelLabel->setVisible(model.exchangeLabelsShown);
    UnitLabel->setVisible(model.exchangeLabelsShown);

    Timer2 = addOwnTimer(QStringLiteral("Timer2"), 1000, [this] { Timer2Timer(); });
    Panel* labels = addStatusPanel();
    Label16 = addStatusLabel(labels, QStringLiteral("Label16"), 8, 4);
    Label1 = addStatusLabel(labels, QStringLiteral("Label1"), 224, 4);
    Label3 = addStatusLabel(labels, QStringLiteral("Label3"), 116, 26);
    Label11->setCaption(QStringLiteral("Port Closed"));
    FormCreate();
}

// ---------------------------------------------------------------- the cycle

void F150ReadoutWindow::startCycle()
{
    // Entry i of both lists belongs to grid row i + 1: A0 starts with units 0 on row 1, B0 on
    // probe output on row 2.
    ChannelNames = {QStringLiteral("A0"), QStringLiteral("B0")};
    ChannelUnits = {0, probeOutput};
    logFirstRows(channelCount, channelCount);
    RowLogFlags.resize(10 + 1, false);
    showChannelRows();
    CommandChain start;
    start.send(remoteCommand).wait(model_.identifyAfterMs);
    start.request(identifyCommand, [this](const QString& reply) { identified(reply); }).run(session());
}

QString F150ReadoutWindow::measureRequest() const
{
    return measurePrefix + ChannelNames.value(channel_) + QLatin1Char('\n');
}

void F150ReadoutWindow::Timer2Timer()
{
    // Switched off first, so each arming by otherChannel gives one measurement. A tick after a
    // stop, or before the names exist, asks nothing.
    Timer2->setEnabled(false);
    if (!running() || !channelListBuilt())
        return;
    CommandChain measurement;
    measurement.request(measureRequest(), [this](const QString& reply) { measured(reply); }).run(session());
}

void F150ReadoutWindow::otherChannel()
{
    // Any value but 1 leads to 1, so the channel stays within 0 and 1.
    channel_ = channel_ == 1 ? 0 : 1;
    const int asked = unitsOf(channel_);
    unitsAsked_.ask(channel_, asked);
    CommandChain units;
    // Units that have no command send nothing, yet the chain still arms the timer, so the
    // measurement follows either way.
    if (const QString command = unitsCommand(asked); !command.isEmpty())
        units.send(command);
    units.call([this] { Timer2->setEnabled(true); }).run(session());
}

void F150ReadoutWindow::restartAfterSilence()
{
    // The session has logged the restart and shown the logged rows missing.
    channel_ = channel_ == 1 ? 0 : 1;
    const int asked = unitsOf(channel_);
    unitsAsked_.ask(channel_, asked);
    CommandChain again;
    // The wait inside the chain takes the place of Timer2 here: the measurement is requested 500
    // ms after the unit command.
    again.send(unitsCommand(asked, true)).wait(unitsSettleAfterSilenceMs);
    again.request(measureRequest(), [this](const QString& reply) { measured(reply); }).run(session());
}

// ---------------------------------------------------------------- the answers

void F150ReadoutWindow::replyRead(const QString& reply)
{
    Label1->setCaption(reply);
}

void F150ReadoutWindow::parseReply(int, const QString& reply)
{
    // A line no request awaited: shown and logged, nothing filed.
    replyRead(reply);
    trafficLog().add(reply);
}

bool F150ReadoutWindow::replyFitsRequest(const QByteArray& request, const QString& reply) const
{
    // The reply is compared with the name at channel_, so channel_ must not change between a
    // request and its answer.
    return replyNamesInputAsked(request, ChannelNames.value(channel_), reply);
}

void F150ReadoutWindow::identified(const QString& reply)
{
    replyRead(reply);
    Label16->setCaption(reply);
    moveOn(reply);
}

void F150ReadoutWindow::measured(const QString& reply)
{
    replyRead(reply);
    const QString field = valueField(reply);
    Label3->setCaption(field);
    channel_ = channelNamedIn(ChannelNames, reply, channel_);
    Label2->setCaption(QString::number(channel_));
    // The units recorded with the request count, because the setting may have changed while the
    // answer was on its way.
    const int units = unitsAsked_.of(channel_, unitsOf(channel_));
    // On probe output this value is shown in Label3 but not stored; the reading comes from
    // probeOutputRead.
    if (units != probeOutput) {
        storeReading(channel_ + 1, F150Protocol::measuredValue(field, model_.measureLimit), unitsText(units));
        // Taken before the handover, which can end the window: the return below must come before
        // any further use of a member.
        const PollSession::Guard guard = session().guard();
        if (!handOverReadings() || !guard.valid())
            return;
    }
    moveOn(reply);
}

void F150ReadoutWindow::moveOn(const QString& reply)
{
    trafficLog().add(reply);
    // This goes by the present setting, not by the recorded units. After the identification it
    // looks at the channel left from before, so a channel on probe output is read there without a
    // measurement first.
    if (unitsOf(channel_) == probeOutput) {
        replyEndsTick_ = true;
        unitsAsked_.ask(channel_, probeOutput);
        CommandChain probe;
        probe.request(probeOutputRequest(false), [this](const QString& answer) { probeOutputRead(answer); })
            .run(session());
        return;
    }
    otherChannel();
}

void F150ReadoutWindow::probeOutputRead(const QString& reply)
{
    replyRead(reply);
    channel_ = channelNamedIn(ChannelNames, reply, channel_);
    Label2->setCaption(QString::number(channel_));
    const QString field = valueField(reply);
    Label3->setCaption(withLocaleDecimal(field));
    const QString value = F150Protocol::probeValue(field, model_.probeLimit);
    storeReading(channel_ + 1, value, unitsText(unitsAsked_.of(channel_, unitsOf(channel_))));
    const PollSession::Guard guard = session().guard();
    if (!handOverReadings() || !guard.valid())
        return;
    trafficLog().add(reply);
    // What came after this answer waits for the next tick.
    replyEndsTick_ = true;
    CommandChain pause;
    // The switch to the other channel is a step of the chain, so the unit command goes out 200 ms
    // after the probe output was filed.
    pause.wait(afterProbeOutputMs).call([this] { otherChannel(); }).run(session());
}
