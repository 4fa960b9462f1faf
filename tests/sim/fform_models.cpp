/*
 * Answers for five readouts, each worked out from the request text and the fields of the
 * instrument. F150Instrument and AccuTemp2Instrument answer only what sets them apart and hand the
 * rest to their base class. The Hart 1529 and the Prema 3040 carry state from one command to the
 * next, so the order of commands decides what a reading says. An empty return means the request
 * goes unanswered.
 */
#include "sim/fform_models.h"

#include "sim/reading_units.h"

QByteArray Hart1502Instrument::answer(const QByteArray& request)
{
    if (request == "*IDN?")
        return identification + "\r\n";
    if (request == "T" || request == "T1")
        return reading + "\r\n";
    return {};
}

QByteArray F150Instrument::answer(const QByteArray& request)
{
    // The trimmed copy serves only the comparisons here; the base class gets the request as it
    // came. A unit command is noted and still passed on.
    const QByteArray command = request.trimmed();
    if (command == "*IDN?")
        return identification + "\r\n";
    if (command.startsWith("SENSE:TEMP:UNIT"))
        unitCommands << command;
    return Vexa7Instrument::answer(request);
}

QByteArray AccuTemp2Instrument::answer(const QByteArray& request)
{
    if (request.trimmed() == "*IDN?")
        return "TECHNE,ACCU-TEMP II,5512,3.02\r\n";
    return Cropico3001Instrument::answer(request);
}

QByteArray Hart1529Instrument::answer(const QByteArray& request)
{
    if (request == "*IDN?")
        return identification + "\r\n";
    // The prefix is 10 characters, so a size of 11 admits exactly one unit letter, at index 10.
    if (request.startsWith("UNIT:TEMP ") && request.size() == 11) {
        unit = request.at(10);
        return {};
    }
    if (request.startsWith("MEAS? ")) {
        const int channel = request.mid(6).toInt();
        measuredIn[channel] = unit;
        // With unit F, "MEAS? 2" at the default 22 degrees gives 22 * 9 / 5 + 32 = 71.6, sent as
        // "2,12:00:00,71.600,F".
        const double c = temperature(channel);
        const double value = unit == 'F' ? c * 9 / 5 + 32 : unit == 'K' ? c + 273.15 : c;
        return QByteArray::number(channel) + ",12:00:00," + QByteArray::number(value, 'f', 3) + ',' + unit + "\r\n";
    }
    if (request.startsWith("SENS") && request.endsWith(":DATA?")) {
        // "SENS" and ":DATA?" take 10 characters together, so what lies between them is the
        // channel number. The 'P' marks a probe-output read in measuredIn.
        const int channel = request.mid(4, request.size() - 10).toInt();
        measuredIn[channel] = 'P';
        return QByteArray::number(readingIn(ReadingUnit::Pt100Ohms, temperature(channel)), 'f', 4) + "\r\n";
    }
    return {};
}

QByteArray Prema3040Instrument::answer(const QByteArray& request)
{
    if (request == "*IDN?")
        return identification + "\r\n";
    if (request == "RD?") {
        // The commands are filed before the failure check, so an "ERROR" reading has its entry in
        // readings too.
        readings << pending;
        pending.clear();
        if (!failing.isEmpty() && channel_ == failing)
            return "ERROR\r\n";
        if (namesUnit)
            return values.value(channel_, "23.456") + ' ' + channel_ + ' ' + unit_ + "\r\n";
        return values.value(channel_, "23.456") + "M " + channel_ + "\r\n";
    }
    if (request.startsWith('M'))
        channel_ = request;
    else if (request == "U1")
        unit_ = "OHM";
    else if (request == "TC" || request == "TF" || request == "TK")
        unit_ = request.mid(1);
    pending << request;
    return {};
}
