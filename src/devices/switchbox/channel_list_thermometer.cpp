/*
 * Sets up the serial line, watchdog and poll timer for thermometers that work through a channel
 * list, and gives their windows helpers for talking to them. Commands leave through the session
 * with its terminator added, and poll ticks read the answers once a channel list exists. Reply
 * handling and the byte reader share one flag, by which a handled reply closes the current tick.
 * The rest builds tip texts and choice lists and files the box controls of two-input masters by
 * side.
 */
#include "devices/switchbox/channel_list_thermometer.h"

#include "devices/common/engine/reply_watchdog.h"
#include "devices/common/widgets/traffic_log.h"
#include "forms/button.h"
#include "forms/combo_box.h"
#include "forms/notebook.h"
#include "forms/notebook_page.h"
#include "forms/page_control.h"
#include "forms/string_grid.h"
#include "forms/timer.h"
#include "platform/records.h"
#include "platform/waits.h"
#include "services/frame_state.h"

// Derived constructors run after this one and may replace what it sets, such as the silence limit.
// Timer1 is the base's poll timer under a second name, so the 500 ms interval applies to both.
ChannelListThermometer::ChannelListThermometer(const QString& className, const QString& title,
                                               const InstrumentFrameNames& names)
    : ThermometerWindow(className, title, names)
{
    serialSetup_ = {.line = {9600, 8, 'N', 1}, .raiseRts = true, .setQueueSizes = true};
    session().settings().terminator = "\n";
    watchdogPolicy_ = ownRestartAfterSilence(15000);
    cycle_.timerWhileAwaiting = true;
    handOverEveryReply_ = false;
    gridStyle_.flagsKeptAcrossStart = true;
    startStopsTimers_ = true;
    Timer1 = pollTimer;
    Timer1->setInterval(500);
}

// Takes the text without a line end, since the terminator is added here. A refused send returns
// before the watchdog is stamped, so it does not count as activity.
bool ChannelListThermometer::SendCommand(const QString& text, bool replyExpected, PollSession::Route route)
{
    if (!session().send(toWindows1252(text) + session().settings().terminator, replyExpected, std::move(route)))
        return false;
    if (sendsStampWatchdog_)
        watchdog().stamp();
    return true;
}

bool ChannelListThermometer::SendOwnRequest(const QString& text, PollSession::Route route)
{
    if (!session().ask({.bytes = toWindows1252(text) + session().settings().terminator,
                        .handler = std::move(route),
                        .adoptable = false}))
        return false;
    if (sendsStampWatchdog_)
        watchdog().stamp();
    return true;
}

void ChannelListThermometer::remoteThenIdentify(const QString& remoteCommand, const QString& identifyCommand,
                                                PollSession::Route identified)
{
    SendCommand(remoteCommand);
    sleepMs(500);
    SendCommand(identifyCommand, true, std::move(identified));
}

// The terminator is read now and stored with the command, so a window that changes the session's
// terminator must do so before calling this.
void ChannelListThermometer::setLocalCommand(const QString& text)
{
    localModeCommand_ = toWindows1252(text) + session().settings().terminator;
}

void ChannelListThermometer::restartPerSide(int sides)
{
    // A restart can take the session away, so the guard is made before the first click and asked
    // before each one. With two sides and the session gone after the first restart, the second is
    // not made.
    const PollSession::Guard guard = session().guard();
    for (; sides > 0 && guard.sessionExists(); --sides)
        Button1Click();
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
    // The tick is passed over without touching the timer, so a later one can poll once the list is
    // there.
    if (AppClosing || !channelListBuilt())
        return;
    InstrumentWindow::pollTick();
}

bool ChannelListThermometer::byteRead(char)
{
    // True means read on. The flag is cleared as it is used, or one handled reply would cut short
    // the following ticks too.
    const bool goOn = !replyEndsTick_;
    replyEndsTick_ = false;
    return goOn;
}

ComboBox* ChannelListThermometer::addChoiceList(QWidget* parent, const QString& name, const QStringList& items,
                                                int selected)
{
    auto* list = new ComboBox(parent, name);
    list->setStyle(ComboStyle::DropDownList);
    list->setIgnoreTypedKeys(true);
    list->setItems(items);
    list->setItemIndex(selected);
    return list;
}

int ChannelListThermometer::unitsOf(int channel) const
{
    // Negative numbers are ruled out before the cast, which would turn them into huge indices.
    // With six entries, channel 5 gives the last one and channel 6 gives 0.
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
    // A group without controls adds no tips, so its text simply goes unused.
    for (const auto& [controls, text] : texts)
        for (QWidget* control : *controls)
            tips.push_back({control, text});
    return tips;
}

NotebookPage* TwoInputBoxControls::addBoxesPage(Notebook* notebook, QString& setupPage)
{
    setupPage = QStringLiteral("Boxes");
    NotebookPage* page = notebook->addPage(setupPage);
    PageControl1 = new PageControl(page, QStringLiteral("PageControl1"));
    PageControl1->setAlign(Align::Client);
    return page;
}

void TwoInputBoxControls::addReapplyButtons(QWidget* page, std::function<void()> reapplyA, std::function<void()> reapplyB)
{
    Button19 = new Button(page, QStringLiteral("Button19"));
    Button20 = new Button(page, QStringLiteral("Button20"));
    // The actions stay in the buttons, so whatever they capture by reference has to live as long
    // as the buttons do.
    Button19->onClick = std::move(reapplyA);
    Button20->onClick = std::move(reapplyB);
    // Clicked by the window's code only.
    keepHidden(Button19);
    keepHidden(Button20);
}

void TwoInputBoxControls::nameSide(SwitchboxAttachment::Side side, const SwitchboxAttachment::SideComponents& c)
{
    // Each conditional below picks the member to assign, and a side other than A counts as B. A
    // slave choice the attachment lacks is stored as null by value(). The numbers follow no
    // pattern: RadioButton4 is on A, RadioButton8 on B.
    const bool a = side == SwitchboxAttachment::Side::A;
    (a ? SBoxA : SBoxB) = c.boxList;
    (a ? ComboBox29 : ComboBox30) = c.portList;
    (a ? Button8 : Button9) = c.addButton;
    (a ? RadioButton13 : RadioButton15) = c.prtKind;
    (a ? RadioButton14 : RadioButton16) = c.thermocoupleKind;
    (a ? Panel6 : Panel10) = c.slavePanel;
    (a ? RadioButton9 : RadioButton12) = c.slaves.value(0);
    (a ? RadioButton4 : RadioButton8) = c.slaves.value(1);
    (a ? RadioButton10 : RadioButton11) = c.slaves.value(2);
    (a ? CheckBox2 : CheckBox3) = c.fitted;
}
