/*
 * Runs the thermometer over a serial port, with timers spacing out the opening steps. The start
 * sends the remote command and arms Timer2, which asks for the identification and enables the
 * polling Timer1. Once identified, Timer1 rests while Timer3 waits, then polling resumes and the
 * user probes are read.
 */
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
    // Draws the new caption at once instead of at the next paint event.
    Label11->repaint();
    Timer1->setInterval(tickMs);
    SendCommand(remoteCommand, false);
    Timer2->setEnabled(true);
}

void TOmbrelWindow::Timer2Timer()
{
    // One shot: startCycle() arms it again at the next start.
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
    // Polling stops for the pause before the probes are read; Timer3Timer() turns it on again.
    Timer1->setEnabled(false);
    Timer3->setEnabled(true);
}

void TOmbrelWindow::Timer3Timer()
{
    Timer3->setEnabled(false);
    // The run may have been stopped during the two seconds of waiting, and then polling must not
    // resume.
    if (!running())
        return;
    Timer1->setEnabled(true);
    readUserProbes();
}

void TOmbrelWindow::logProbeField(const QString& query, const QString& reply)
{
    OmbrelWindowBase::logProbeField(query, reply);
    addStatusStar();
}

void TOmbrelWindow::restartAfterSilence()
{
    // The remote command is not sent again; the conversation restarts from the identification and
    // the first channel.
    CurrentChannel = 0;
    Timer1->setInterval(tickMs);
    askIdentification();
}

REGISTER_WINDOW_CLASS(TOmbrelWindow)
