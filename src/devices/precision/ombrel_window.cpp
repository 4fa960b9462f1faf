#include "devices/precision/ombrel_window.h"

#include "devices/window_class_registration.h"
#include "forms/label.h"
#include "forms/string_grid.h"
#include "forms/timer.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "platform/records.h"
#include "platform/waits.h"

#include <memory>

using namespace OmbrelProtocol;

namespace {

constexpr int tickMs = 2000;

}

TOmbrelWindow::TOmbrelWindow()
    : OmbrelWindowBase(QStringLiteral("TOmbrelWindow"), QStringLiteral("Dravenor Ombrel Precision Thermometer MS"),
                       frameNames())
{
    serialSetup_ = {.line = {9600, 8, 'N', 1}, .raiseRts = true, .setQueueSizes = true};
    startStopsTimers_ = true;
    Label11->setCaption(QStringLiteral("Port Closed"));
    Timer1 = pollTimer;
    Timer1->setInterval(tickMs);
    Timer2 = addOwnTimer(QStringLiteral("Timer2"), tickMs, [this] { Timer2Timer(); });
    Timer3 = addOwnTimer(QStringLiteral("Timer3"), tickMs, [this] { Timer3Timer(); });
    FormCreate();
}

void TOmbrelWindow::startCycle()
{
    Label11->setCaption(QStringLiteral("Port Open"));
    Label11->repaint();
    Timer1->setInterval(tickMs);
    SendCommand(remoteCommand, false);
    Timer2->setEnabled(true);
}

void TOmbrelWindow::Timer2Timer()
{
    Timer2->setEnabled(false);
    askIdentification();
    Label11->setCaption(QStringLiteral("Starting *"));
    Timer1->setEnabled(true);
}

void TOmbrelWindow::identifyAgain()
{
    askIdentification();
    sleepMs(20);
    watchdog().stamp();
}

void TOmbrelWindow::identified()
{
    Timer1->setEnabled(false);
    Timer3->setEnabled(true);
}

void TOmbrelWindow::Timer3Timer()
{
    Timer3->setEnabled(false);
    if (!running())
        return;
    Timer1->setEnabled(true);
    ReadUserProbes();
}

void TOmbrelWindow::askProbe(const QString& query, std::function<void(const QString& reply)> file,
                             std::function<void()> next)
{
    // Given up on by its own answer time, a tick inside the window's wait, so the silence
    // restart does not end the check: the session still owes the answer as long as this
    // instrument may take, and files it where it was asked whenever it comes. One that
    // never comes is filed as nothing, and the check goes on.
    const auto answered = [file, next](const QString& line) {
        file(line.left(maxProbeReplyLength));
        next();
    };
    session().ask({.bytes = toWindows1252(query) + session().settings().terminator,
                   .handler = answered,
                   .lateHandler = answered,
                   .answerMs = int(session().settings().cycle.watchdog.ms) - tickMs,
                   .noAnswer = [answered] { answered(QString()); }});
}

void TOmbrelWindow::ReadUserProbes()
{
    trafficLog().add(QStringLiteral("User probe check started: ") + timeText(Clock::now()));
    auto count = std::make_shared<int>(0);
    askProbe(
        probeCountCommand,
        [this, count](const QString& reply) {
            *count = probeCount(reply);
            trafficLog().add(QStringLiteral("User probe count: ") + reply);
        },
        [this, count] {
            sizeProbeGrid(*count);
            if (*count == 0)
                askExpansion();
            else
                readProbeField(1, 1, *count);
        });
}

void TOmbrelWindow::readProbeField(int column, int probe, int count)
{
    const QString query = probeFieldQuery(column, probe);
    askProbe(
        query,
        [this, query, column, probe](const QString& reply) {
            if (probe < StringGrid3->rowCount())
                StringGrid3->setCell(column, probe, reply);
            trafficLog().add(query + QStringLiteral(" : ") + reply);
            addStatusStar();
        },
        [this, column, probe, count] {
            if (probe < count) {
                readProbeField(column, probe + 1, count);
            } else if (column < 3) {
                readProbeField(column + 1, 1, count);
            } else {
                trafficLog().add(QStringLiteral("User probe check done: ") + timeText(Clock::now()));
                askExpansion();
            }
        });
}

void TOmbrelWindow::restartAfterSilence()
{
    CurrentChannel = 0;
    Timer1->setInterval(tickMs);
    askIdentification();
}

REGISTER_WINDOW_CLASS(TOmbrelWindow)
