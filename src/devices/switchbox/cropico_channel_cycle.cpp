#include "devices/switchbox/cropico_channel_cycle.h"

#include "devices/common/engine/command_chain.h"
#include "devices/common/codecs/reply_values.h"
#include "devices/common/widgets/traffic_log.h"
#include "devices/common/codecs/channel_reading_text.h"
#include "devices/switchbox/vexa7_protocol.h"
#include "forms/timer.h"
#include "platform/number_text.h"
#include "services/frame_state.h"

#include <algorithm>
#include <utility>

using namespace ChannelReadingText;
using namespace Vexa7Protocol;

namespace {

constexpr int remoteSettleMs = 500;
constexpr int selectSettleMs = 500;
constexpr int configurationSettleMs = 1000;
constexpr int unitsSettleAfterSilenceMs = 500;

}

CropicoChannelCycle::CropicoChannelCycle(PollSession& session, TrafficLog& log, Timer* measurementTimer,
                                         Window& window)
    : session_(session), log_(log), measurementTimer_(measurementTimer), window_(window)
{
    measurementTimer_->onTimer = [this] { measurementDue(); };
}

CropicoChannelCycle::~CropicoChannelCycle()
{
    // The window's timer outlives the cycle while the window is taken down.
    measurementTimer_->setEnabled(false);
    measurementTimer_->onTimer = {};
}

void CropicoChannelCycle::begin()
{
    const int count = int(window_.cycleChannels().size());
    channel_ = firstLogged(count, [this](int i) { return window_.channelOn(i); });
    CommandChain remote;
    remote.send(remoteCommand).wait(remoteSettleMs);
    request(remote, identifyCommand, &CropicoChannelCycle::identified).run(session_);
}

bool CropicoChannelCycle::idle() const
{
    return AppClosing || window_.cycleChannels().isEmpty();
}

CommandChain& CropicoChannelCycle::request(CommandChain& chain, const QString& text, Handler handler)
{
    return chain.request(text, [this, handler](const QString& reply) { (this->*handler)(reply); })
        .call([this] { session_.enablePollTimer(true); });
}

int CropicoChannelCycle::nextChannelOn() const
{
    const int count = int(window_.cycleChannels().size());
    return nextLogged(channel_, count, [this](int i) { return window_.channelOn(i); });
}

bool CropicoChannelCycle::isAcknowledgement(const QString& reply)
{
    return reply.trimmed() == QLatin1String("OK");
}

bool CropicoChannelCycle::answers(const QByteArray& request, const QString& reply) const
{
    // The framing drops spaces, so an echo comes back without them.
    QString asked = QString::fromLatin1(request);
    asked.remove(QLatin1Char(' ')).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    if (reply == asked)
        return false;
    if (!request.startsWith(measurePrefix.toLatin1()) && !request.startsWith("FETCH:"))
        return true;
    // The name may follow a stray byte the line put in front of it; the reading is still the
    // channel's, as its parse finds it (the name anywhere, the value after the comma).
    const qsizetype comma = reply.indexOf(QLatin1Char(','));
    if (comma < 0)
        return false;
    const QStringView named = QStringView(reply).left(comma);
    const QStringList& channels = window_.cycleChannels();
    return std::any_of(channels.begin(), channels.end(), [&](const QString& name) { return named.endsWith(name); });
}

QString CropicoChannelCycle::measureRequest() const
{
    return measurePrefix + window_.cycleChannels().value(channel_) + QLatin1Char('\n');
}

// ---------------------------------------------------------------- the channel step

void CropicoChannelCycle::channelStep()
{
    if (window_.cycleChannels().isEmpty())
        return;
    channel_ = nextChannelOn();
    const int channel = channel_;
    // The configuration is a command the instrument acknowledges ("OK"), as the selection
    // and the units are, not a question: its acknowledgement is read before the measurement
    // request goes out or stays owed, known by its form, however late it comes (after the
    // units command, after the measurement request). Awaited as an answer, it would lose its
    // place to the measurement request and then be filed as the measurement.
    CommandChain settle;
    settle.send(selectInputCommand(window_.cycleChannels().at(channel)))
        .pump(selectSettleMs)
        .send(window_.channelConfiguration(channel) + QLatin1Char('\n'))
        .pump(configurationSettleMs)
        .call([this, channel] { channelSettled(channel); })
        .run(session_);
}

void CropicoChannelCycle::channelSettled(int channel)
{
    // Units chosen while the channel settled apply already.
    const int units = window_.channelUnits(channel);
    asked_.ask(channel, units);
    CommandChain measurement;
    if (const QString command = unitsCommand(units); !command.isEmpty())
        measurement.send(command);
    measurement.call([this] { measurementTimer_->setEnabled(true); }).run(session_);
}

void CropicoChannelCycle::measurementDue()
{
    measurementTimer_->setEnabled(false);
    if (idle())
        return;
    CommandChain measurement;
    request(measurement, measureRequest(), &CropicoChannelCycle::measured).run(session_);
}

void CropicoChannelCycle::askAgainAfterSilence()
{
    if (idle())
        return;
    channel_ = nextChannelOn();
    const int asked = window_.channelUnits(channel_);
    asked_.ask(channel_, asked);
    CommandChain units;
    units.send(unitsCommand(asked, true)).wait(unitsSettleAfterSilenceMs);
    request(units, measureRequest(), &CropicoChannelCycle::measured).run(session_);
}

// ---------------------------------------------------------------- the answers

bool CropicoChannelCycle::readOn()
{
    return !std::exchange(replyEndsTick_, false);
}

void CropicoChannelCycle::read(const QString& reply)
{
    session_.enablePollTimer(false);
    replyEndsTick_ = true;
    window_.replyRead(reply);
}

void CropicoChannelCycle::unasked(const QString& reply)
{
    read(reply);
    log_.add(reply);
}

void CropicoChannelCycle::identified(const QString& reply)
{
    read(reply);
    window_.instrumentIdentified(reply);
    moveOn(reply);
}

void CropicoChannelCycle::measured(const QString& reply)
{
    file(reply, false);
}

void CropicoChannelCycle::probeOutputRead(const QString& reply)
{
    file(reply, true);
}

void CropicoChannelCycle::file(const QString& reply, bool probeOutput)
{
    read(reply);
    channel_ = channelNamedIn(window_.cycleChannels(), reply, channel_);
    const QString text = valueField(reply);
    const int units = asked_.of(channel_, window_.channelUnits(channel_));
    // A probe-output channel's measurement only precedes its probe-output request.
    const bool isReading = probeOutput || units != ChannelReadingText::probeOutput;
    const PollSession::Guard guard = session_.guard();
    window_.channelMeasured({.channel = channel_, .text = text, .value = storedValue(text), .isReading = isReading,
                             .probeOutput = probeOutput, .units = units});
    if (!guard.valid())
        return;
    if (!probeOutput) {
        moveOn(reply);
        return;
    }
    log_.add(reply);
    replyEndsTick_ = false;
    channelStep();
}

void CropicoChannelCycle::moveOn(const QString& reply)
{
    log_.add(reply);
    if (window_.channelUnits(channel_) == ChannelReadingText::probeOutput) {
        asked_.ask(channel_, ChannelReadingText::probeOutput);
        CommandChain probe;
        request(probe, probeOutputRequest(!window_.channelIsThermocouple(channel_)), &CropicoChannelCycle::probeOutputRead)
            .run(session_);
        return;
    }
    replyEndsTick_ = false;
    channelStep();
}
