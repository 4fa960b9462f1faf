#include "devices/precision/ombrel_tcp_window.h"

#include "devices/common/network_connection.h"
#include "devices/window_class_registration.h"
#include "forms/button.h"
#include "forms/label.h"
#include "forms/panel.h"
#include "forms/string_grid.h"
#include "forms/timer.h"
#include "platform/app_paths.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/file_access.h"
#include "platform/number_text.h"
#include "platform/records.h"
#include "platform/waits.h"

#include <QPointer>

using namespace OmbrelProtocol;

int TOmbrelTCPWindow::instrumentPort = 1000;
const QString TOmbrelTCPWindow::addressFileName = QStringLiteral("Obripaddress.txt");
const QString TOmbrelTCPWindow::defaultAddress = QStringLiteral("192.168.1.200");

namespace {

constexpr int connectTimeoutMs = 10000;
constexpr int startRows = 3;
const QString connecting = QStringLiteral("Status: Connecting");
const QString addressPrompt = QStringLiteral("Please enter a valid IP address");

InstrumentFrameNames tcpNames()
{
    InstrumentFrameNames n = OmbrelWindowBase::frameNames();
    n.startButton = QStringLiteral("Button17");
    n.pollTimer = QStringLiteral("Timer4");
    return n;
}

std::optional<QString> addressFileLine()
{
    const FileContents file = readRegularFile(besideExecutable(TOmbrelTCPWindow::addressFileName), SettingsFileMaxSize);
    if (!file.ok())
        return std::nullopt;
    QString text = fromWindows1252(file.bytes);
    text = text.left(text.indexOf(QLatin1Char('\n')));
    if (text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}

}

TOmbrelTCPWindow::TOmbrelTCPWindow()
    : OmbrelWindowBase(QStringLiteral("TOmbrelTCPWindow"), QStringLiteral("Dravenor Ombrel Precision Thermometer TCP"),
                       tcpNames())
{
    useConnection(std::make_unique<NetworkConnection>(instrumentPort));
    // The watchdog restarts the conversation, and connects again when the line dropped.
    watchdogPolicy_.stampedBySends = false;
    Button17 = startButton;
    Button1 = new Button(bar, QStringLiteral("Button1"));
    Button1->setCaption(QStringLiteral("Set IP Address"));
    Button1->setBounds(90, 42, 90, 25);
    Button1->onClick = [this] { Button1Click(); };
    Panel1a = new Panel(bar, QStringLiteral("Panel1a"));
    Panel1a->setBounds(8, 4, 300, 20);
    Panel1a->setColor(QColor(0xFF, 0xFB, 0xF0));
    Panel1a->setCaption(QString());
    Panel1a->onClick = [this] { showInterfacePage(); };
    Label11->setVisible(false);
    Timer4 = pollTimer;
    Timer4->setInterval(400);
    Timer1a = addOwnTimer(QStringLiteral("Timer1a"), 5000, [this] { Timer1aTimer(); });
    Timer2a = addOwnTimer(QStringLiteral("Timer2a"), 400, [this] { Timer2aTimer(); });

    InstrumentConnection& link = connection();
    link.onClosedByPeer = [this, previous = link.onClosedByPeer] {
        previous();
        Panel1a->setCaption(QStringLiteral("Status: Disconnected."));
    };
    link.onFailed = [this, previous = link.onFailed](const QString& why) {
        previous(why);
        // A connection that fails or is refused is reported; a watchdog that keeps
        // reconnecting to a dead line reports it once.
        if (!failureShown_) {
            failureShown_ = true;
            dialogs().warning(why);
        }
    };
    link.onConnected = [this, previous = link.onConnected] {
        failureShown_ = false;
        previous();
    };
    link.onBytesArrived = [this, previous = link.onBytesArrived] {
        Panel1a->setFontColor(Qt::black);
        Panel1a->setCaption(QStringLiteral("Status: Connected"));
        previous();
    };
    FormCreate();
}

QString TOmbrelTCPWindow::connectionTarget() const
{
    return addressFileLine().value_or(defaultAddress);
}

void TOmbrelTCPWindow::prepareStart()
{
    for (Timer* timer : {Timer1a, Timer2a})
        timer->setEnabled(false);
    ProbeQueryActive = false;
    failureShown_ = false;
    static_cast<NetworkConnection&>(connection()).socket().setPort(instrumentPort);
    connectStart_ = Clock::monotonicMs();
    Timer2a->setEnabled(true);
}

void TOmbrelTCPWindow::runStart()
{
    OmbrelWindowBase::runStart();
    if (!running())
        return;
    Panel1a->setFontColor(Qt::black);
    Panel1a->setCaption(connecting + QLatin1Char('.'));
    // Until the expansion reply, the first three rows stand for the channels, all logged.
    setTrendRows(startRows);
    StringGrid1->setRowCount(startRows + 1);
    for (int i = 1; i <= 8 && std::size_t(i) < ChannelOn.size(); ++i)
        ChannelOn[std::size_t(i)] = i <= startRows ? 1 : 0;
    for (int row = 1; row <= startRows; ++row) {
        StringGrid1->setCell(5, row, QStringLiteral("TRUE"));
        if (std::size_t(row) < RowLogFlags.size())
            RowLogFlags[std::size_t(row)] = true;
    }
}

void TOmbrelTCPWindow::reportOpenFailure()
{
    // The refusal has shown its box already; there is nothing to wait for.
    Timer2a->setEnabled(false);
}

void TOmbrelTCPWindow::Timer2aTimer()
{
    if (Clock::monotonicMs() < connectStart_ + connectTimeoutMs) {
        Panel1a->setFontColor(QColor(0x80, 0x80, 0));
        QString text = Panel1a->caption() + QLatin1Char('.');
        if (text.size() > 26)
            text = connecting;
        Panel1a->setCaption(text);
        return;
    }
    Timer2a->setEnabled(false);
    Panel1a->setFontColor(Qt::red);
    Panel1a->setCaption(QStringLiteral("Connection Failed"));
}

void TOmbrelTCPWindow::startCycle()
{
    Timer2a->setEnabled(false);
    // The peer's name as the address file gave it: addresses are never looked up
    // backwards, so a dotted address shows no name.
    Panel1a->setFontColor(Qt::black);
    Panel1a->setCaption(QStringLiteral("Status: Connected with ")
                        + static_cast<NetworkConnection&>(connection()).socket().peerName());
    Label11->setCaption(QStringLiteral("Port Open"));
    SendCommand(remoteCommand, false);
    Timer1a->setInterval(5000);
    Timer1a->setEnabled(true);
}

void TOmbrelTCPWindow::Timer1aTimer()
{
    Timer1a->setEnabled(false);
    SendCommand(identifyCommand);
}

void TOmbrelTCPWindow::Button1Click()
{
    const QString current = addressFileLine().value_or(QString());
    const QString entered =
        dialogs().input(QStringLiteral("Ethernet connection"), addressPrompt, current).value_or(current);
    if (!entered.contains(QLatin1Char('.'))) {
        dialogs().information(addressPrompt);
        return;
    }
    QString error;
    if (!writeWholeFile(besideExecutable(addressFileName), toWindows1252(entered) + "\r\n", &error))
        dialogs().warning(error);
}

// ---------------------------------------------------------------- conversation

void TOmbrelTCPWindow::parseReply(int step, const QString& reply)
{
    if (ProbeQueryActive)
        HandleProbeReply(reply);
    else
        OmbrelWindowBase::parseReply(step, reply);
}

void TOmbrelTCPWindow::identified()
{
    sleepMs(200);
    ProbeRow = ProbeColumn = ProbeCount = 0;
    StartProbeQuery();
}

void TOmbrelTCPWindow::identifyAgain()
{
    sleepMs(200);
    SendCommand(identifyCommand);
}

void TOmbrelTCPWindow::StartProbeQuery()
{
    trafficLog().addBeyondLimit(QStringLiteral("User probe check started: ") + timeText(Clock::now()));
    ProbeQueryActive = true;
    SendCommand(probeCountCommand);
}

void TOmbrelTCPWindow::HandleProbeReply(const QString& line)
{
    static const char* const stems[] = {"PROB:NAME", "PROB:SER", "PROB:TYP"};
    const QString reply = line.left(maxProbeReplyLength);
    receiveBuffer().clear();
    CurrentChannel = 0;
    if (ProbeRow == 0) {
        const int n = probeCount(reply);
        trafficLog().addBeyondLimit(QStringLiteral("User probe count: ") + reply);
        sizeProbeGrid(n);
        ProbeCount = n;
        ProbeRow = ProbeColumn = 1;
        if (n > 0) {
            SendCommand(QStringLiteral("PROB:NAME1?"));
        } else {
            ProbeQueryActive = false;
            SendCommand(expansionCommand);
        }
        return;
    }
    trafficLog().addBeyondLimit(QStringLiteral("User probe: ") + reply);
    StringGrid3->setCell(ProbeColumn, ProbeRow, reply);
    if (++ProbeRow > ProbeCount) {
        ProbeRow = 1;
        if (++ProbeColumn == 4) {
            ProbeQueryActive = false;
            SendCommand(expansionCommand);
            return;
        }
    }
    SendCommand(QString::fromLatin1(stems[ProbeColumn - 1]) + QString::number(ProbeRow) + QLatin1Char('?'));
}

void TOmbrelTCPWindow::requestNextChannel()
{
    sleepMs(250);
    sendRequestOf(CurrentChannel);
}

void TOmbrelTCPWindow::restartAfterSilence()
{
    CurrentChannel = 0;
    ProbeQueryActive = false;
    ProbeRow = ProbeColumn = ProbeCount = 0;
    if (connection().isOpen()) {
        SendCommand(identifyCommand);
        return;
    }
    // A dropped line: "*IDN?" would go nowhere, so connect again; the conversation
    // starts over from the remote command once the instrument accepts.
    trafficLog().add(QStringLiteral("not connected"));
    beginConnecting();
}

void TOmbrelTCPWindow::beginConnecting()
{
    connectStart_ = Clock::monotonicMs();
    Panel1a->setFontColor(Qt::black);
    Panel1a->setCaption(connecting + QLatin1Char('.'));
    Timer2a->setEnabled(true);
    watchdog().stamp();
    if (!connection().open(connectionTarget()))
        Timer2a->setEnabled(false);
}

REGISTER_WINDOW_CLASS(TOmbrelTCPWindow)
