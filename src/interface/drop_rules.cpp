#include "interface/drop_rules.h"

#include "interface/device_names.h"
#include "services/text_tables.h"

#include <algorithm>
#include <initializer_list>

namespace {

const QString& deviceName(int index) { return DeviceNames[static_cast<std::size_t>(index)]; }

bool isOneOf(const QString& value, std::initializer_list<int> indices)
{
    return std::any_of(indices.begin(), indices.end(), [&](int i) { return value == deviceName(i); });
}

// Reached only over TCP: "Dravenor Advanced", the two Additel 875 blocks, "Yokogawa GX10".
const std::initializer_list<int> NetworkInstruments = {71, 86, 87, 90};

// Serial instruments whose refusal names no instrument (for the others it does).
const std::initializer_list<int> SerialWithPlainMessage = {
    41, 45, 42, 23, 24, 32, 38, 6, 28, 7, 25, 20, 9, 11, 12, 13, 14, 29, 30, 31, 33,
    40, 34, 62, 43, 44, 57, 35, 51, 37, 46, 47, 36, 39, 48, 55, 63};

const std::initializer_list<int> F200AndF250 = {DeviceNameIndex::F200TwoChannel, DeviceNameIndex::F200EightChannel,
                                                DeviceNameIndex::F250};
const std::initializer_list<int> SB250Switchboxes = {DeviceNameIndex::SB250Sixteen, DeviceNameIndex::SB250Eight};

bool isF250ChannelNode(const DropTarget& target)
{
    return !target.isPortNode && target.parentText == deviceName(DeviceNameIndex::F250)
           && (target.text.contains(F250FreeChannelB) || target.text.contains(F250FreeChannelA));
}

DropDecision refuse(DropRefusal refusal, int messageIndex, const QString& draggedName = {})
{
    return {false, refusal, messageIndex, draggedName};
}

} // namespace

bool isWebcamNode(const DropTarget& target)
{
    return target.isPortNode && target.text == deviceName(DeviceNameIndex::Webcam);
}

bool isEthernetNode(const DropTarget& target)
{
    return target.isPortNode && target.text == deviceName(DeviceNameIndex::Ethernet);
}

bool isSerialPortNode(const DropTarget& target)
{
    return target.isPortNode && !isWebcamNode(target) && !isEthernetNode(target);
}

DropDecision CanDropDevice(const QString& draggedName, const DropTarget& target)
{
    const bool webcam = isWebcamNode(target);
    const bool ethernet = isEthernetNode(target);
    const bool serialPort = isSerialPortNode(target);
    const bool videoLink = draggedName == deviceName(DeviceNameIndex::VideoLink);
    const bool network = isOneOf(draggedName, NetworkInstruments);
    const bool ombrel = draggedName == deviceName(DeviceNameIndex::OmbrelMS);

    if (target.isRoot)
        return refuse(DropRefusal::MessageText, 5);
    if (webcam && !videoLink)
        return refuse(DropRefusal::MessageText, 6);
    if (!webcam && videoLink)
        return refuse(DropRefusal::MessageText, 7);
    if (videoLink)
        return {};
    if (ethernet && !network && !ombrel)
        return refuse(DropRefusal::NetworkOnly, -1);
    if (!ethernet && network)
        return refuse(DropRefusal::NetworkInstrumentOnly, -1, draggedName);
    if (network)
        return {};

    if (isOneOf(draggedName, F200AndF250)) {
        if (!serialPort)
            return refuse(DropRefusal::MessageText, 8);
        return {};
    }
    if (isOneOf(draggedName, SB250Switchboxes)) {
        if (!isF250ChannelNode(target))
            return refuse(DropRefusal::MessageText, 9);
        if (target.hasChildren)
            return refuse(DropRefusal::MessageText, 10);
        return {};
    }
    if (isOneOf(draggedName, SerialWithPlainMessage)) {
        if (!serialPort)
            return refuse(DropRefusal::MessageText, 8);
        return {};
    }
    if (ombrel) {
        if (!serialPort && !ethernet)
            return refuse(DropRefusal::MessageText, 8);
        return {};
    }
    // Every other instrument polls a serial line too, so an instrument node (whose
    // text would become the window's port) is no place for it either.
    if (!serialPort)
        return refuse(DropRefusal::MessageTextWithName, 8, draggedName);
    return {};
}

std::optional<QString> ChannelTextAfterDrop(const QString& draggedName, const DropTarget& target)
{
    if (!isOneOf(draggedName, SB250Switchboxes)
        || !isF250ChannelNode(target))
        return std::nullopt;
    // Both tests run, so a text holding both ends as channel B.
    std::optional<QString> text;
    if (target.text.contains(F250FreeChannelA))
        text = F250SwitchboxChannelA;
    if (target.text.contains(F250FreeChannelB))
        text = F250SwitchboxChannelB;
    return text;
}

QString DropDecision::messageText() const
{
    const QString ethernet = deviceName(DeviceNameIndex::Ethernet);
    switch (refusal) {
    case DropRefusal::None:
        return {};
    case DropRefusal::MessageText:
        return MessageTexts[static_cast<std::size_t>(messageIndex)].current;
    case DropRefusal::MessageTextWithName:
        return MessageTexts[static_cast<std::size_t>(messageIndex)].current + QStringLiteral(" (") + name
               + QStringLiteral(")");
    case DropRefusal::NetworkOnly:
        return QStringLiteral("TCP enabled devices only on ") + ethernet;
    case DropRefusal::NetworkInstrumentOnly:
        return name + QStringLiteral(" on ") + ethernet + QStringLiteral(" only.");
    }
    return {};
}
