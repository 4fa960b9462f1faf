/*
 * Matches a thermometer's request against its known queries in a fixed order and builds the reply
 * text, to which one CR is added at the end. Set texts replace the computed values, and a request
 * that matches nothing gets no bytes at all, not even the CR.
 */
#include "sim/ombrel_simulator.h"

#include "sim/switchbox_simulator.h"

#include <QRegularExpression>

int OmbrelInstrument::channelOf(const QByteArray& request)
{
    if (request.startsWith("MEAS:CURR?"))
        return 3;
    // "MEAS:SCAL:RES12?" gives channel 12.
    static const QRegularExpression measured(QStringLiteral("^MEAS:(?:TEMP|VOLT|SCAL:RES|SCAL:TEMP)(\\d+)\\?"));
    const QRegularExpressionMatch m = measured.match(QString::fromLatin1(request));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QByteArray OmbrelInstrument::answer(const QByteArray& request) const
{
    if (silent)
        return {};
    QByteArray reply;
    static const QRegularExpression probeQuery(QStringLiteral("^PROB:(NAME|SER|TYP)(\\d+)\\?$"));
    const QRegularExpressionMatch probe = probeQuery.match(QString::fromLatin1(request));
    if (request == "*IDN?") {
        reply = identification;
    } else if (request == "PROB:COUN?") {
        reply = probeCount.isEmpty() ? QByteArray::number(probes.size()) : probeCount;
    } else if (probe.hasMatch()) {
        // Probes are numbered from 1 on the line and from 0 in the list. A number outside the list
        // gives an empty probe, so the reply is a bare CR.
        const Probe p = probes.value(probe.captured(2).toInt() - 1);
        const QString what = probe.captured(1);
        reply = what == QLatin1String("NAME") ? p.name : what == QLatin1String("SER") ? p.serial : p.type;
    } else if (request.startsWith("MONITOR") && request.size() > 7) {
        const char input = request.at(7);
        const double value = input == '1' ? (box ? 20.0 + box->selectedRelay() : 23.456) : input == '2' ? 22.5 : 12.0;
        reply = monitorText.isEmpty() ? QByteArray::number(value, 'f', 3) + (input == '3' ? ",mA" : ",C") : monitorText;
    } else if (request.startsWith("MEAS:VOLT") && request.size() == 11) {
        // Eleven characters means a one-digit channel. This test must precede channelOf(), which
        // would match the request as well.
        reply = "0.1234,V";
    } else if (request == "OMBR:COUN?") {
        reply = expansion;
    } else if (const int channel = channelOf(request); channel >= 0) {
        reply = texts.contains(channel) ? texts.value(channel) : QByteArray::number(20.0 + channel, 'f', 3);
    } else if (acknowledging && !request.isEmpty() && !request.contains('?')) {
        reply = "OK";
    } else {
        return {};
    }
    return reply + '\r';
}
