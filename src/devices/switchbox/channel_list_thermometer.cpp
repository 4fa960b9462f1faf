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

std::vector<InstrumentWindow::TipTool> ChannelListThermometer::switchboxMasterTips(const BoxPageTipControls& boxPage) const
{
    std::vector<TipTool> tips = ThermometerWindow::switchboxMasterTips();
    const QString panels = QStringLiteral("Use the 'Connected Devices' panel to switch between the Vexa-7 and switchboxes.");
    const QString prtSteps = QStringLiteral(
        "Step 1  Select 'Root 2', 'Current' and number of wires. These apply to ALL PRTs on switchbox \r\n"
        "Step 2  Select PRT standards INDIVIDUALLY.");
    const QString tcSteps = QStringLiteral(
        "Step 1  Select reference junction mode and standard. These apply to ALL TCs on switchbox \r\n"
        "Step 2  Select TC types INDIVIDUALLY.");
    const QString gap = QStringLiteral("\r\n\r\n");
    const std::pair<const std::vector<QWidget*>*, QString> texts[] = {
        {&boxPage.adding,
         QStringLiteral("Connecting switchboxes\r\n\r\nStep 1  Select channel A or B\r\nStep 2  Select PRT or "
                        "thermocouple\r\nStep 3  Select Serial Port and click 'Add'\r\nStep 4  Select switchbox from list")},
        {&boxPage.masterPrt, QStringLiteral("Master PRT switchbox") + gap + prtSteps + gap + panels},
        {&boxPage.masterThermocouple, QStringLiteral("Master TC switchbox") + gap + tcSteps + gap + panels},
        {&boxPage.slaveChoice,
         QStringLiteral("Slave switchbox") + gap
             + QStringLiteral("You may connect either a PRT or thermocouple switchbox as a slave.") + gap + panels},
        {&boxPage.slavePrt, QStringLiteral("Slave PRT switchbox") + gap + prtSteps + gap + panels},
        {&boxPage.slaveThermocouple, QStringLiteral("Slave TC switchbox") + gap + tcSteps + gap + panels},
        {&boxPage.noOptions,
         QStringLiteral("Master switchbox properties will appear here when you add either a PRT or thermocouple "
                        "switchbox.") + gap + panels},
    };
    for (const auto& [controls, text] : texts)
        for (QWidget* control : *controls)
            tips.push_back({control, text});
    return tips;
}
