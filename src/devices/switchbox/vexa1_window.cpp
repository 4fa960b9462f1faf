#include "devices/switchbox/vexa1_window.h"

#include "devices/common/engine/command_chain.h"
#include "devices/common/codecs/channel_reading_text.h"
#include "devices/switchbox/master_side_names.h"
#include "devices/window_class_registration.h"
#include "forms/button.h"
#include "forms/check_box.h"
#include "forms/combo_box.h"
#include "forms/group_box.h"
#include "forms/label.h"
#include "forms/notebook.h"
#include "forms/notebook_page.h"
#include "forms/page_control.h"
#include "forms/panel.h"
#include "forms/radio_button.h"
#include "forms/string_grid.h"
#include "forms/tab_sheet.h"
#include "forms/timer.h"
#include "platform/records.h"
#include "platform/waits.h"
#include "services/frame_state.h"

#include <QRegularExpression>

using namespace Vexa1Protocol;
using Side = SwitchboxAttachment::Side;

namespace {

constexpr int flagCount = 32;
constexpr int setupStringCount = 32;

}

TVexa1Window::TVexa1Window()
    : ChannelListThermometer(QStringLiteral("TVexa1Window"), QStringLiteral("Dravenor Vexa-1")),
      boxes_(this)
{
    sendStyle_ = {.eachByte = true, .pauseAfterByteMs = 5};
    // A CR before the LF would otherwise end up in the value text.
    setFraming({.terminator = '\n', .notStored = QByteArray(" \r"), .clearAbove = LineAssembler::bufferSize - 1,
                .dropsWholeLongLine = true, .trimmedAtEnd = 1});
    session().settings().terminator = "\r";
    tipsMode_ = TipsMode::AtCreationOnly;
    setLocalCommand(localCommand);
    RowLogFlags.assign(flagCount + 1, false);
    RowLogFlags[1] = RowLogFlags[2] = true;

    Timer1->setInterval(1000);
    Timer2 = addOwnTimer(QStringLiteral("Timer2"), 1000, [this] { Timer2Timer(); });
    Timer3 = addOwnTimer(QStringLiteral("Timer3"), 1000, [this] { Timer3Timer(); });

    auto* status = new Panel(Notebook1->page(frameNames().interfacePage), QStringLiteral("Panel4"));
    status->setAlign(Align::Top);
    status->setHeight(24);
    Label1 = new Label(status, QStringLiteral("Label1"));
    Label1->setBounds(8, 4, 300, 16);
    buildBoxesPage();
    StringGrid1->setColWidth(0, 50);
    FormCreate();
}

