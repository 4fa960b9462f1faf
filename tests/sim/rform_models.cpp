/*
 * Answers text requests as three temperature readouts would, from values a test can override. The
 * F200 names its channel in each request, while the CTR3000 remembers the selected input and
 * applies later unit and measure commands to it. The F250 keeps the most state: a measurement
 * request may have to wait for a box switch before its reply goes out.
 */
#include "sim/rform_models.h"

#include <QString>
#include <utility>

// ---------------------------------------------------------------- F200

QByteArray F200Instrument::answer(const QByteArray& request)
{
    const QByteArray measure = "MEASURE:CHANNEL? ";
    if (!request.startsWith(measure))
        return {};
    const int channel = request.mid(measure.size()).toInt();
    // The channel is logged before the fixed line is looked at, so asked also grows when line
    // replaces the reply.
    asked << channel;
    if (!line.isEmpty())
        return line;
    const QByteArray value = values.value(channel, "+" + QByteArray::number(20 + channel / 10.0, 'f', 4));
    return QByteArray::number(channel) + "," + value + ", CEL\r\n";
}

// ---------------------------------------------------------------- CTR3000

QByteArray Ctr3000Instrument::answer(const QByteArray& request)
{
    if (request.startsWith("CONF:CHAN:UNIT ")) {
        // The unit belongs to the input selected at this moment, so the selection has to come
        // first.
        units[selected] = request.mid(15).toInt();
        return {};
    }
    if (request.startsWith("CONF:CHAN ")) {
        selected = request.mid(10).toInt();
        return {};
    }
    if (request != "MEAS:CURR?")
        return {};
    if (!line.isEmpty())
        return line;
    const double celsius = temperatures.value(selected, 20 + selected);
    const QByteArray ohms = QByteArray::number(100 + selected, 'f', 3) + "R,";
    // An input without a unit, or with a code other than 2 or 3, reads in Celsius.
    switch (units.value(selected, 1)) {
    case 2:
        // The literal is split because the hex escape would otherwise take the F as another digit;
        // the same goes for the C below.
        return ohms + QByteArray::number(celsius * 1.8 + 32, 'f', 3) + "\xB0" "F\r\n";
    case 3:
        return ohms + QByteArray::number(celsius + 273.15, 'f', 3) + "K\r\n";
    default:
        return ohms + QByteArray::number(celsius, 'f', 3) + "\xB0" "C\r\n";
    }
}

// ---------------------------------------------------------------- F250

const QByteArray F250Instrument::identification = "ASL-F250-V3.12";

qsizetype F250Instrument::requestLength(const QByteArray& pending) const
{
    // A bare input selection is known once the byte after it has come.
    if ((pending.startsWith("MI") || pending.startsWith("MJ")) && pending.size() >= 3 && pending.at(2) != '\r')
        return 2;
    // A box switch ends in LF alone, so it is cut by its fixed length. "MISA03" with LF thus
    // yields "MI" first, then the five bytes of the switch.
    if (pending.startsWith('S') && pending.size() >= 5 && pending.at(4) == '\n')
        return 5;
    return terminatedLength(pending, "\r\n");
}

QByteArray F250Instrument::answer(const QByteArray& request)
{
    QByteArray r = request;
    while (r.endsWith('\n') || r.endsWith('\r'))
        r.chop(1);
    if (r.size() == 2 && r.at(0) == 'U') {
        const QByteArray letters = "CKFR";   // U0 Celsius, U1 Kelvin, U2 Fahrenheit, U3 ohms
        const int code = r.at(1) - '0';
        if (code >= 0 && code < letters.size())
            unitLetter = letters.at(code);
        return {};
    }
    if (r == "Q_") {
        firstAfterQuery_ = true;
        return identification + "\r\n";
    }
    if (r == "MI" || r == "MJ") {
        selected_ = r == "MI" ? 'A' : 'B';
        // The stripped r looks the same for both forms, so the original request tells them apart.
        // A bare selection only changes the input and asks for no measurement.
        if (!request.endsWith('\n'))
            return {};
        // The exchange clears the flag as it reads it, so with a box present just one measurement
        // after "Q_" is answered at once.
        if ((boxA == 0 && boxB == 0) || std::exchange(firstAfterQuery_, false))
            return reading(selected_, selected_ == 'A' ? positionA_ : positionB_);
        measurementAsked_ = true;
        return {};
    }
    if (r.size() == 4 && r.startsWith('S')) {
        const bool onA = r.at(1) == 'A';
        // An input without a box stays on channel 0, whatever number the switch names.
        const int channel = (onA ? boxA : boxB) > 0 ? r.mid(2).toInt() : 0;
        (onA ? positionA_ : positionB_) = channel;
        if (std::exchange(measurementAsked_, false))
            return reading(selected_, selected_ == 'A' ? positionA_ : positionB_);
    }
    return {};
}

QByteArray F250Instrument::reading(char input, int channel) const
{
    // A dead input stays silent even when a fixed line is set.
    if (input == deadInput)
        return {};
    if (!line.isEmpty())
        return line;
    const QByteArray key = QByteArray(1, input) + QByteArray::number(channel);
    const QByteArray value
        = values.value(key, "+" + QByteArray::number((input == 'A' ? 20 : 30) + channel / 10.0, 'f', 3));
    // Channels from 10 on use the ASCII characters that follow '9': channel 12 is "0<", so input A
    // reads "A+21.200C0<" by default.
    const QByteArray number = channel < 10 ? "0" + QByteArray::number(channel)
                                           : "0" + QByteArray(1, char(':' + channel - 10));
    return QByteArray(1, input) + value + unitLetter + number + "\r\n";
}
