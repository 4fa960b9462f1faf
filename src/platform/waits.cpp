#include "platform/waits.h"

#include "platform/clock.h"
#include "platform/manual_wait_hook.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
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
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The wait sleeps until an event comes or the time is up, rather than waking every
    // millisecond to look: a switchbox master spends most of each channel in such waits,
    // and looking a thousand times a second cost more than everything else it does.
    QTimer end;
    end.setSingleShot(true);
    end.setTimerType(Qt::PreciseTimer);
    for (qint64 left = ms - timer.elapsed(); left > 0; left = ms - timer.elapsed()) {
        end.start(int(left));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}
