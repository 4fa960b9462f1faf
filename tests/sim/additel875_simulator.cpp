/*
 * Splits the received bytes into lines and looks up the answer to each, from the public fields or
 * an override. A setpoint command changes the value that later "TEMP:TARG?" queries report.
 */
#include "sim/additel875_simulator.h"

namespace {

const QByteArray setpointCommand = "TEMP:STAT:CONT ";

}

QList<QByteArray> Additel875Simulator::answer(QByteArray& pending)
{
    QList<QByteArray> answers;
    // A line without its LF stays in pending until the rest arrives.
    for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
        QByteArray command = pending.left(end);
        pending.remove(0, end + 1);
        if (command.endsWith('\r'))
            command.chop(1);
        requests << command;
        const QByteArray line = lineFor(command);
        // An unanswered command still adds an empty entry, so answers match commands one to one.
        answers << (line.isEmpty() ? QByteArray() : line + "\r\n");
    }
    return answers;
}

QByteArray Additel875Simulator::lineFor(const QByteArray& command)
{
    if (command.startsWith(setpointCommand)) {
        // Only the text before the first comma counts: "50.00,1" stores "50.00".
        const QByteArray value = command.mid(setpointCommand.size()).split(',').value(0);
        setpoints << value;
        setpoint = value;
        return setpointAnswer;
    }
    if (overrides.contains(command))
        return overrides.value(command);
    if (command == "*IDN?")
        return identification;
    if (command == "TEMP:TARG?")
        return setpoint + ',' + unitCode;
    if (command == "MEAS:CONT?")
        return "PV," + processValue + ',' + unitCode;
    if (command == "MEAS:CH? PV")
        return "CH1," + channel1 + ",CH2," + channel2 + ',' + unitCode;
    if (command == "MEAS:TEMP?")
        return "REF," + unitCode + ',' + externalReference;
    return {};
}
