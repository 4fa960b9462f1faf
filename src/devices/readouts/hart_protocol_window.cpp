#include "devices/readouts/hart_protocol_window.h"

#include "devices/common/engine/command_chain.h"
#include "devices/common/codecs/reply_values.h"
#include "devices/window_class_registration.h"
#include "forms/label.h"
#include "forms/paint_box.h"
#include "forms/panel.h"
#include "forms/string_grid.h"
#include "forms/timer.h"
#include "platform/clock.h"
#include "platform/number_text.h"

using namespace HartProtocol;

namespace {

constexpr int beforeIdentityMs = 400;
constexpr int beforeNextFrameMs = 100;
// The received bytes as the log shows them, "<decimal>" each, are cut at this length.
constexpr int receivedTextCapacity = 2048;
const QString valuePicture = QStringLiteral("0.0000");

QString receivedText(const QByteArray& bytes)
{
    QString text;
    for (char byte : bytes) {
        const QString item = QLatin1Char('<') + QString::number(quint8(byte)) + QLatin1Char('>');
        if (text.size() + item.size() > receivedTextCapacity)
            break;
        text += item;
    }
    return text;
}

}

THartProtocolWindow::THartProtocolWindow()
    : RFormWindow(QStringLiteral("THartProtocolWindow"), QStringLiteral("Hart Protocol"))
{
    serialSetup_.line = {1200, 8, 'O', 1};
    sendStyle_.eachByte = true;
    setCompletion(ReplyCompletion::KnownLength);
    receiveBuffer().setLengthRule([](const QByteArray& sofar) { return replyLength(sofar); });
    // A byte after the parity (some modems add one) is no start of another reply.
    receiveBuffer().setDropsRestOfTick(true);
    logStyle_.commands = TrafficLogStyle::Commands::None;
    // The timer reads once per frame; while a reply is awaited it goes on ticking, so a
    // device that stays silent is noticed.
    cycle_.timerStopsAtTick = true;
    cycle_.pauseAfterReplyMs = beforeNextFrameMs;
    cycle_.pauseBlocks = true;
    // Only accepted readings keep the watchdog quiet: a device that answers nothing but
    // broken frames shows missing readings as a silent one does, and is asked again.
    watchdogPolicy_.stampedBySends = false;
    watchdogPolicy_.purgeOnTimeout = true;
    readingRows_ = 2;
    trendEvery_ = 0;
    gridStyle_.tickColumn = 6;
    gridStyle_.markerColumn = 5;
    gridStyle_.flagColumn = -1;
    gridStyle_.flagTextColumn = 6;
    gridStyle_.clickTogglesFlag = false;
    gridStyle_.flagsKeptAcrossStart = false;
    gridStyle_.forcedRows = {1, 2};
    RowLogFlags.assign(9, false);
    FormCreate();
}

void THartProtocolWindow::startCycle()
{
    command_ = ReadPrimaryVariable;
    resetStep(ReadIdentity);
    watchdog().stamp();
    CommandChain()
        .wait(beforeIdentityMs)
        .call([this] { SendNextPollCommand(); })
        .run(session());
}

QByteArray THartProtocolWindow::pollCommand(int step)
{
    if (step == ReadIdentity)
        return commandZeroFrame();
    return longFrame(identity_.preambles, identity_.address, quint8(step));
}

int THartProtocolWindow::writePollCommand(const QByteArray& command)
{
    // Whatever came unasked (a byte after the last reply's parity) is no part of the
    // answer to a long frame; an answer still owed takes its own.
    if (pollStep() != ReadIdentity)
        session().dropUnasked();
    writeCommand(command);
    return 1;
}

void THartProtocolWindow::pollTick()
{
    if (running() && connection().isOpen())
        trafficLog().add(QString::number(session().bytesToRead()) + QStringLiteral(" bytes at  ")
                         + timeText(Clock::now()));
    RFormWindow::pollTick();
}

void THartProtocolWindow::lineReceived(const QString& reply)
{
    const QByteArray bytes = reply.toLatin1();
    if (pollStep() == ReadIdentity)
        identityReceived(bytes);
    else
        readingReceived(bytes);
    trafficLog().add(receivedText(bytes));
}

void THartProtocolWindow::identityReceived(const QByteArray& reply)
{
    const std::optional<Identity> identity = parseIdentity(reply);
    if (!identity) {
        // The long frames go to the address held until now.
        trafficLog().add(QStringLiteral("ERROR"));
        return;
    }
    identity_ = *identity;
    Label199->setCaption(QStringLiteral("Manufacturer's ID: ") + QString::number(quint8(identity_.address.at(0))));
    Label200->setCaption(QStringLiteral("Preambles: ") + QString::number(identity_.preambles));
}

void THartProtocolWindow::readingReceived(const QByteArray& reply)
{
    const int row = pollStep();
    Label196->setCaption(QString::number(row));
    const Frame frame = HartProtocol::parseReply(reply, quint8(row));
    std::optional<float> value;
    QString units = QStringLiteral("mA");
    if (const auto pv = primaryVariable(frame)) {
        value = pv->value;
        units = unitText(pv->unitCode);
        trafficLog().add(formatGeneral(double(*value)));
        trafficLog().add(formatNumber(valuePicture, double(*value)));
    } else if (const auto current = loopCurrent(frame)) {
        value = current;
        for (int i = 0; i < 2; ++i)
            trafficLog().add(formatNumber(valuePicture, double(*value)));
    }
    if (!value) {
        // Asked for again; the row keeps what it showed.
        trafficLog().add(QStringLiteral("ERROR"));
        return;
    }
    watchdog().stamp();
    storeReading(row, formatNumber(valuePicture, double(*value)), units);
    command_ = row == ReadPrimaryVariable ? ReadLoopCurrent : ReadPrimaryVariable;
    if (!handOverReadings())
        return;
    addTrendPoint();
}

void THartProtocolWindow::continueAfterReply()
{
    StringGrid1->invalidate();
    resetStep(command_);
    SendNextPollCommand();
}

void THartProtocolWindow::restartAfterSilence()
{
    // The device may have been replaced meanwhile: it is asked who it is first.
    resetStep(ReadIdentity);
    SendNextPollCommand();
}

double THartProtocolWindow::trendValue(int row) const
{
    // A row not read yet repeats its last point.
    if (StringGrid1->cells(1, row).isEmpty()) {
        const TrendHistory& trend = trendHistory();
        return row - 1 < trend.rowCount() ? trend.values(row - 1).back() : missingReading;
    }
    return RFormWindow::trendValue(row);
}

REGISTER_WINDOW_CLASS(THartProtocolWindow)
