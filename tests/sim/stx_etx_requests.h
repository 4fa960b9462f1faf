#pragma once

#include <QByteArray>

// Requests framed STX ... ETX. A byte outside a frame is heard alone, so a loose byte
// before a frame (an instrument's wake-up bytes, line noise) does not hide the frame.
inline qsizetype stxEtxRequestLength(const QByteArray& pending)
{
    if (pending.isEmpty())
        return 0;
    if (pending.at(0) != '\x02')
        return 1;
    return pending.indexOf('\x03') + 1;
}

// The text between STX and ETX; empty for a loose byte.
inline QByteArray stxEtxRequestText(const QByteArray& request)
{
    if (request.size() < 2 || !request.startsWith('\x02') || !request.endsWith('\x03'))
        return {};
    return request.mid(1, request.size() - 2);
}
