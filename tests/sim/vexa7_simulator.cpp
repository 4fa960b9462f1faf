/*
 * Holds a thermometer's conversation in which "CONF:CHAN" picks the input that "CONF?" describes,
 * and "MEASURE:CHANNEL?" reads a channel and remembers it for the FETCH queries after it. answer()
 * trims the request, leaves the reply to plainAnswer() and adds an acknowledgement where one is
 * due. The value fields come from valueText().
 */
#include "sim/vexa7_simulator.h"

#include "sim/switchbox_simulator.h"

Vexa7Simulator::Vexa7Simulator() : PtySimulator("\n")
{
    configurations_['A'] = "TEMP:RTD PT100,3,4,+I,0";
    configurations_['B'] = "TEMP:RTD PT100,3,4,+I,0";
}

Vexa7Simulator::~Vexa7Simulator()
{
    stop();
}

void Vexa7Simulator::setValue(const QByteArray& channel, double value)
{
    setValueSource(channel, [value] { return value; });
}

void Vexa7Simulator::setValueSource(const QByteArray& channel, std::function<double()> source)
{
    update([&] {
        sources_[channel] = std::move(source);
        // valueText() looks at the texts first, so one left here would hide the new source.
        texts_.remove(channel);
    });
}

void Vexa7Simulator::setValueText(const QByteArray& channel, const QByteArray& text)
{
    update([&] { texts_[channel] = text; });
}

void Vexa7Simulator::attachSwitchbox(char input, SwitchboxSimulator* box, std::function<double(int relay)> reading)
{
    update([&] {
        boxes_[input] = box;
        boxReadings_[input] = std::move(reading);
    });
}

void Vexa7Simulator::setConfiguration(char input, const QByteArray& reply)
{
    update([&] { configurations_[input] = reply; });
}

void Vexa7Simulator::setAcknowledging(bool acknowledging)
{
    update([&] { acknowledging_ = acknowledging; });
}

QByteArray Vexa7Simulator::valueText(const QByteArray& channel, bool probeOutput, bool resistance) const
{
    // A set text goes out unchanged for measurements and probe output alike; after it come the
    // box, the source and then the default.
    if (texts_.contains(channel))
        return texts_.value(channel);
    double t = channel == "A0" ? 23.456 : 24.5;
    // Only channels ending in '0' go through the box: with one on 'A', "A0" follows the relay
    // while "A1" keeps its source or default.
    if (const SwitchboxSimulator* box = boxes_.value(channel.at(0)); box && channel.endsWith('0')) {
        const std::function<double(int)> reading = boxReadings_.value(channel.at(0));
        t = reading ? reading(box->selectedRelay()) : 20.0 + box->selectedRelay();
    }
    else if (sources_.contains(channel))
        t = sources_.value(channel)();
    if (!probeOutput)
        return QByteArray::number(t, 'f', 3);
    // A Pt100 near its nominal slope, or a type K thermocouple's millivolts.
    return resistance ? QByteArray::number(100.0 * (1 + 0.00385 * t), 'f', 4) : QByteArray::number(0.04 * t, 'f', 4);
}

QByteArray Vexa7Simulator::answer(const QByteArray& request)
{
    const QByteArray command = request.trimmed();
    const QByteArray reply = plainAnswer(command);
    // Only a command that is no query and has no reply of its own gets "OK": "CONF:CHAN B" does,
    // while an unknown query or a blank line stays unanswered.
    if (reply.isEmpty() && acknowledging_ && !command.isEmpty() && !command.contains('?'))
        return "OK\r\n";
    return reply;
}

QByteArray Vexa7Simulator::plainAnswer(const QByteArray& command)
{
    if (command == "*IDN?")
        return "DRAVENOR,VEXA-7,70412,2.10\r\n";
    if (command.startsWith("CONF:CHAN ") && command.size() > 10) {
        selectedInput_ = command.at(10);
        return {};
    }
    if (command == "CONF?")
        return configurations_.value(selectedInput_) + "\r\n";
    if (command.startsWith("MEASURE:CHANNEL? ")) {
        // The command was trimmed, so something other than a space follows the prefix and the
        // channel is not empty.
        lastMeasured_ = command.mid(17);
        return lastMeasured_ + ',' + valueText(lastMeasured_, false, false) + "\r\n";
    }
    if (command == "FETCH:FRES?" || command == "FETCH:VOLT?")
        return lastMeasured_ + ',' + valueText(lastMeasured_, true, command == "FETCH:FRES?") + "\r\n";
    return {};
}
