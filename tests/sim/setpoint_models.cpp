/*
 * Simulates instruments whose setpoint can be read and changed, with one shared answer() around a
 * protocol for each kind. answer() clears the taken flag and calls answerRequest(), which either
 * replies to a query or hands a new value to takeSetpoint() or tookSetpoint(), and these raise the
 * flag. From the flag and the mode chosen in answerSetpoints(), answer() then decides whether a
 * confirmation goes out now, is held for a later reply or is left out.
 */
#include "sim/setpoint_models.h"

#include <cmath>
#include <utility>

bool SetpointInstrument::takeSetpoint(const QByteArray& request, const QByteArray& prefix)
{
    if (!request.startsWith(prefix))
        return false;
    bool ok = false;
    const double value = request.mid(prefix.size()).toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return false;
    tookSetpoint(value);
    return true;
}

void SetpointInstrument::tookSetpoint(double value)
{
    setpoint = value;
    setpointTaken_ = true;
}

void SetpointInstrument::answerSetpoints(SetpointAnswer when, const QByteArray& text)
{
    setpointAnswer_ = when;
    setpointAnswerText_ = text;
    // A confirmation still owed under the former mode is dropped, so it cannot turn up in a later
    // reply.
    answerOwed_.clear();
}

QByteArray SetpointInstrument::answer(const QByteArray& request)
{
    setpointTaken_ = false;
    QByteArray reply = answerRequest(request);
    // The odd text replaces the reply only after answerRequest() has run, so a setpoint command
    // listed there still takes effect.
    if (const auto odd = oddReplies.find(request); odd != oddReplies.end())
        reply = odd->second;
    if (setpointTaken_ && setpointAnswer_ != SetpointAnswer::None) {
        if (setpointAnswer_ == SetpointAnswer::AtOnce)
            return reply + setpointAnswerText_;
        // Only one confirmation is held: a second setpoint command before the next reply
        // overwrites it.
        answerOwed_ = setpointAnswerText_;
        return reply;
    }
    // A request that gets no reply leaves the owed confirmation waiting for one that does.
    if (reply.isEmpty() || answerOwed_.isEmpty())
        return reply;
    const QByteArray owed = std::exchange(answerOwed_, QByteArray());
    // With "OK" and CR LF owed, a reply "t: 20.000 C" goes out behind it in the first mode and in
    // front of it in the other. AtOnce cannot occur here, as it owes nothing and a change of mode
    // clears the debt.
    return setpointAnswer_ == SetpointAnswer::BeforeNextReply ? owed + reply : reply + owed;
}

QByteArray HaakeInstrument::answerRequest(const QByteArray& request)
{
    if (request == "F1")
        return QByteArray::number(temperature, 'f', 2) + "$C \r";
    if (request == "S")
        return QByteArray::number(setpoint, 'f', 2) + "$C \r";
    if (request.startsWith("S  ")) {
        bool ok = false;
        // The value must be a whole number: "S  3050" sets 30.5, while "S  30.5" fails to parse
        // and leaves the setpoint alone.
        const int hundredths = request.mid(3).toInt(&ok);
        if (ok)
            tookSetpoint(hundredths / 100.0);
    }
    return {};
}

QByteArray Hart7012Instrument::answerRequest(const QByteArray& request)
{
    if (request == "t")
        return "t: " + QByteArray::number(temperature, 'f', 3) + " C\r\n";
    if (request == "s")
        return setpointName + ": " + QByteArray::number(setpoint, 'f', 3) + " C\r\n";
    takeSetpoint(request, "s=");
    return {};
}

QByteArray LaudaInstrument::answerRequest(const QByteArray& request)
{
    const auto line = [this](double value) {
        // The width is a minimum: at 8, "20.00" gets three leading blanks, and a longer value is
        // never cut.
        return QByteArray::number(value, 'f', 2).rightJustified(fieldWidth, ' ') + "\r\n";
    };
    if (request == "IN_SP_00")
        return line(setpoint);
    if (request == "IN_PV_00")
        return line(temperature);
    takeSetpoint(request, "OUT_SP_00_");
    return {};
}

QByteArray VwrInstrument::answerRequest(const QByteArray& request)
{
    const auto line = [this](double value) {
        // The blank belongs to the unit, so without one the number is followed directly by CR LF.
        return QByteArray::number(value, 'f', 2) + (unit.isEmpty() ? QByteArray() : " " + unit) + "\r\n";
    };
    if (request == "S ?")
        return line(setpoint);
    if (request == "F ?")
        return line(temperature);
    takeSetpoint(request, "S ");
    return {};
}

QByteArray FlukeWellInstrument::answerRequest(const QByteArray& request)
{
    const auto line = [this](double value) {
        return QByteArray::number(value, 'f', 3) + (unit.isEmpty() ? QByteArray() : " " + unit) + "\r\n";
    };
    const auto lettered = [this](const QByteArray& name, double value) {
        return name + ": " + QByteArray::number(value, 'f', 3) + " " + letterUnit + "\r\n";
    };
    if (request == "SOUR:SPO?")
        return line(setpoint);
    if (request == "SOUR:SENS:DATA?")
        return line(temperature);
    if (request == "CALC1:DATA?")
        return line(temperature + referenceOffset);
    if (request == "CALC2:DATA?")
        return line(userInput);
    if (request == "SENS1:DATA?" || request == "SENS2:DATA?")
        return line(probeOutput);
    if (request == "t")
        return lettered("t", temperature);
    if (request == "s")
        return lettered(setpointName, setpoint);
    // This is the same value as "CALC1:DATA?" but always without a unit: a temperature of 20 gives
    // "20.125".
    if (request == "READ?")
        return QByteArray::number(temperature + referenceOffset, 'f', 3) + "\r\n";
    if (request == "OUTP:STAT 1")
        outputOn = true;
    // Each prefix is tried only if the one before it was refused, so a request sets the setpoint
    // at most once.
    if (!takeSetpoint(request, "SOUR:SPO ") && !takeSetpoint(request, "s="))
        takeSetpoint(request, "s ");
    return {};
}

QByteArray KambicInstrument::answerRequest(const QByteArray& request)
{
    if (request == "TXD") {
        // The old format rounds the setpoint to one decimal, so 25.04 reads back as "Ts=25.0"
        // although the full value is kept.
        if (firmware == Firmware::Old)
            return "Tm=" + QByteArray::number(temperature, 'f', 3) + " Ts=" + QByteArray::number(setpoint, 'f', 1)
                   + "\r\n";
        return "T=" + QByteArray::number(temperature, 'f', 2) + " Tset=" + QByteArray::number(setpoint, 'f', 2)
               + " PWR=40\r\n";
    }
    takeSetpoint(request, "SETTEMP=");
    return {};
}

QByteArray MensorInstrument::answerRequest(const QByteArray& request)
{
    if (request == "Setpt?")
        return " " + QByteArray::number(setpoint, 'f', 3) + "\r\n";
    if (request == "A?")
        return " " + QByteArray::number(temperature, 'f', 3) + "\r\n";
    // The mode keeps the command word itself; the setpoint attempt below then finds no prefix and
    // changes nothing.
    if (request == "Vent" || request == "Control")
        mode = request;
    takeSetpoint(request, "Setpt ");
    return {};
}
