#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

// A timer component (not a widget). As designed it is enabled with an interval of
// 1000 ms, like the library it stands in for: a window sets its designed values in
// its constructor. It ticks while enabled with an interval above 0, running onTimer.
// setEnabled(true) on a running timer does not restart it; setting a different
// interval on a running timer restarts it. Tests call the handlers directly and read
// isActive().
class Timer : public QObject {
public:
    Timer(QObject* parent, const QString& name);

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    int interval() const { return interval_; }
    void setInterval(int ms);
    // A coarse timer may tick up to a twentieth of its interval early or late, so the
    // ticks of many timers share one wake-up of the program.
    bool coarse() const { return timer_.timerType() == Qt::CoarseTimer; }
    void setCoarse(bool coarse);
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    // True while the timer is counting towards a tick.
    bool isActive() const { return timer_.isActive(); }
    // Milliseconds to the next tick; -1 when not active.
    int remainingMs() const { return timer_.remainingTime(); }

    std::function<void()> onTimer;

private:
    void update();

    QTimer timer_;
    bool enabled_ = true;
    int interval_ = 1000;
    int tag_ = 0;
};
