/*
 * Builds the controller's polling and setpoint commands as bytes, sending nothing itself.
 */
#include "devices/controllers/mensor_protocol.h"

#include "devices/common/codecs/reply_values.h"

namespace MensorProtocol {

QByteArray pollCommand(int step)
{
    // Any step but 0 asks for channel A.
    return step == 0 ? QByteArray("Setpt?\r") : QByteArray("A?\r");
}

std::optional<QByteArray> setpointCommand(const QString& setpointText)
{
    return setpointInBuffer("Setpt ", setpointText, "\r", commandBufferSize);
}

}
