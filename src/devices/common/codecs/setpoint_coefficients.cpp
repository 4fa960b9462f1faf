/*
 * Turns the four coefficients into file lines and back; a file and the entry boxes share one
 * parser, so both accept the same numbers.
 */
#include "devices/common/codecs/setpoint_coefficients.h"

#include "platform/number_text.h"

QByteArray coefficientFileBytes(const SetpointCoefficients& c)
{
    QByteArray bytes;
    for (double value : {c.A, c.B, c.C, c.D})
        bytes += formatGeneral(value).toLatin1() + "\r\n";
    return bytes;
}

CoefficientEntry coefficientsFromTexts(const QStringList& texts)
{
    double values[4] = {};
    for (int i = 0; i < 4; ++i) {
        // A missing text counts as invalid: three texts give index 3. Texts after the fourth are
        // ignored, among them the empty piece behind the last line end.
        if (i >= texts.size() || !parseNumber(texts.at(i), values[i]))
            return {std::nullopt, i};
    }
    return {SetpointCoefficients{values[0], values[1], values[2], values[3]}, -1};
}

std::optional<SetpointCoefficients> coefficientsFromFile(const QByteArray& bytes)
{
    QStringList lines = QString::fromLatin1(bytes).split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return coefficientsFromTexts(lines).coefficients;
}
