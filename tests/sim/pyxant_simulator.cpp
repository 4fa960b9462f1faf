/*
 * Answers text requests ending in a carriage return with canned replies and channel readings.
 * Tests set these through update(), under the lock that answer() runs under on the harness thread.
 * A channel selection is kept in channel_ and decides what later "READ?" requests return.
 */
#include "sim/pyxant_simulator.h"

#include "sim/switchbox_simulator.h"

PyxantSimulator::PyxantSimulator() : PtySimulator("\r") {}

PyxantSimulator::~PyxantSimulator()
{
    stop();
}

void PyxantSimulator::setStartReply(const QByteArray& reply)
{
    update([&] { startReply_ = reply; });
}

void PyxantSimulator::setReading(int channel, const QByteArray& text)
{
    update([&] { readings_[channel] = text; });
}

void PyxantSimulator::setFrontPanelReply(const QByteArray& reply)
{
    update([&] { frontPanelReply_ = reply; });
}

void PyxantSimulator::attachSwitchbox(SwitchboxSimulator* box)
{
    update([&] { box_ = box; });
}

int PyxantSimulator::selectedChannel() const
{
    int channel = 0;
    const_cast<PyxantSimulator*>(this)->update([&] { channel = channel_; });
    return channel;
}

void PyxantSimulator::setAcknowledging(bool acknowledging)
{
    update([&] { acknowledging_ = acknowledging; });
}

QByteArray PyxantSimulator::reading(int channel) const
{
    // An attached box overrides a text set for channel 1: relay 3 reads "23.000".
    if (channel == 1 && box_)
        return QByteArray::number(20.0 + box_->selectedRelay(), 'f', 3);
    if (readings_.contains(channel))
        return readings_.value(channel);
    // Channel 12 reads "100.1200" unless a text was set for it.
    return QByteArray::number(100.0 + channel / 100.0, 'f', 4);
}

QByteArray PyxantSimulator::answer(const QByteArray& request)
{
    if (request == "PYXA:STAR?")
        return startReply_ + "\r";
    if (request == "*IDN?")
        return "DRAVENOR,PYXANT,20517,1.02\r";
    // Does not return, so the selection reaches the acknowledgement at the end.
    if (request.startsWith("SENSE:CHAN "))
        channel_ = request.mid(11).toInt();
    if (request == "READ?")
        return reading(channel_) + "\r";
    if (request.startsWith("READ") && request.endsWith('?')) {
        // "READ12?" has 7 characters, so the 2 after "READ" give channel 12.
        const int channel = request.mid(4, request.size() - 5).toInt();
        return (frontPanelReply_.isEmpty() ? reading(channel) + ",OHM" : frontPanelReply_) + "\r";
    }
    return acknowledging_ && !request.isEmpty() && !request.contains('?') ? QByteArray("OK\r") : QByteArray();
}
