/*
 * Answers two scan requests, for 8 or 16 channels, with one line built from set fields or replaced
 * whole by a set line.
 */
#include "sim/anville_simulator.h"

AnvilleSimulator::AnvilleSimulator() : PtySimulator("\r\n") {}

AnvilleSimulator::~AnvilleSimulator()
{
    // Stops while this class's own members and answer() still exist.
    stop();
}

void AnvilleSimulator::setFields(const QStringList& fields)
{
    update([&] { fields_ = fields; });
}

void AnvilleSimulator::setLine(const QByteArray& line)
{
    update([&] { line_ = line; });
}

QByteArray AnvilleSimulator::answer(const QByteArray& request)
{
    int channels = 0;
    if (request == "/0C1A8")
        channels = 8;
    else if (request == "/0C1A16")
        channels = 16;
    else
        return {};
    if (!line_.isEmpty())
        return line_;
    QByteArray line = "/A";
    for (int channel = 1; channel <= channels; ++channel) {
        // Channels without a set field get a default: channel 3 sends "+20.3K".
        const QString field = channel <= fields_.size() ? fields_[channel - 1]
                                                        : QStringLiteral("+%1").arg(20 + channel / 10.0, 0, 'f', 1);
        line += field.toLatin1() + 'K';
    }
    return line + "0\r";
}