void TVexa1Window::buildBoxesPage()
{
    // The tabs: "Channel A (Reference)", "Channel B" and input A's hidden box tab.
    addBoxesPage(Notebook1, setupPage_);
    auto* a = new TabSheet(PageControl1, QStringLiteral("TabSheet1"));
    a->setCaption(QStringLiteral("Channel A (Reference)"));
    auto* b = new TabSheet(PageControl1, QStringLiteral("TabSheet2"));
    b->setCaption(QStringLiteral("Channel B"));
    // The switchbox tab of input A exists but is never shown: input A is the reference.
    auto* boxesOnA = new TabSheet(PageControl1, QStringLiteral("TabSheet3"));
    boxesOnA->setCaption(QStringLiteral("Channel A"));
    boxesOnA->setTabVisible(false);
    PageControl1->setActivePage(b);
    ComboBox1 = addChoiceList(a, QStringLiteral("ComboBox1"), probeTypes(), 0);
    ComboBox1->setBounds(16, 16, 100, 21);

    nameSide(Side::A, boxes_.addSide(boxesOnA, twoInputSideNames(Side::A)));
    nameSide(Side::B, boxes_.addSide(b, twoInputSideNames(Side::B)));
    Button9->onClick = [this] { Button9Click(); };
    boxes_.setChangeHandler(Side::B, [this](QObject* sender) { SBoxBChange(sender); });
    boxes_.setPanelRoutine(Side::B, [this] { showOptionPanels(); });

    Panel8 = new Panel(b, QStringLiteral("Panel8"));
    Panel8->setCaption(QStringLiteral("No options available"));
    // Below the switchbox groups: beside them the window is too narrow.
    Panel8->setBounds(8, 230, 210, 110);
    ComboBox4 = addChoiceList(Panel8, QStringLiteral("ComboBox4"), probeTypes(), 0);
    ComboBox4->setBounds(8, 8, 100, 21);
    ComboBox10 = addChoiceList(b, QStringLiteral("ComboBox10"), {QStringLiteral("3 wire"), QStringLiteral("4 wire")}, 1);
    // Kept for the interface files; the wiring is set on the box.
    keepHidden(ComboBox10);
    // The thermocouple panels show only their "Select" button: the types are set on the box.
    struct Select {
        Panel** panel;
        const char* panelName;
        Button** button;
        const char* buttonName;
        int top;
        int tab;
    };
    const Select selects[] = {{&Panel12, "Panel12", &Button14, "Button14", 8, 1},
                              {&Panel11, "Panel11", &Button17, "Button17", 124, 3}};
    for (const Select& s : selects) {
        Panel* panel = *s.panel = new Panel(b, QString::fromLatin1(s.panelName));
        panel->setBounds(8, s.top + 222, 210, 40);
        panel->setVisible(false);
        auto* type = new Label(panel, panel->objectName() + QStringLiteral("Label"));
        type->setCaption(QStringLiteral("Type"));
        type->setBounds(8, 7, 60, 16);
        Button* select = *s.button = new Button(panel, QString::fromLatin1(s.buttonName));
        select->setCaption(QStringLiteral("Select"));
        select->setBounds(70, 4, 60, 22);
        const int tab = s.tab;
        select->onClick = [this, tab] { boxes_.showBoxTab(Side::B, tab); };
    }
    // The panels as the choices stand: no box, no slave.
    showOptionPanels();
}

void TVexa1Window::showOptionPanels()
{
    const QString name = boxes_.boxName(Side::B);
    const bool thermocoupleBox = name.contains(QLatin1String("TC S"));
    showOneOf({Panel8, Panel12}, thermocoupleBox ? Panel12 : Panel8);
    Panel11->setVisible(boxes_.slaveChoice(Side::B) == SwitchboxAttachment::SlaveKind::Thermocouple);
}

// ---------------------------------------------------------------- channel list

void TVexa1Window::BuildChannelList()
{
    if (!boxes_.startChannelListRebuild(StringGrid1, SwitchboxAttachment::HeadingRow::Cleared))
        return;
    BSlaveFitted = boxes_.applied(Side::B).slaveFitted();
    ChannelNames = channelNames(boxes_.applied(Side::B).named(), BSlaveFitted);
    AChannelCount = 1;
    const int count = int(ChannelNames.size());
    ChannelUnits.assign(std::size_t(count), probeOutput);
    ChannelUnits[0] = 0;
    ResistanceProbe.resize(std::size_t(count), 0);
    if (SetupStrings.empty())
        SetupStrings.resize(setupStringCount);
    // Every channel of the list is set up for its own sensor from its first measurement
    // on: a box's PRT is never read in millivolts because the table was not filled yet.
    // The switching step rebuilds the table as the cycle goes on.
    buildSetup(setupChoices(), SetupStrings, ResistanceProbe);
    showChannelRows();
    channelListRebuilt();
}

void TVexa1Window::restartChannelCycle()
{
    // An index from the old list may name another channel, or none, in the new one.
    CurrentChannel = ChannelReadingText::firstLogged(int(ChannelNames.size()), [this](int i) { return channelLogged(i); });
    setUpChannel();
}

// ---------------------------------------------------------------- user operations

void TVexa1Window::Button2Click()
{
    BuildChannelList();
    showDataPage();
    StringGrid1->invalidate();
}

void TVexa1Window::Button6Click()
{
    ThermometerWindow::Button6Click();
    boxes_.refreshBoxLists();
}

// ---------------------------------------------------------------- the cycle

void TVexa1Window::logCommand(const QByteArray& command)
{
    trafficLog().add(QString::fromLatin1(command.chopped(command.endsWith('\r') ? 1 : 0))
                     + QStringLiteral("   ") + QString::number(CurrentChannel));
}

