/*
 * Answers one-byte requests: 'h' gives the identification, 'a' two resistances and 'b' two
 * temperatures, each value as four bytes after the echoed letter. The setters change the values
 * inside update(), and answer() reads them at the next request.
 */
#include "sim/jofra_dti_simulator.h"

#include <cstring>

const QByteArray JofraDtiSimulator::defaultIdentification = "HJOFRA DTI-1000 V2.04 SN 04711930";

JofraDtiSimulator::JofraDtiSimulator() : PtySimulator(QByteArray()) {}

JofraDtiSimulator::~JofraDtiSimulator()
{
    // Called here because the base destructor runs only after this class's members and overrides
    // are gone.
    stop();
}

void JofraDtiSimulator::setIdentification(const QByteArray& reply)
{
    update([&] { identification_ = reply; });
}

void JofraDtiSimulator::setResistances(float a, float b)
{
    update([&] { resistances_ = {a, b}; });
}

void JofraDtiSimulator::setTemperatures(float a, float b)
{
    update([&] { temperatures_ = {a, b}; });
}

QByteArray JofraDtiSimulator::bigEndian(float value)
{
    quint32 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray bytes;
    // Highest byte first whatever the host's order: 1.0f goes out as 3F 80 00 00.
    for (int i = 3; i >= 0; --i)
        bytes.append(char((bits >> (8 * i)) & 0xFF));
    return bytes;
}

qsizetype JofraDtiSimulator::requestLength(const QByteArray& pending, const QByteArray&)
{
    // The 0 for an empty buffer keeps request.at(0) in answer() within range.
    return pending.isEmpty() ? 0 : 1;
}

QByteArray JofraDtiSimulator::answer(const QByteArray& request)
{
    switch (request.at(0)) {
    case 'h':
        return identification_;
    case 'a':
        return "a" + bigEndian(resistances_.first) + bigEndian(resistances_.second);
    case 'b':
        return "b" + bigEndian(temperatures_.first) + bigEndian(temperatures_.second);
    default:
        return {};
    }
}
