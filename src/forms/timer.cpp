#include "forms/timer.h"

#include "forms/control_base.h"

Timer::Timer(QObject* parent, const QString& name) : QObject(parent)
{
    nameComponent(this, name);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (onTimer)
            onTimer();
    });
    update();
}

void Timer::setEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    update();
}

void Timer::setInterval(int ms)
{
    if (ms == interval_)
        return;
    interval_ = ms;
    timer_.stop();
    update();
}

void Timer::setCoarse(bool coarse)
{
    timer_.setTimerType(coarse ? Qt::CoarseTimer : Qt::PreciseTimer);
    // The type takes effect when the timer starts.
    if (timer_.isActive()) {
        timer_.stop();
        update();
    }
}

void Timer::update()
{
    if (enabled_ && interval_ > 0) {
        if (!timer_.isActive())
            timer_.start(interval_);
    } else {
        timer_.stop();
    }
}
