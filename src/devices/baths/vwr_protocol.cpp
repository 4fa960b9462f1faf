/*
 * Builds the bath's commands and the log text of single received bytes.
 */
#include "devices/baths/vwr_protocol.h"

#include "devices/common/codecs/reply_values.h"
#include "platform/records.h"

namespace VwrProtocol {

QByteArray pollCommand(int step)
{
    return step == 0 ? QByteArray("S ?\r") : QByteArray("F ?\r");
}

std::optional<QByteArray> setpointCommand(const QString& setpointText)
{
    // Of the 21 bytes, 20 may be used; the last is the closing zero's.
    return setpointInBuffer("S ", setpointText, "\r", commandBufferSize - 1);
}

QString byteLogLine(char byte)
{
    // Without uchar, 0xFF could log as <-1> instead of <255>.
    return fromWindows1252(QByteArray(1, byte)) + QStringLiteral("   <") + QString::number(uchar(byte))
           + QLatin1Char('>');
}

}
