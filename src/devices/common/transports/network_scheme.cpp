#include "devices/common/transports/network_scheme.h"

#include "devices/common/transports/network_connection.h"
#include "devices/common/engine/poll_session.h"
#include "devices/common/engine/session_policies.h"
#include "devices/common/widgets/traffic_log.h"
#include "devices/common/engine/cycle_policy.h"
#include "forms/button.h"
#include "forms/panel.h"
#include "forms/radio_button.h"
#include "forms/timer.h"
#include "platform/app_paths.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/file_access.h"
#include "platform/number_text.h"
#include "platform/records.h"

#include <utility>

namespace {

constexpr int connectTickMs = 400;
// The dots grow until the caption would pass this length, then start again.
constexpr int longestProgress = 26;
const QString connectingText = QStringLiteral("Status: Connecting");
const QString addressPrompt = QStringLiteral("Please enter a valid IP address");
const QColor statusBackground(0xFF, 0xFB, 0xF0);

}

NetworkScheme::NetworkScheme(PollSession& session, TrafficLog& log, QWidget* parent, Options options, Hooks hooks)
    : session_(session), log_(log), options_(std::move(options)), hooks_(std::move(hooks))
{
    auto link = std::make_unique<NetworkConnection>(options_.port ? options_.port() : 0);
    connection_ = link.get();
    session_.useConnection(std::move(link));

    statusPanel = new Panel(parent, options_.statusName);
    const QRect& s = options_.statusBounds;
    statusPanel->setBounds(s.x(), s.y(), s.width(), s.height());
    statusPanel->setColor(statusBackground);
    statusPanel->setCaption(options_.idleStatus);
    statusPanel->onClick = [this] {
        if (hooks_.showInterface)
            hooks_.showInterface();
    };
    addressButton = new Button(parent, options_.addressButtonName);
    addressButton->setCaption(QStringLiteral("Set IP Address"));
    const QRect& b = options_.addressButtonBounds;
    addressButton->setBounds(b.x(), b.y(), b.width(), b.height());
    addressButton->onClick = [this] { askAddress(); };
    connectTimer = hooks_.makeTimer(options_.connectTimerName, connectTickMs, [this] { connectTick(); });
    if (!options_.pacingTimerName.isEmpty())
        pacingTimer = hooks_.makeTimer(options_.pacingTimerName, options_.pacingMs, [this] {
            pacingTimer->setEnabled(false);
            if (hooks_.nextRequest)
                hooks_.nextRequest();
        });
    if (options_.connectTimeout == ConnectTimeout::RetryOnce) {
        unitAddressButton = new RadioButton(parent, options_.unitAddressName);
        unitAddressButton->setCaption(QStringLiteral("Add = FF"));
        const QRect& u = options_.unitAddressBounds;
        unitAddressButton->setBounds(u.x(), u.y(), u.width(), u.height());
        // Only the connect watchdog ticks it.
        unitAddressButton->setEnabled(false);
    }

    // The session's handling first where the status follows from it, the status first
    // where the reply handling may show more.
    ClientSocket& socket = connection_->socket();
    socket.onConnecting = [this] { connecting(); };
    connection_->onConnected = [this, previous = connection_->onConnected] {
        failureShown_ = false;
        if (session_.running()) {
            if (options_.connectedAt == ConnectedAt::Connect)
                connectTimer->setEnabled(false);
            // The peer's name as the address gave it: addresses are never looked up
            // backwards, so a dotted address shows no name.
            setStatus(QStringLiteral("Status: Connected with ") + connection_->socket().peerName(), Qt::black);
        }
        previous();
    };
    connection_->onBytesArrived = [this, previous = connection_->onBytesArrived] { readEvent(previous); };
    connection_->onClosedByPeer = [this, previous = connection_->onClosedByPeer] {
        previous();
        statusPanel->setCaption(QStringLiteral("Status: Disconnected."));
    };
    connection_->onFailed = [this, previous = connection_->onFailed](const QString& why) {
        previous(why);
        if (options_.errorsInStatus) {
            setStatus(QStringLiteral("Status: ") + why, Qt::red);
            errorShowing_ = true;
            return;
        }
        // A watchdog that keeps reconnecting to a dead line reports it once.
        if (!std::exchange(failureShown_, true))
            dialogs().warning(why);
    };
}

NetworkScheme::~NetworkScheme()
{
    // The connection outlives the scheme inside the session: nothing of it calls back here.
    connection_->socket().onConnecting = {};
    connection_->onConnected = {};
    connection_->onBytesArrived = {};
    connection_->onClosedByPeer = {};
    connection_->onFailed = {};
}

