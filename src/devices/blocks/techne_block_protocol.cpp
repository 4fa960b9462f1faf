/*
 * Builds the one command a poll step sends and sorts each reply line into a grid row by its
 * leading characters. Both directions take the setpoint letter from setpointLetter, so they must
 * be given the same hSeries, or the echo of a setpoint goes unrecognised.
 */
#include "devices/blocks/techne_block_protocol.h"

#include "devices/common/codecs/reply_values.h"
#include "platform/number_text.h"

#include <cmath>

namespace TechneBlockProtocol {

const QList<Model>& models()
{
    static const QList<Model> list = {
        {QStringLiteral("Techne Block"), QStringLiteral("Techne Block"), false},
        {QStringLiteral("Techne H-Block"), QStringLiteral("Techne H-Block"), true},
        {QStringLiteral("Tecal-F"), QStringLiteral("Techne Tecal-F"), false},
        {QStringLiteral("Techne TU20"), QStringLiteral("Techne TU20xx"), false},
    };
    return list;
}

char setpointLetter(bool hSeries)
{
    return hSeries ? 'S' : 'o';
}

Command command(int step, const QString& edit1Text, bool hSeries)
{
    if (step != 1 || edit1Text.isEmpty())
        return {temperatureQuery};
    double value = 0;
    if (!parseNumber(edit1Text, value))
        return {temperatureQuery, true};
    // The magnitude alone is formatted, as the sign goes in front of it separately: -12.5 for the
    // H-Series gives S-0012.50 and CR LF.
    const auto digits = fixedPointSetpoint(QStringLiteral("0000.00"), std::fabs(value));
    if (!digits)
        return {temperatureQuery, true};
    const QByteArray bytes = setpointLetter(hSeries) + QByteArray(value < 0 ? "-" : "+") + *digits + "\r\n";
    if (bytes.size() > commandLimit)
        return {temperatureQuery, true};
    return {bytes};
}

Reply parseReply(const QByteArray& line, bool hSeries)
{
    Reply reply;
    if (line.startsWith("TB")) {
        reply.row = 2;
        reply.text = QString::fromLatin1(line);
        reply.value = readingFromReply(QString::fromLatin1(line.mid(2)));
    } else if (line.startsWith(setpointLetter(hSeries))) {
        reply.row = 1;
        // The text starts at the sign, so o+0050.00 is read from +0050.00.
        reply.text = QString::fromLatin1(line.mid(1));
        reply.value = readingFromReply(reply.text);
    }
    return reply;
}

}
