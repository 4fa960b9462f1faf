#include "platform/waits.h"

#include "platform/clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>

namespace {
constexpr int manualRealWaitCapMs = 2;
}

void sleepMs(int ms)
{
    if (ms <= 0)
        return;
    if (Clock::isManual()) {
        QThread::msleep(std::min(ms, manualRealWaitCapMs));
        Clock::advanceMs(ms);
        return;
    }
    QThread::msleep(ms);
}

void pumpMessagesFor(int ms)
{
    if (Clock::isManual()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(std::min(std::max(ms, 0), manualRealWaitCapMs));
        Clock::advanceMs(ms);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    QElapsedTimer timer;
    timer.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (timer.elapsed() < ms)
            QThread::msleep(1);
    } while (timer.elapsed() < ms);
}
