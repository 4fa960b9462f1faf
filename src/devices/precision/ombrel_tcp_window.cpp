/*
 * Runs the thermometer over a TCP connection, leaving the connection to net_ and most of the
 * conversation to the base class, whose hooks are overridden here. A start sends the remote
 * command and arms the one-shot Timer1a, which asks for the identification; the user probes are
 * read after that. Fixed pauses come before most of the later requests. After silence, net_ either
 * has the question asked again or reconnects.
 */
#include "devices/precision/ombrel_tcp_window.h"

#include "devices/window_class_registration.h"
#include "forms/button.h"
#include "forms/label.h"
#include "forms/panel.h"
#include "forms/string_grid.h"
#include "forms/timer.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "platform/waits.h"

using namespace OmbrelProtocol;

int TOmbrelTCPWindow::instrumentPort = 1000;
const QString TOmbrelTCPWindow::addressFileName = QStringLiteral("Obripaddress.txt");
const QString TOmbrelTCPWindow::defaultAddress = QStringLiteral("192.168.1.200");

namespace {

constexpr int startRows = 3;

// Begins with the base window's names, so that only the two components called differently here are
// replaced.
InstrumentFrameNames tcpNames()
{
    InstrumentFrameNames n = OmbrelWindowBase::frameNames();
    n.startButton = QStringLiteral("Button17");
    n.pollTimer = QStringLiteral("Timer4");
    return n;
}

NetworkScheme::Options schemeOptions()
{
    // The port is passed as a function, so a change to instrumentPort made after construction
    // still shows at the next call.
    return {.addressFile = TOmbrelTCPWindow::addressFileName,
            .defaultAddress = TOmbrelTCPWindow::defaultAddress,
            .port = [] { return TOmbrelTCPWindow::instrumentPort; },
            .progressColour = QColor(0x80, 0x80, 0),
            .connectTimerName = QStringLiteral("Timer2a"),
            .connectedAt = NetworkScheme::ConnectedAt::Connect,
            .connectTimeout = NetworkScheme::ConnectTimeout::ShowFailed};
}

}

// net_ is built from the session, the traffic log and the bar of the base class, which exist by
// then because bases are constructed before members.
TOmbrelTCPWindow::TOmbrelTCPWindow()
    : OmbrelWindowBase(QStringLiteral("TOmbrelTCPWindow"), QStringLiteral("Dravenor Ombrel Precision Thermometer TCP"),
                       tcpNames()),
      net_(session(), trafficLog(), bar, schemeOptions(),
           {.makeTimer = [this](const QString& name, int ms,
                                std::function<void()> tick) { return addOwnTimer(name, ms, std::move(tick)); },
            .showInterface = [this] { showInterfacePage(); }})
{
    // The watchdog restarts the conversation, and connects again when the line dropped.
    watchdogPolicy_.stampedBySends = false;
    Button17 = startButton;
    Button1 = net_.addressButton;
    Panel1a = net_.statusPanel;
    Timer2a = net_.connectTimer;
    keepHidden(Label11);
    Timer4 = pollTimer;
    Timer4->setInterval(400);
    Timer1a = addOwnTimer(QStringLiteral("Timer1a"), 5000, [this] { Timer1aTimer(); });
    FormCreate();
}

QString TOmbrelTCPWindow::connectionTarget() const
{
    return net_.address();
}

void TOmbrelTCPWindow::prepareStart()
{
    // Stops a shot left over from an earlier start, which would otherwise ask for the
    // identification before the new connection has had its five seconds.
    Timer1a->setEnabled(false);
    net_.prepareStart();
}

void TOmbrelTCPWindow::runStart()
{
    // The base does the starting; when it did not succeed, the grid and flags are left as they
    // are.
    OmbrelWindowBase::runStart();
    if (!running())
        return;
    // Until the expansion reply, the first three rows stand for the channels, all logged.
    setTrendRows(startRows);
    // One more than the channels, for the heading row.
    StringGrid1->setRowCount(startRows + 1);
    // ChannelOn is indexed from 1: channels 1 to 3 are switched on and 4 to 8 off, as far as the
    // array reaches.
    for (int i = 1; i <= 8 && std::size_t(i) < ChannelOn.size(); ++i)
        ChannelOn[std::size_t(i)] = i <= startRows ? 1 : 0;
    for (int row = 1; row <= startRows; ++row) {
        // The cell shows what the flag below holds, so the two are set together.
        StringGrid1->setCell(5, row, QStringLiteral("TRUE"));
        if (std::size_t(row) < RowLogFlags.size())
            RowLogFlags[std::size_t(row)] = true;
    }
}

void TOmbrelTCPWindow::reportOpenFailure()
{
    // The socket's refusal has shown its box already.
}

void TOmbrelTCPWindow::startCycle()
{
    Label11->setCaption(QStringLiteral("Port Open"));
    SendCommand(remoteCommand, false);
    Timer1a->setInterval(5000);
    Timer1a->setEnabled(true);
}

void TOmbrelTCPWindow::Timer1aTimer()
{
    // Makes the timer fire once per start; left enabled, it would repeat the identification every
    // five seconds amid the readings.
    Timer1a->setEnabled(false);
    askIdentification();
}

// ---------------------------------------------------------------- conversation

void TOmbrelTCPWindow::identified()
{
    sleepMs(200);
    readUserProbes();
}

void TOmbrelTCPWindow::identifyAgain()
{
    sleepMs(200);
    askIdentification();
}

void TOmbrelTCPWindow::logProbe(const QString& text)
{
    trafficLog().addBeyondLimit(text);
}

void TOmbrelTCPWindow::logProbeField(const QString&, const QString& reply)
{
    logProbe(QStringLiteral("User probe: ") + reply);
}

void TOmbrelTCPWindow::requestNextChannel()
{
    // Pauses before the request for CurrentChannel, which has to be set already when this is
    // called.
    sleepMs(250);
    sendRequestOf(CurrentChannel);
}

void TOmbrelTCPWindow::restartAfterSilence()
{
    // Reset first, so that the readings begin at the first channel whether the question is
    // repeated or the line is connected anew.
    CurrentChannel = 0;
    net_.askAgainOrReconnect([this] { askIdentification(); });
}

REGISTER_WINDOW_CLASS(TOmbrelTCPWindow)
