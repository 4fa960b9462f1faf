/*
 * Answers the identification query itself and files each CONF:TEMP command under the channel last
 * chosen, leaving other replies to Vexa7Simulator.
 */
#include "sim/cropico3001_simulator.h"

Cropico3001Simulator::~Cropico3001Simulator()
{
    stop();
}

QByteArray Cropico3001Simulator::configurationOf(const QByteArray& channel)
{
    QByteArray configuration;
    update([&] { configuration = configurations_.value(channel); });
    return configuration;
}

QByteArray Cropico3001Simulator::answer(const QByteArray& request)
{
    const QByteArray command = request.trimmed();
    if (command == "*IDN?")
        return "CROPICO,3001,12345,1.04\r\n";
    // Both commands are only noted here and still go on to the base for their answer.
    if (command.startsWith("CONF:CHAN "))
        selected_ = command.mid(10);
    else if (command.startsWith("CONF:TEMP:"))
        configurations_[selected_] = command;
    return Vexa7Simulator::answer(request);
}
