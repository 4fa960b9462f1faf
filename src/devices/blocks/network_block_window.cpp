#include "devices/blocks/network_block_window.h"

#include "devices/common/transports/link_feed.h"
#include "devices/common/codecs/modbus_tcp.h"
#include "devices/common/codecs/reply_values.h"
#include "forms/button.h"
#include "forms/check_box.h"
#include "forms/mdi_frame.h"
#include "forms/notebook.h"
#include "forms/panel.h"
#include "forms/radio_button.h"
#include "forms/timer.h"
#include "platform/number_text.h"
#include "platform/records.h"
#include "services/frame_state.h"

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

InstrumentFrameNames frameNamesOf(const NetworkBlockWindow::Profile& profile)
{
    InstrumentFrameNames names = SetpointSourceWindow::startDeviceNames(QStringLiteral("WatchdogTimer"));
    if (!profile.takesSetpoints)
        for (QString* name : {&names.setpointLabel, &names.setpointEdit, &names.sendButton})
            name->clear();
    return names;
}

// "<52><54><0>...": each byte as its decimal value.
QString byteList(const QByteArray& bytes)
{
    QString text;
    for (char byte : bytes)
        text += QStringLiteral("<%1>").arg(quint8(byte));
    return text;
}

}

NetworkBlockWindow::NetworkBlockWindow(const Profile& profile)
    : SetpointSourceWindow(profile.className, profile.panelTitle, frameNamesOf(profile)),
      net_(session(), trafficLog(), bar, schemeOptions(profile),
           {.makeTimer = [this](const QString& name, int ms,
                                std::function<void()> tick) { return addOwnTimer(name, ms, std::move(tick)); },
            .showInterface = [this] { Panel1aClick(); },
            .restart = [this] { runStart(); },
            .nextRequest = [this] { Button11Click(); },
            .handOver = profile.handsOverAtReadEvent ? std::function<void()>([this] { handOverReadings(); })
                                                     : std::function<void()>(),
            .feedLink = [this] { LinkFeed::feed(mdiFrame(), IAmTheServer, *StringGrid1, QStringLiteral("TollinBlock")); },
            .addTrendPoint = [this] { addTrendPoint(); }}),
      modbusTcp_(profile.modbusTcp),
      logsRequestText_(profile.logsRequestText),
      replyLogPrefix_(profile.replyLogPrefix)
{
    modelTitle_ = profile.pageTitle;
    Panel1a = net_.statusPanel;
    Button1 = net_.addressButton;
    UnitAddressRB = net_.unitAddressButton;
    Timer1 = net_.pacingTimer;
    Timer2 = net_.connectTimer;
    Button11 = hiddenButton(QStringLiteral("Button11"), [this] { Button11Click(); });
    const bool ownCaption = !profile.controlsButtonCaption.isEmpty();
    Button10 = placed<Button>(Panel3, QStringLiteral("Button10"),
                              ownCaption ? profile.controlsButtonCaption : QStringLiteral("Cal"),
                              {423, 42, barButtonWidth, 25});
    // Offered with the link only, unless the model has a page of its own for it.
    if (!ownCaption && !LinkEnabled)
        keepHidden(Button10);
    Button10->onClick = [this] { Button10Click(); };
    IAmTheServer = LinkFeed::buildServerBox(Panel5, {8, 32, 110, 17});
    if (modbusTcp_) {
        setCompletion(ReplyCompletion::KnownLength);
        receiveBuffer().setCap(ModbusTcp::maxFrameLength);
        // A frame carries its own length, so stray bytes read with it must not decide where
        // it is cut: they are dropped one at a time until a header of these instruments'
        // replies begins, and every frame after it is cut where it ends.
        receiveBuffer().setLengthRule([](const QByteArray& sofar) { return ModbusTcp::replyLength(sofar); });
    }

    // The read events pace the requests, trend and (unless the replies do) hand over.
    handOverEveryReply_ = !profile.handsOverAtReadEvent;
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
    // Nothing can go out before the connection is up: the log says none of the request's
    // bytes were sent, and the connect watchdog goes on connecting.
    if (!connection().isOpen()) {
        if (running())
            logCommand(pollCommand(pollStep()));
        return;
    }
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
    if (!awaitingReply())
        return false;
    if (!modbusTcp_)
        return true;
    // Only what the read's own check takes answers it: a frame it refuses, or one that
    // answers another request, is logged and the read is still awaited, so a line that
    // brings nothing but such frames falls to the watchdog.
    const ModbusTcp::Reply::Verdict verdict = modbusAnswer(reply).verdict;
    return verdict == ModbusTcp::Reply::Verdict::Accepted || verdict == ModbusTcp::Reply::Verdict::Exception;
}

ModbusTcp::Reply NetworkBlockWindow::modbusAnswer(const QString& reply) const
{
    return ModbusTcp::checkReply(reply.toLatin1(), lastRequest());
}

QString NetworkBlockWindow::replyText(const QByteArray& bytes) const
{
    // Binary: every byte kept as it came.
    return modbusTcp_ ? QString::fromLatin1(bytes) : SetpointSourceWindow::replyText(bytes);
}

void NetworkBlockWindow::logReply(const QString& reply)
{
    if (modbusTcp_) {
        trafficLog().add(replyLogPrefix_ + byteList(reply.toLatin1()));
        if (modbusAnswer(reply).verdict == ModbusTcp::Reply::Verdict::Refused)
            trafficLog().add(QStringLiteral("Reply refused"));
    } else {
        SetpointSourceWindow::logReply(reply);
    }
}

bool NetworkBlockWindow::takeReadAnswer(const QString& reply, const QList<int>& rowsOnException, QByteArray& registers)
{
    registers.clear();
    const ModbusTcp::Reply answer = modbusAnswer(reply);
    switch (answer.verdict) {
    case ModbusTcp::Reply::Verdict::Accepted:
        registers = answer.data;
        return true;
    case ModbusTcp::Reply::Verdict::Exception:
        trafficLog().add(QStringLiteral("Exception %1").arg(answer.exceptionCode));
        for (int row : rowsOnException)
            storeReading(row, formatGeneral(missingReading));
        return true;
    case ModbusTcp::Reply::Verdict::Refused:
    case ModbusTcp::Reply::Verdict::NotTheAnswer:
        // Never the read's answer (replyFitsStep), nor handed here.
        break;
    }
    return false;
}

void NetworkBlockWindow::logCommand(const QByteArray& command)
{
    if (logsRequestText_)
        trafficLog().add(fromWindows1252(command));
    trafficLog().add(QString::number(connection().isOpen() ? command.size() : 0) + QStringLiteral(" bytes sent"));
}
