/*
 * Turns the value text of a reply into the text the grid shows, giving "-1000" for what is too
 * long or does not parse.
 */
#include "devices/readouts/f150_protocol.h"

#include "devices/common/codecs/reply_values.h"
#include "platform/number_text.h"

namespace F150Protocol {

namespace {

const QString missing = QStringLiteral("-1000");

bool isPointDecimal(const QString& text)
{
    // A comma is no decimal point of the instrument's, whatever the locale says.
    if (text.contains(QLatin1Char(',')))
        return false;
    double value = 0;
    return parseNumber(withLocaleDecimal(text), value);
}

}

QString measuredValue(const QString& field, int limit)
{
    if (field.size() > limit || !isPointDecimal(field))
        return missing;
    return withLocaleDecimal(field);
}

QString probeValue(const QString& field, int limit)
{
    // Length and parse are judged on the converted text, so a comma in the field is not refused
    // outright as it is in measuredValue.
    const QString text = withLocaleDecimal(field);
    double value = 0;
    if (text.size() > limit || !parseNumber(text, value))
        return missing;
    return text;
}

}
