/*
 * Runs the instrument's model inside the caller's own write(): bytes gather in pending_, complete
 * requests are answered in order, and the replies queue in waiting_ for read().
 */
#include "sim/in_process_line.h"

#include "sim/instrument_model.h"

#include <QThread>

bool InProcessLine::open(const QString&)
{
    // Without a model the line stays closed, and write() relies on that when it uses model_.
    open_ = model_ != nullptr;
    return open_;
}

QByteArray InProcessLine::read(int maxBytes)
{
    const QByteArray bytes = waiting_.left(maxBytes);
    waiting_.remove(0, bytes.size());
    return bytes;
}

bool InProcessLine::write(const QByteArray& bytes)
{
    if (!open_)
        return false;
    pending_ += bytes;
    const QByteArray& terminator = model_->terminator();
    // One write may complete several requests or none; an unfinished one stays in pending_ for the
    // next write.
    for (;;) {
        const qsizetype length = model_->requestLength(pending_);
        if (length <= 0 || length > pending_.size())
            break;
        QByteArray request = pending_.left(length);
        pending_.remove(0, length);
        if (!terminator.isEmpty() && request.endsWith(terminator))
            request.chop(terminator.size());
        const QByteArray reply = answer(request);
        if (!reply.isEmpty()) {
            waiting_ += reply;
            ++replies;
        }
    }
    return true;
}

void InProcessLine::purge(bool input, bool)
{
    // Only unread replies are dropped; a half-written request in pending_ remains.
    if (input)
        waiting_.clear();
}

bool InProcessLine::waitForBytes(int ms)
{
    if (!waiting_.isEmpty())
        return true;
    if (open_ && ms > 0)
        QThread::msleep(ms);
    return false;
}

QByteArray InProcessLine::answer(const QByteArray& request)
{
    return model_->answer(request);
}