void TVexa1Window::startCycle()
{
    BuildChannelList();
    CurrentChannel = 0;
    // The start's own commands measure input A in Celsius first.
    unitsAsked_.ask(CurrentChannel, celsius);
    CommandChain chain;
    for (const QString& command : startCommands)
        chain.send(command).wait(50);
    chain.send(QStringLiteral("SE ") + ComboBox1->text()).wait(1500).call([this] { measure(); }).run(session());
}

void TVexa1Window::measure()
{
    const QString channel = ChannelNames.value(CurrentChannel);
    measuredInput_ = channel.contains(QLatin1Char('A')) ? QLatin1Char('A') : QLatin1Char('B');
    const int position = channel.contains(QLatin1Char('B')) ? boxes_.switchedPosition(Side::B) : 0;
    const int channelAsked = CurrentChannel;
    // Every measurement reads the channel set up and switched before it. The session starts
    // the request clean itself: what waits unasked is dropped, what may answer a measurement
    // given up on is kept.
    SendOwnRequest(measureCommand,
                   [this, channelAsked, position](const QString& reply) { measured(reply, channelAsked, position); });
}

std::optional<bool> TVexa1Window::acknowledgementForm(const QString& reply) const
{
    // A reading (an input letter, a comma, a number) is never what a set-up command brought
    // back: taken for an acknowledgement still owed, the measurement's answer would be
    // dropped and the next one owed in its place, every channel read missing though the
    // instrument answers each.
    static const QRegularExpression reading(QStringLiteral("[AB]\\s*,\\s*[-+]?\\d"));
    if (reading.match(reply).hasMatch())
        return false;
    return std::nullopt;
}

bool TVexa1Window::replyFitsRequest(const QByteArray& request, const QString& reply) const
{
    if (!request.startsWith(toWindows1252(measureCommand)))
        return true;
    // A reading names the input it was measured on; one of the other input is not this
    // request's answer, and a line that names none (an echo, line noise, the tail of a
    // reading whose head was lost) is no reading at all: taken for one, the answer still
    // to come would be filed under the next channel.
    const qsizetype comma = reply.indexOf(QLatin1Char(','));
    return comma > 0 && reply.left(comma).trimmed().endsWith(measuredInput_);
}

void TVexa1Window::measured(const QString& reply, int channel, int position)
{
    const bool boxChannel = ChannelNames.value(channel).contains(QLatin1Char('B')) && boxes_.applied(Side::B).named();
    if (channel != CurrentChannel || (boxChannel && !boxes_.stillOn(Side::B, position))) {
        // Measured for another channel, or through a box no longer where it stood: it is
        // no reading of the channel measured now.
        replyEndsTick_ = true;
        Label1->setCaption(reply);
        trafficLog().add(reply);
        trafficLog().add(ChannelNames.value(CurrentChannel)
                         + QStringLiteral(" not measured: the switchbox is no longer on this channel"));
        readingDone(QStringLiteral("-1000"));
        return;
    }
    replyEndsTick_ = true;
    Label1->setCaption(reply);
    trafficLog().add(reply);
    readingDone(valueText(reply));
}

bool TVexa1Window::resistanceProbe(int channel) const
{
    return channel >= 0 && std::size_t(channel) < ResistanceProbe.size() && ResistanceProbe[std::size_t(channel)] == 1;
}

void TVexa1Window::parseReply(int, const QString& reply)
{
    // Every measurement names its handler: a line that reaches here answers none of them
    // and is no reading.
    Label1->setCaption(reply);
    trafficLog().add(reply);
}

void TVexa1Window::readingDone(const QString& value)
{
    if (CurrentChannel + 1 < StringGrid1->rowCount()) {
        storeReading(CurrentChannel + 1, value, unitsText(unitsAsked_.of(CurrentChannel, unitsOf(CurrentChannel))));
        if (!handOverReadings())
            return;
    }
    CurrentChannel = ChannelReadingText::nextLogged(CurrentChannel, int(ChannelNames.size()),
                                                    [this](int i) { return channelLogged(i); });
    setUpChannel();
}

void TVexa1Window::setUpChannel()
{
    Label2->setCaption(QString::number(CurrentChannel));
    const int units = unitsOf(CurrentChannel);
    unitsAsked_.ask(CurrentChannel, units);
    CommandChain()
        .send(inputCommand(ChannelNames.value(CurrentChannel)))
        .wait(50)
        .send(std::size_t(CurrentChannel) < SetupStrings.size() ? SetupStrings[std::size_t(CurrentChannel)] : QString())
        .wait(50)
        .send(unitsCommand(units, resistanceProbe(CurrentChannel)))
        .call([this] { Timer2->setEnabled(true); })
        .run(session());
}

