/*
 * Builds the F200's measurement command and splits its reply line into text fields, with the
 * missing reading as the value when there is no comma or no number.
 */
#include "devices/readouts/f200_protocol.h"

#include "devices/common/codecs/reply_values.h"
#include "platform/number_text.h"

namespace F200Protocol {

namespace {
const QString measure = QStringLiteral("MEASURE:CHANNEL?");
}

QString measureCommand(int channel)
{
    return measure + QLatin1Char(' ') + QString::number(channel);
}

bool isMeasureCommand(const QString& command)
{
    return command.contains(measure);
}

Reading parseReply(const QString& reply)
{
    Reading r;
    r.channel = reply.left(1);
    const qsizetype firstComma = reply.indexOf(QLatin1Char(','));
    if (firstComma < 0) {
        r.value = formatGeneral(missingReading);
        return r;
    }
    // For "2,+12.3456, CEL" the rest is "+12.3456, CEL"; its comma is at 8, so the value is the
    // first 8 characters and the units start at 10.
    r.rest = reply.mid(firstComma + 1);
    const qsizetype secondComma = r.rest.indexOf(QLatin1Char(','));
    r.value = withLocaleDecimal(secondComma < 0 ? r.rest : r.rest.left(secondComma));
    double number = 0;
    if (!parseNumber(r.value, number))
        r.value = formatGeneral(missingReading);
    // The character right after the second comma (a blank) is no part of the units.
    if (secondComma >= 0)
        r.units = r.rest.mid(secondComma + 2, 3);
    return r;
}

}
