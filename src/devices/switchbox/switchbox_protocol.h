#pragma once

#include <QByteArray>
#include <QStringList>

// The relay protocol of the 16-channel PRT and thermocouple switchboxes: one
// four-character selection, no terminator, no answer awaited.
namespace SwitchboxProtocol {

constexpr int channelCount = 16;
// Channels 1 to 8 are the box's own relays, 9 to 16 those of a slave box behind it.
constexpr int masterChannels = 8;

// "C" + the channel in two digits + "R" (1 to 8) or "T" (9 to 16); empty outside 1 to 16.
QByteArray relayCommand(int channel);

// The selector items of a channel's sensor: PRT standards (a master sends the item
// index + 1) and thermocouple types (a master sends the item text).
QStringList prtStandards();
QStringList thermocoupleTypes();

}
