#include "sim/julabo_line.h"

QByteArray JulaboLine::read(int maxBytes)
{
    const QByteArray bytes = waiting_.left(maxBytes);
    waiting_.remove(0, bytes.size());
    return bytes;
}

bool JulaboLine::write(const QByteArray& bytes)
{
    for (char byte : bytes) {
        if (byte != '\r') {
            request_.append(byte);
            continue;
        }
        QByteArray reply = bath.answer(request_);
        if (reply.isEmpty() && answersEveryCommand)
            reply = "OK\r\n";
        if (!reply.isEmpty()) {
            waiting_ += reply;
            ++replies;
        }
        request_.clear();
    }
    return true;
}

void JulaboLine::purge(bool input, bool)
{
    if (input)
        waiting_.clear();
}
