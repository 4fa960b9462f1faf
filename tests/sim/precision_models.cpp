/*
 * Holds the answering side of several thermometers and a bridge, without the line they are on.
 * Each answer() compares a whole request with its commands, updates the chosen channel, input or
 * setup, and returns the complete reply with its line ending, or nothing. Where a switchbox is
 * attached, the reading is 20 plus its selected relay, so a test can tell from the value which
 * relay was chosen.
 */
#include "sim/precision_models.h"

#include "sim/reading_units.h"
#include "sim/switchbox_models.h"

#include <QRegularExpression>

// ---------------------------------------------------------------- Ombrel

int OmbrelInstrument::channelOf(const QByteArray& request)
{
    if (request.startsWith("MEAS:CURR?"))
        return 3;
    static const QRegularExpression measured(QStringLiteral("^MEAS:(?:TEMP|VOLT|SCAL:RES|SCAL:TEMP)(\\d+)\\?"));
    const QRegularExpressionMatch m = measured.match(QString::fromLatin1(request));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QByteArray OmbrelInstrument::answer(const QByteArray& request)
{
    if (silent)
        return {};
    QByteArray reply;
    static const QRegularExpression probeQuery(QStringLiteral("^PROB:(NAME|SER|TYP)(\\d+)\\?$"));
    const QRegularExpressionMatch probe = probeQuery.match(QString::fromLatin1(request));
    if (request == "*IDN?") {
        reply = identification;
    } else if (request == "PROB:COUN?") {
        // A set probeCount is sent as it stands, even if it disagrees with the list.
        reply = probeCount.isEmpty() ? QByteArray::number(probes.size()) : probeCount;
    } else if (probe.hasMatch()) {
        const Probe p = probes.value(probe.captured(2).toInt() - 1);
        const QString what = probe.captured(1);
        reply = what == QLatin1String("NAME") ? p.name : what == QLatin1String("SER") ? p.serial : p.type;
    } else if (request.startsWith("MONITOR") && request.size() > 7) {
        const char input = request.at(7);
        // With a box on relay 4, input 1 reads 24.000; without one, 23.456.
        const double value = input == '1' ? (box ? 20.0 + box->selectedRelay() : 23.456) : input == '2' ? 22.5 : 12.0;
        reply = monitorText.isEmpty() ? QByteArray::number(value, 'f', 3) + (input == '3' ? ",mA" : ",C") : monitorText;
    } else if (request.startsWith("MEAS:VOLT") && request.size() == 11) {
        // Has to come before channelOf(), which also accepts one-digit VOLT requests and would
        // answer with the channel's reading.
        reply = "0.1234,V";
    } else if (request == "OMBR:COUN?") {
        reply = expansion;
    } else if (const int channel = channelOf(request); channel >= 0) {
        reply = texts.contains(channel) ? texts.value(channel) : QByteArray::number(20.0 + channel, 'f', 3);
    } else if (acknowledging && !request.isEmpty() && !request.contains('?')) {
        // Reached only by what matched nothing above; a question mark marks a query, which is
        // never acknowledged.
        reply = "OK";
    } else {
        return {};
    }
    return reply + '\r';
}

// ---------------------------------------------------------------- Pyxant

QByteArray PyxantInstrument::reading(int of) const
{
    // On channel 1 the box takes precedence over a reading set for that channel.
    if (of == 1 && box)
        return box->inputOpen() ? openInputReading : QByteArray::number(20.0 + box->selectedRelay(), 'f', 3);
    if (readings.contains(of))
        return readings.value(of);
    // Channel 2 gives 100 + 0.02, sent as "100.0200".
    return QByteArray::number(100.0 + of / 100.0, 'f', 4);
}

QByteArray PyxantInstrument::answer(const QByteArray& request)
{
    if (request == "PYXA:STAR?")
        return startReply + "\r";
    if (request == "*IDN?")
        return "DRAVENOR,PYXANT,20517,1.02\r";
    // Does not return, so that acknowledging mode can still answer "OK" below.
    if (request.startsWith("SENSE:CHAN "))
        channel = request.mid(11).toInt();
    // Must come before the numbered form, whose pattern "READ?" also fits.
    if (request == "READ?")
        return reading(channel) + "\r";
    if (request.startsWith("READ") && request.endsWith('?')) {
        // Takes what lies between "READ" and the question mark: "READ12?" has 7 characters, so 2
        // are read from offset 4. The channel chosen by "SENSE:CHAN" stays as it was.
        const int asked = request.mid(4, request.size() - 5).toInt();
        return (frontPanelReply.isEmpty() ? reading(asked) + ",OHM" : frontPanelReply) + "\r";
    }
    return acknowledging && !request.isEmpty() && !request.contains('?') ? QByteArray("OK\r") : QByteArray();
}

// ---------------------------------------------------------------- Vexa-2

Vexa2Instrument::Vexa2Instrument()
    : InstrumentModel("\r\n"), configReply("Header\r\nSensor 1 Pt100\r\nCoeff A\r\nSensor 2 Pt25\r\nCoeff B\r\n")
{
}

QByteArray Vexa2Instrument::answer(const QByteArray& request)
{
    if (request == "GET CONFIG")
        return configReply;
    if (request.startsWith("SET SEN2 ")) {
        sensor = request.mid(9).toInt();
        return {};
    }
    if (request != "GET DATA")
        return {};
    if (!dataReply.isEmpty())
        return dataReply;
    const auto pt100 = [](double t) { return readingIn(ReadingUnit::Pt100Ohms, t); };
    const bool open = box && box->inputOpen();
    // An open input is known by its resistance, so its temperature is worked back along a straight
    // line: the ohms above the 0 degree value, divided by the ohms gained from 0 to 1 degree.
    // Otherwise the temperature comes first, from the box or from input2.
    const double t2 = open ? (openInputOhms - pt100(0)) / (pt100(1) - pt100(0)) : box ? 20.0 + box->selectedRelay() : input2;
    // Open, the resistance is sent as set; otherwise it is derived from t2, so that R2 and T2
    // agree.
    const double r2 = open ? openInputOhms : pt100(t2);
    return "R1=" + QByteArray::number(pt100(input1), 'f', 4) + "Ohm\r\nR2=" + QByteArray::number(r2, 'f', 4)
           + "Ohm\r\nT1=" + QByteArray::number(input1, 'f', 4) + "C\r\nT2=" + QByteArray::number(t2, 'f', 3) + "C\r\n";
}

// ---------------------------------------------------------------- Vexa-10

QByteArray Vexa10Instrument::answer(const QByteArray& request)
{
    // Only a request of exactly this one byte is answered.
    return request == QByteArray(1, char(0xFC)) ? line : QByteArray();
}

// ---------------------------------------------------------------- Vexa-1

Vexa1Instrument::Vexa1Instrument() : InstrumentModel("\r")
{
    celsius['A'] = 23.456;
    celsius['B'] = 25.0;
}

QByteArray Vexa1Instrument::answer(const QByteArray& request)
{
    // Four characters leave room for a single input letter; the choice holds until the next "IN".
    if (request.startsWith("IN ") && request.size() == 4) {
        input_ = request.at(3);
        return {};
    }
    // Setup commands are kept whole under the input chosen at that moment, then end without a
    // reply at the test for "MEASURE".
    if (request.startsWith("SE "))
        sensors[input_] = request;
    else if (request == "W3" || request == "W4")
        wirings[input_] = request;
    else if (request.startsWith("UN "))
        units[input_] = request;
    if (request != "MEASURE")
        return {};
    double t = celsius.value(input_);
    // A box in front of the input overrides its set temperature.
    if (const SwitchboxInstrument* box = boxes.value(input_))
        t = 20.0 + box->selectedRelay();
    // The unit is looked up on each measurement, so a later "UN" changes the reading but not the
    // stored Celsius value.
    const ReadingUnit shown = unitNamed(units.value(input_), {"UN F", "UN K", "UN OH", "UN mV"});
    return QByteArray(1, input_) + ", " + signedReading(readingIn(shown, t)) + "\n";
}
