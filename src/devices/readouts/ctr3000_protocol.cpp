/*
 * Writes the CTR3000's commands and splits its answers into a probe and a temperature text,
 * keeping no state between calls. isMeasurement has to accept a line first, since parseReply
 * rejects nothing: it fills in missing values for whatever it cannot find.
 */
#include "devices/readouts/ctr3000_protocol.h"

#include "devices/common/codecs/reply_values.h"
#include "platform/number_text.h"

#include <QRegularExpression>

namespace Ctr3000Protocol {

namespace {

const QChar degree(0x00B0);
const QString errorReading = QStringLiteral("-3600");

// The field as shown: the locale separator, "-1000" for one that is no number.
QString fieldText(const QString& field)
{
    const QString text = withLocaleDecimal(field);
    double number = 0;
    // An empty field stays empty; only text that fails to parse as a number becomes the missing
    // reading.
    return text.isEmpty() || parseNumber(text, number) ? text : formatGeneral(missingReading);
}

}

int instrumentChannel(int channel)
{
    return channel <= inputs ? channel : channel + 75;
}

QString selectCommand(int channel)
{
    return QStringLiteral("CONF:CHAN ") + QString::number(instrumentChannel(channel));
}

std::optional<QString> unitCommand(int units)
{
    if (units < Celsius || units > Kelvin)
        return std::nullopt;
    // The command counts units from 1 while the enum starts at 0, so Celsius goes out as 1 and
    // Kelvin as 3.
    return QStringLiteral("CONF:CHAN:UNIT ") + QString::number(units + 1);
}

QString channelName(int channel)
{
    return channel <= inputs ? QStringLiteral("Chan ") + QString::number(channel)
                             : QStringLiteral("Chan 1.") + QString::number(channel - inputs);
}

Reading parseReply(const QString& reply)
{
    if (reply.startsWith(QLatin1Char('E')))
        return {errorReading, errorReading, {}, {}};
    Reading r;
    const QString celsius = QString(degree) + QLatin1Char('C');
    const QString fahrenheit = QString(degree) + QLatin1Char('F');
    const qsizetype ohms = reply.indexOf(QLatin1Char('R'));
    const qsizetype millivolts = reply.indexOf(QStringLiteral("mV"));
    const bool kelvin = reply.contains(QLatin1Char('K'));
    if (ohms >= 0)
        r.probeUnits = QStringLiteral("R");
    if (millivolts >= 0)
        r.probeUnits = QStringLiteral("mV");
    if (reply.contains(celsius))
        r.temperatureUnits = celsius;
    if (reply.contains(fahrenheit))
        r.temperatureUnits = fahrenheit;
    if (kelvin)
        r.temperatureUnits = QStringLiteral("K");

    // Without "R" or "mV" the probe reads as missing and the temperature is taken from the start
    // of the reply.
    QString probe = formatGeneral(missingReading);
    qsizetype start = 0;
    if (ohms >= 0) {
        probe = reply.left(ohms);
        // Skips the "R" and the one character after it: in "100.1 R 25.3 °C" the "R" is at 6, so
        // the rest starts at 8. The two letters of "mV" need a skip of three.
        start = ohms + 2;
    }
    if (millivolts >= 0) {
        probe = reply.left(millivolts);
        start = millivolts + 3;
    }
    const QString rest = reply.mid(start);
    QString temperature;
    if (reply.contains(celsius) || reply.contains(fahrenheit))
        temperature = rest.left(rest.indexOf(degree));
    if (kelvin)
        temperature = rest.left(rest.indexOf(QLatin1Char('K')));
    r.probe = fieldText(probe);
    r.temperature = fieldText(temperature);
    return r;
}

bool isMeasurement(const QString& reply)
{
    // The digit before the unit tells an answer from an echo: "MEAS:CURR?" holds an "R", but no
    // digit precedes it.
    static const QRegularExpression valueWithUnit(QStringLiteral("\\d\\s*(R|mV|\\x{00B0}[CF]|K)"));
    return reply.startsWith(QLatin1Char('E')) || valueWithUnit.match(reply).hasMatch();
}

std::optional<int> unitsShown(const QString& unitsText)
{
    std::optional<int> units;
    if (unitsText.contains(QLatin1Char('C')))
        units = Celsius;
    if (unitsText.contains(QLatin1Char('F')))
        units = Fahrenheit;
    if (unitsText.contains(QLatin1Char('K')))
        units = Kelvin;
    // "mV" matches by its "V". This test runs last, so probe output wins over a temperature letter
    // in the same text.
    if (unitsText.contains(QLatin1Char('V')) || unitsText.contains(QLatin1Char('R')))
        units = ProbeOutput;
    return units;
}

}
