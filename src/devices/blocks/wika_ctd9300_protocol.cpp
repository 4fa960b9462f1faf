/*
 * Puts commands between STX and ETX and takes replies apart again, keeping no state between calls.
 * A reply passes through replyLength, then replyText, then parseReply, which sees the text without
 * its framing.
 */
#include "devices/blocks/wika_ctd9300_protocol.h"

#include "devices/common/codecs/reply_values.h"
#include "platform/number_text.h"
#include "platform/records.h"

namespace WikaCtd9300Protocol {

namespace {

QByteArray framed(const QByteArray& text)
{
    return Stx + text + Etx;
}

}

QByteArray remoteFrame()
{
    return framed("O1");
}

QByteArray pollFrame()
{
    return framed("s");
}

std::optional<QByteArray> setpointFrame(const QString& edit1Text)
{
    double value = 0;
    if (!parseNumber(edit1Text, value))
        return std::nullopt;
    const auto text = fixedPointSetpoint(QStringLiteral("0.00"), value);
    if (!text)
        return std::nullopt;
    return framed("S" + *text);
}

int replyLength(const QByteArray& sofar)
{
    return sofar.endsWith(Etx) ? int(sofar.size()) : 0;
}

QString replyText(const QByteArray& reply)
{
    // With no STX lastIndexOf gives -1 and the text starts at byte 0; with two, what came before
    // the second is dropped.
    QByteArray text = reply.mid(reply.lastIndexOf(Stx) + 1);
    text.removeIf([](char byte) { return byte == '\0' || byte == Etx; });
    return fromWindows1252(text);
}

Reply parseReply(const QString& text)
{
    Reply reply;
    QString value = text;
    if (value.contains(QStringLiteral("mB"))) {
        reply.row = 2;
        value = value.mid(3);
    }
    if (value.contains(QLatin1Char('s'))) {
        reply.row = 1;
        value = value.mid(1);
    }
    // "mB 25.0" leaves "25.0" for row 2 and "s25.00" leaves "25.00" for row 1; other texts give an
    // empty value.
    if (reply.row != 0)
        reply.value = value;
    return reply;
}

bool echoesCommand(const QString& text)
{
    // The poll's own "s" too: the well's answer to it always carries a value.
    return text == QLatin1String("O1") || text == QLatin1String("s")
           || (text.startsWith(QLatin1Char('S')) && startsWithNumber(text.mid(1)));
}

}
