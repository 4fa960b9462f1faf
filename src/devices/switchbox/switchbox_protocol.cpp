/*
 * Builds the relay selection text for one channel and the two lists of sensor names that fill the
 * selector boxes.
 */
#include "devices/switchbox/switchbox_protocol.h"

namespace SwitchboxProtocol {

QByteArray relayCommand(int channel)
{
    if (channel < 1 || channel > channelCount)
        return {};
    // Channel 8 gives "C08R" and channel 9 gives "C09T"; the zero padding keeps the command at
    // four bytes for single-digit channels.
    const char bank = channel <= masterChannels ? 'R' : 'T';
    return QByteArray("C") + QByteArray::number(channel).rightJustified(2, '0') + bank;
}

QStringList prtStandards()
{
    QStringList items{QStringLiteral("IEC751"), QStringLiteral("US/JIS"), QStringLiteral("EN60751")};
    for (int i = 1; i <= 20; ++i)
        items << QStringLiteral("User Defined ") + QString::number(i);
    return items;
}

QStringList thermocoupleTypes()
{
    return {QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("E"), QStringLiteral("J"),
            QStringLiteral("K"), QStringLiteral("N"), QStringLiteral("R"), QStringLiteral("S"), QStringLiteral("T")};
}

}
