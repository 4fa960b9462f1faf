#include "devices/precision/ombrel_window.h"

#include "devices/common/engine/command_chain.h"
#include "devices/window_class_registration.h"
#include "forms/label.h"
#include "forms/string_grid.h"
#include "forms/timer.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "platform/waits.h"

using namespace OmbrelProtocol;

namespace {

constexpr int tickMs = 2000;
// A reply still arriving when the wait is over is read to its end for this long.
constexpr int probeReplyGraceMs = 100;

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
    SendCommand(identifyCommand);
    Label11->setCaption(QStringLiteral("Starting *"));
    Timer1->setEnabled(true);
}

void TOmbrelWindow::identifyAgain()
{
    SendCommand(identifyCommand);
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
    Timer1->setEnabled(false);
    if (!running())
        return;
    ReadUserProbes();
    SendCommand(expansionCommand);
    Timer1->setEnabled(true);
}

void TOmbrelWindow::ReadUserProbes()
{
    // The queries are written and read here and now, outside the poll: each reply is
    // what waits at the port once the query's wait is over.
    trafficLog().add(QStringLiteral("User probe check started: ") + timeText(Clock::now()));
    int n = 0;
    CommandChain()
        .purgeInput()
        .writeText(probeCountCommand)
        .wait(500)
        .readLine(probeReplyGraceMs,
                  [&](const QString& line) {
                      const QString reply = line.left(maxProbeReplyLength);
                      n = probeCount(reply);
                      trafficLog().add(QStringLiteral("User probe count: ") + reply);
                  })
        .purgeInput()
        .run(session());
    sizeProbeGrid(n);
    if (n == 0)
        return;
    CommandChain fields;
    for (int column = 1; column <= 3; ++column) {
        for (int i = 1; i <= n; ++i) {
            const QString query = probeFieldQuery(column, i);
            fields.writeText(query).wait(200).readLine(probeReplyGraceMs, [this, query, column, i](const QString& line) {
                const QString reply = line.left(maxProbeReplyLength);
                StringGrid3->setCell(column, i, reply);
                trafficLog().add(query + QStringLiteral(" : ") + reply);
                addStatusStar();
            });
            fields.purgeInput();
        }
    }
    fields.run(session());
    trafficLog().add(QStringLiteral("User probe check done: ") + timeText(Clock::now()));
}

void TOmbrelWindow::restartAfterSilence()
{
    CurrentChannel = 0;
    Timer1->setInterval(tickMs);
    SendCommand(identifyCommand);
}

REGISTER_WINDOW_CLASS(TOmbrelWindow)
