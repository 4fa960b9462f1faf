/*
 * Renders bytes as decimal text; the quint8 cast makes 0x80 read 128, not -128.
 */
#include "devices/common/codecs/byte_values.h"

QString byteValuesText(const QByteArray& bytes)
{
    QString text;
    for (char byte : bytes)
        text += QStringLiteral(" <%1>").arg(quint8(byte));
    return text;
}
