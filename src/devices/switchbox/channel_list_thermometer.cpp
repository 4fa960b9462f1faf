#include "devices/switchbox/channel_list_thermometer.h"

#include "app/frame_state.h"
#include "devices/common/reply_watchdog.h"
#include "devices/common/traffic_log.h"
#include "forms/string_grid.h"
#include "forms/timer.h"
#include "platform/waits.h"

void ChannelListThermometer::SendCommand(const QString& text, bool replyExpected)
{
    if (!InstrumentWindow::SendCommand((text + QLatin1Char('\n')).toLatin1(), replyExpected))
        return;
    if (sendsStampWatchdog_)
        watchdog().stamp();
    if (!replyExpected)
        return;
    LastRequest = text;
    Timer1->setEnabled(true);
}

void ChannelListThermometer::remoteThenIdentify(const QString& remoteCommand, const QString& identifyCommand)
{
    SendCommand(remoteCommand, false);
    sleepMs(500);
    SendCommand(identifyCommand, true);
}

void ChannelListThermometer::logCommand(const QByteArray& command)
{
    QByteArray shown = command;
    while (shown.endsWith('\n') || shown.endsWith('\r'))
        shown.chop(1);
    trafficLog().add(QString::fromLatin1(shown));
}

void ChannelListThermometer::pollTick()
{
    if (AppClosing || !channelListBuilt())
        return;
    InstrumentWindow::pollTick();
}

bool ChannelListThermometer::byteRead(char)
{
    const bool goOn = !replyEndsTick_;
    replyEndsTick_ = false;
    return goOn;
}

int ChannelListThermometer::unitsOf(int channel) const
{
    return channel >= 0 && std::size_t(channel) < ChannelUnits.size() ? ChannelUnits[std::size_t(channel)] : 0;
}

void ChannelListThermometer::showChannelRows()
{
    const int count = int(ChannelNames.size());
    StringGrid1->setRowCount(count + 1);
    for (int i = 0; i < count; ++i) {
        StringGrid1->setCell(0, i + 1, ChannelNames[i]);
        StringGrid1->setCell(5, i + 1, rowLogged(i + 1) ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    }
    StringGrid1->invalidate();
}