std::optional<QString> NetworkScheme::addressFileLine() const
{
    const FileContents file = readRegularFile(besideExecutable(options_.addressFile), SettingsFileMaxSize);
    if (!file.ok())
        return std::nullopt;
    QString text = fromWindows1252(file.bytes);
    text = text.left(text.indexOf(QLatin1Char('\n')));
    if (text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}

QString NetworkScheme::address() const
{
    return addressFileLine().value_or(options_.defaultAddress);
}

int NetworkScheme::unitIdentifier() const
{
    return unitAddressButton && unitAddressButton->checked() ? 255 : 1;
}

void NetworkScheme::askAddress()
{
    const QString current = addressFileLine().value_or(QString());
    const QString entered =
        dialogs().input(QStringLiteral("Ethernet connection"), addressPrompt, current).value_or(current);
    if (!entered.contains(QLatin1Char('.'))) {
        dialogs().information(addressPrompt);
        return;
    }
    QString error;
    if (!writeWholeFile(besideExecutable(options_.addressFile), toWindows1252(entered) + "\r\n", &error))
        dialogs().warning(error);
}

// ---------------------------------------------------------------- connecting

void NetworkScheme::prepareStart()
{
    connectTimer->setEnabled(false);
    if (pacingTimer)
        pacingTimer->setEnabled(false);
    failureShown_ = false;
    answeredSinceStart_ = false;
    if (options_.port)
        connection_->socket().setPort(options_.port());
    connectStartMs_ = Clock::monotonicMs();
}

void NetworkScheme::started()
{
    if (pacingTimer)
        pacingTimer->setEnabled(true);
}

void NetworkScheme::connecting()
{
    errorShowing_ = false;
    setStatus(connectingText + QLatin1Char('.'), Qt::black);
    connectTimer->setEnabled(true);
}

void NetworkScheme::connectTick()
{
    if (Clock::monotonicMs() < connectStartMs_ + options_.connectTimeoutMs) {
        if (errorShowing_)
            return;
        QString text = statusPanel->caption() + QLatin1Char('.');
        if (text.size() > longestProgress)
            text = connectingText;
        setStatus(text, options_.progressColour);
        return;
    }
    connectTimer->setEnabled(false);
    switch (options_.connectTimeout) {
    case ConnectTimeout::ShowFailed:
        setStatus(QStringLiteral("Connection Failed"), Qt::red);
        return;
    case ConnectTimeout::RetryOnce:
        // A line that dropped after the instrument had answered is the reply watchdog's:
        // the instrument answered to the unit it was asked as. So is the silence of one that
        // answered at this address before this Start: an answer lost on the line is no
        // sign of a unit-255 instrument.
        if (answeredSinceStart_ || session_.instrumentKnown() || unitAddressButton->checked())
            return;
        unitAddressButton->setChecked(true);
        unitAddressButton->setFontColor(Qt::red);
        if (hooks_.restart)
            hooks_.restart();
        return;
    }
}

void NetworkScheme::askAgainOrReconnect(const std::function<void()>& ask)
{
    if (connection_->isOpen()) {
        ask();
        return;
    }
    // Asking would go nowhere: connect again, and the conversation starts over once the
    // instrument accepts.
    log_.add(QStringLiteral("not connected"));
    reconnect();
}

void NetworkScheme::reconnectAfterSilence()
{
    reconnect();
}

void NetworkScheme::reconnect()
{
    // The connect watchdog runs again once the attempt is under way (connecting()).
    connectTimer->setEnabled(false);
    connectStartMs_ = Clock::monotonicMs();
    session_.watchdog().stamp();
    connection_->open(address());
}

void NetworkScheme::useReplyPhase(WatchdogPolicy& policy)
{
    policy.ms = 10000;
    policy.action = TimeoutAction::Own;
    policy.armedAfterFirstRead = true;
    policy.silenceMarksRowsMissing = true;
}

// ---------------------------------------------------------------- read events

void NetworkScheme::readEvent(const std::function<void()>& parse)
{
    if (options_.connectedAt == ConnectedAt::FirstRead)
        connectTimer->setEnabled(false);
    answeredSinceStart_ = true;
    setStatus(QStringLiteral("Status: Connected"), Qt::black);
    const PollSession::Guard guard = session_.guard();
    parse();
    // The reply's hand-over may have closed the window, and this scheme with it.
    if (!guard.sessionExists())
        return;
    afterRead();
    if (guard.sessionExists() && pacingTimer)
        pacingTimer->setEnabled(true);
}

void NetworkScheme::afterRead()
{
    const PollSession::Guard guard = session_.guard();
    if (hooks_.handOver) {
        hooks_.handOver();
        if (!guard.sessionExists())
            return;
    }
    if (options_.feedsLink && hooks_.feedLink)
        hooks_.feedLink();
    if (options_.trendEveryReads > 0 && ++readsSinceTrend_ >= options_.trendEveryReads) {
        readsSinceTrend_ = 0;
        if (hooks_.addTrendPoint)
            hooks_.addTrendPoint();
    }
}

void NetworkScheme::setStatus(const QString& text, const QColor& colour)
{
    statusPanel->setFontColor(colour);
    statusPanel->setCaption(text);
}
