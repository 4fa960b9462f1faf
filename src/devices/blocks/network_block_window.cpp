#include "devices/blocks/network_block_window.h"

#include "app/frame_state.h"
#include "devices/common/link_feed.h"
#include "forms/button.h"
#include "forms/check_box.h"
#include "forms/mdi_frame.h"
#include "forms/notebook.h"
#include "forms/panel.h"
#include "forms/radio_button.h"
#include "forms/timer.h"

const QString NetworkBlockWindow::defaultAddress = QStringLiteral("127.0.0.1");

namespace {

NetworkScheme::Options schemeOptions(const NetworkBlockWindow::Profile& profile)
{
    return {.addressFile = profile.addressFile,
            .defaultAddress = NetworkBlockWindow::defaultAddress,
            .port = [port = profile.port] { return *port; },
            .statusBounds = {152, 8, 200, 25},
            .idleStatus = QStringLiteral("Status: Disconnected"),
            .addressButtonBounds = {328, 42, 90, 25},
            .unitAddressBounds = {360, 12, 80, 17},
            .pacingTimerName = QStringLiteral("Timer1"),
            .feedsLink = true,
            .trendEveryReads = 10,
            .errorsInStatus = true};
}

}

NetworkBlockWindow::NetworkBlockWindow(const Profile& profile)
    : SetpointSourceWindow(profile.className, profile.panelTitle, startDeviceNames(QStringLiteral("WatchdogTimer"))),
      net_(session(), trafficLog(), bar, schemeOptions(profile),
           {.makeTimer = [this](const QString& name, int ms,
                                std::function<void()> tick) { return addOwnTimer(name, ms, std::move(tick)); },
            .showInterface = [this] { Panel1aClick(); },
            .restart = [this] { runStart(); },
            .nextRequest = [this] { Button11Click(); },
            .handOver = [this] { handOverReadings(); },
            .feedLink = [this] { LinkFeed::feed(mdiFrame(), IAmTheServer, *StringGrid1, QStringLiteral("TollinBlock")); },
            .addTrendPoint = [this] { addTrendPoint(); }})
{
    modelTitle_ = profile.pageTitle;
    Panel1a = net_.statusPanel;
    Button1 = net_.addressButton;
    UnitAddressRB = net_.unitAddressButton;
    Timer1 = net_.pacingTimer;
    Timer2 = net_.connectTimer;
    Button11 = hiddenButton(QStringLiteral("Button11"), [this] { Button11Click(); });
    Button10 = placed<Button>(Panel3, QStringLiteral("Button10"), QStringLiteral("Cal"), {423, 42, barButtonWidth, 25});
    Button10->setVisible(LinkEnabled);
    Button10->onClick = [this] { Button10Click(); };
    IAmTheServer = LinkFeed::buildServerBox(Panel5, {8, 32, 110, 17});

    // The read events pace the requests, hand over and trend; the replies only store.
    handOverEveryReply_ = false;
    trendEvery_ = 0;
    // Silence after the first reply: "Restarted: ", the rows missing, asked again.
    NetworkScheme::useReplyPhase(watchdogPolicy_);
    tipsMode_ = TipsMode::AtCreationOnly;
}

void NetworkBlockWindow::Button10Click()
{
    Notebook1->setActivePage(frameNames().controlsPage);
    setTitle(QStringLiteral(" - Cal Interface"));
}

void NetworkBlockWindow::Timer1Timer()
{
    Timer1->onTimer();
}

void NetworkBlockWindow::Button11Click()
{
    // A reply still on its way (a part of it came) keeps its request the only one out:
    // the read event that completes it paces the next.
    if (awaitingReply())
        return;
    SendNextPollCommand();
}

void NetworkBlockWindow::runStart()
{
    SetpointSourceWindow::runStart();
    net_.started();
}

void NetworkBlockWindow::prepareStart()
{
    net_.prepareStart();
    setUpStart();
    SetpointSourceWindow::prepareStart();
}

void NetworkBlockWindow::startCycle()
{
    watchdog().stamp();
    net_.started();
}

void NetworkBlockWindow::restartAfterSilence()
{
    net_.askAgainOrReconnect([this] { SendNextPollCommand(); });
}

void NetworkBlockWindow::continueAfterReply()
{
    stepAfterReply();
}

bool NetworkBlockWindow::replyFitsStep(int step, const QString& reply) const
{
    Q_UNUSED(step);
    Q_UNUSED(reply);
    return awaitingReply();
}

void NetworkBlockWindow::logCommand(const QByteArray& command)
{
    trafficLog().add(QString::number(connection().isOpen() ? command.size() : 0) + QStringLiteral(" bytes sent"));
}