SetupChoices TVexa1Window::setupChoices() const
{
    SetupChoices choices;
    choices.aProbeType = ComboBox1->text();
    choices.bProbeType = ComboBox4->text();
    choices.threeWire = ComboBox10->itemIndex() == 0;
    const SwitchboxAttachment::AppliedSide& b = boxes_.applied(Side::B);
    if (!b.named())
        return choices;
    const SwitchboxWindow::Sensor kind =
        b.box == SwitchboxAttachment::BoxKind::Prt ? SwitchboxWindow::Sensor::Prt : SwitchboxWindow::Sensor::Thermocouple;
    SwitchboxWindow* box = nullptr;
    for (SwitchboxWindow* named : boxes_.boxesNamed(b.boxName))
        if (!box && named->masterSensor() == kind && b.box != SwitchboxAttachment::BoxKind::None)
            box = named;
    if (!box) {
        choices.box = BoxKind::Missing;
        return choices;
    }
    choices.box = kind == SwitchboxWindow::Sensor::Prt ? BoxKind::Prt : BoxKind::Thermocouple;
    if (b.slave == SwitchboxAttachment::SlaveKind::Prt)
        choices.slave = SlaveKind::Pt100;
    else if (b.slave == SwitchboxAttachment::SlaveKind::Thermocouple)
        choices.slave = SlaveKind::Thermocouple;
    QPointer<SwitchboxWindow> source(box);
    choices.thermocoupleType = [source](int channel) {
        return source ? source->sensorCode(channel, SwitchboxWindow::Sensor::Thermocouple) : QString();
    };
    return choices;
}

void TVexa1Window::Timer2Timer()
{
    Timer2->setEnabled(false);
    if (AppClosing || SetupStrings.empty())
        return;
    const QString channel = ChannelNames.value(CurrentChannel);
    std::optional<SwitchboxAttachment::Selection> selection;
    if (channel.contains(QLatin1Char('B')) && boxes_.applied(Side::B).named()) {
        const PollSession::Guard guard = session().guard();
        const int position = CurrentChannel - AChannelCount + 1;
        selection = boxes_.select(Side::B, position);
        if (!guard.sessionExists())
            return;
        if (selection->status == SwitchboxAttachment::Selection::Status::Switched)
            trafficLog().add(QStringLiteral("Box B") + QString::number(position));
    }
    buildSetup(setupChoices(), SetupStrings, ResistanceProbe);
    if (selection && !selection->measurable()) {
        // Measured without its box the input would read some other sensor.
        trafficLog().add(selection->unmeasuredLine(channel));
        readingDone(QStringLiteral("-1000"));
        return;
    }
    Timer3->setEnabled(true);
}

void TVexa1Window::Timer3Timer()
{
    Timer3->setEnabled(false);
    measure();
}

void TVexa1Window::restartAfterSilence()
{
    // Only an instrument that stays silent through a second wait for its answer is
    // restarted on another channel.
    if (askAgainWhileAnswerMayCome())
        return;
    CurrentChannel = CurrentChannel == 1 ? 0 : 1;
    // The channel is asked again as the cycle asks it: its input, set-up and units, then
    // its box switched, then the measurement, so a box channel is read on its own relay
    // and its units cell says what was measured.
    Timer1->setEnabled(false);
    setUpChannel();
}

// ---------------------------------------------------------------- balloon tips

std::vector<InstrumentWindow::TipTool> TVexa1Window::balloonTipTable() const
{
    // Input A's box tab is never shown and the PRT option panels hold no controls of their own.
    return switchboxMasterTips({
        .adding = {boxes_.side(SwitchboxAttachment::Side::B).addGroup, Button9, RadioButton15, RadioButton16},
        .masterThermocouple = {Panel12, Button14},
        .slaveChoice = {Panel10},
        .slaveThermocouple = {Panel11, Button17},
        .noOptions = {Panel8},
    });
}

REGISTER_WINDOW_CLASS(TVexa1Window)
