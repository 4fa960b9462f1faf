#include "platform/waits.h"

#include "platform/clock.h"
#include "platform/manual_wait_hook.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <utility>

namespace {
constexpr int manualRealWaitCapMs = 2;

std::function<void()>& manualWaitHook()
{
    static std::function<void()> hook;
    return hook;
}

void runManualWaitHook()
{
    if (const std::function<void()> hook = manualWaitHook())
        hook();
}
} // namespace

void setManualWaitHook(std::function<void()> hook)
{
    manualWaitHook() = std::move(hook);
}

void sleepMs(int ms)
{
    if (ms <= 0)
        return;
    if (Clock::isManual()) {
        QThread::msleep(std::min(ms, manualRealWaitCapMs));
        runManualWaitHook();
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
        runManualWaitHook();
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
