#include "devices/precision/ombrel_window.h"

#include "devices/window_class_registration.h"
#include "forms/label.h"
#include "forms/string_grid.h"
#include "forms/timer.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "platform/records.h"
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
    portStateTexts_ = {.open = QStringLiteral(" Port OPEN"), .closed = QStringLiteral(" Port CLOSED")};
    Label11->setCaption(QStringLiteral("Port Closed"));
    Timer1 = pollTimer;
    Timer1->setInterval(tickMs);
    Timer2 = addOwnTimer(QStringLiteral("Timer2"), tickMs, [this] { Timer2Timer(); });
    Timer3 = addOwnTimer(QStringLiteral("Timer3"), tickMs, [this] { Timer3Timer(); });
    FormCreate();
}

void TOmbrelWindow::prepareStart()
{
    for (Timer* timer : {Timer1, Timer2, Timer3})
        timer->setEnabled(false);
    OmbrelWindowBase::prepareStart();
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

QString TOmbrelWindow::probeQuery(const QString& command, int waitMs)
{
    InstrumentConnection& link = connection();
    link.write(toWindows1252(command) + '\r');
    sleepMs(waitMs);
    QByteArray reply;
    for (int grace = 0;; ++grace) {
        const int waiting = std::max(link.bytesWaiting(), 0);
        for (int i = 0; i < waiting; ++i) {
            const QByteArray byte = link.read(1);
            if (byte.isEmpty() || byte.at(0) == '\r')
                return fromWindows1252(reply);
            if (reply.size() < maxProbeReplyLength)
                reply += byte;
        }
        if (grace >= probeReplyGraceMs)
            return fromWindows1252(reply);
        sleepMs(1);
    }
}

void TOmbrelWindow::ReadUserProbes()
{
    trafficLog().add(QStringLiteral("User probe check started: ") + timeText(Clock::now()));
    InstrumentConnection& link = connection();
    link.purge(true, false);
    const QString countReply = probeQuery(probeCountCommand, 500);
    const int n = probeCount(countReply);
    trafficLog().add(QStringLiteral("User probe count: ") + countReply);
    link.purge(true, true);
    sizeProbeGrid(n);
    if (n == 0)
        return;
    static const char* const stems[] = {"PROB:NAME", "PROB:SER", "PROB:TYP"};
    for (int column = 1; column <= 3; ++column) {
        for (int i = 1; i <= n; ++i) {
            const QString command = QString::fromLatin1(stems[column - 1]) + QString::number(i) + QLatin1Char('?');
            const QString reply = probeQuery(command, 200);
            StringGrid3->setCell(column, i, reply);
            link.purge(true, true);
            trafficLog().add(command + QStringLiteral(" : ") + reply);
            addStatusStar();
        }
    }
    trafficLog().add(QStringLiteral("User probe check done: ") + timeText(Clock::now()));
}

void TOmbrelWindow::requestNextChannel()
{
    sleepMs(250);
    sendRequestOf(CurrentChannel);
}

void TOmbrelWindow::restartAfterSilence()
{
    CurrentChannel = 0;
    Timer1->setInterval(tickMs);
    SendCommand(identifyCommand);
}

REGISTER_WINDOW_CLASS(TOmbrelWindow)
