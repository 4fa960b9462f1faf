/*
 * Holds the text rules of the block's protocol and keeps no state: the caller holds the poll step
 * and passes it in. A step becomes a query, the reply is matched against that same query, and its
 * value is cut out for the row the step names. An unlisted step counts as the serial number's, so
 * no step can index outside the command table.
 */
#include "devices/blocks/druck_dbc_protocol.h"

#include "devices/common/codecs/reply_values.h"
#include "platform/number_text.h"
#include "platform/records.h"

namespace DruckDbcProtocol {

QByteArray query(int step)
{
    static const char* const commands[] = {"*00SN?\r\n", "*00OP?\r\n", "*00OR?\r\n"};
    return commands[step == 1 || step == 2 ? step : 0];
}

int rowOfStep(int step)
{
    return step == 1 || step == 2 ? step : 0;
}

int nextStep(int step)
{
    return step == 1 ? 2 : 1;
}

std::optional<QByteArray> setpointCommand(const QString& edit1Text)
{
    double value = 0;
    if (edit1Text.isEmpty() || !parseNumber(edit1Text, value))
        return std::nullopt;
    return setpointInBuffer("*00OP=", edit1Text, "\r\n", commandLimit);
}

int replyLength(const QByteArray& sofar)
{
    if (!sofar.endsWith('\r'))
        return 0;
    QByteArray kept = sofar;
    // Spaces go from a copy, so the size returned still counts them: LF, space, CR completes with
    // length 3.
    kept.removeIf([](char byte) { return byte == ' '; });
    return kept.endsWith("\n\r") ? int(sofar.size()) : 0;
}

bool answers(const QString& reply, int step)
{
    QString text = reply.trimmed();
    text.remove(QLatin1Char(' '));
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    if (equals < 0)
        return true;
    // Only the query's letters just before "=" tell the replies apart: some blocks answer
    // without the address ("OR=31.25"), and nothing else before the value is fixed.
    const QByteArray asked = query(step);
    // For step 2, "*00OR?" is cut to "*00OR" and then to "OR".
    const QByteArray letters = asked.left(asked.indexOf('?')).right(2);
    return text.left(equals).endsWith(QString::fromLatin1(letters));
}

QString replyValue(const QByteArray& reply)
{
    QByteArray text = reply;
    text.removeIf([](char byte) { return byte == ' '; });
    // Without "=" indexOf gives -1, so mid(0) keeps the whole text.
    text = text.mid(text.indexOf('=') + 1);
    const qsizetype lineEnd = text.indexOf('\n');
    if (lineEnd >= 0)
        text.truncate(lineEnd);
    return withLocaleDecimal(fromWindows1252(text));
}

}
