/*
 * Runs a thermometer that measures one logged channel after another, directly or through a
 * switchbox on either input. The start asks for the identity and both input configurations; then
 * each round sends the units, waits for Timer2, switches and configures a box channel, requests
 * the measurement and files the answer before stepping on. CurrentChannel is the shared position
 * of that cycle, and inputs_ holds the box choices the channel list was built from, so both change
 * together in BuildChannelList(). Replies come back through handlers wrapped by answer() or
 * measurement(), which tie them to the request. The last part saves and restores the window's
 * choices.
 */
#include "devices/switchbox/vexa7_window.h"

#include "devices/common/engine/command_chain.h"
#include "devices/common/codecs/channel_reading_text.h"
#include "devices/switchbox/channel_configuration.h"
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
#include "interface/interface_file_record.h"
#include "platform/dialogs.h"
#include "platform/records.h"
#include "platform/waits.h"
#include "services/frame_state.h"
#include "services/text_tables.h"

#include <QRegularExpression>

using namespace ChannelReadingText;
using namespace Vexa7Protocol;

namespace {

// The longest list there can be: 16 channels on A, 16 on B and the 4 of the expansion card.
constexpr int logFlagCount = 36;
constexpr int expansionChannels = 4;

}

TVexa7Window::TVexa7Window()
    : ChannelListThermometer(QStringLiteral("TVexa7Window"), QStringLiteral("Dravenor Vexa-7 Thermometer")),
      boxes_(this)
{
    // The length is given because the text begins with a NUL, at which a plain C string would end.
    setFraming({.terminator = '\n', .notStored = QByteArray("\0 ", 2), .clearAbove = LineAssembler::bufferSize - 1,
                .dropsWholeLongLine = true, .trimmedAtEnd = 2});
    setLocalCommand(localCommand);
    // Logged from creation on: the first two channels.
    RowLogFlags.assign(logFlagCount + 1, false);
    // Flags are indexed by grid row and row 0 is the heading, so channel 0 is flag 1; hence also
    // the one extra entry.
    RowLogFlags[1] = RowLogFlags[2] = true;
    // Works as a one-shot: sendUnitsAndSwitch() starts it and Timer2Timer() stops it again, which
    // puts a second between the units command and the measurement.
    Timer2 = addOwnTimer(QStringLiteral("Timer2"), 1000, [this] { Timer2Timer(); });

    buildLinkServerBox();
    Button18 = new Button(bar, QStringLiteral("Button18"));
    // The frame's tips command clicks it.
    keepHidden(Button18);
    Button18->onClick = [this] { Button18Click(); };
    buildStatusPanel();
    buildBoxesPage();
    StringGrid1->setRowCount(2);
    StringGrid1->setColWidth(0, 50);
    FormCreate();
}

void TVexa7Window::buildStatusPanel()
{
    // The current channel the datalogger reads stays in sight above the log, left in the second row.
    Panel* status = addStatusPanel();
    status->setHeight(68);
    // Each entry holds the address of a label member, so the loop below both creates the label and
    // sets the member that the reply handlers write to.
    const struct {
        Label** label;
        const char* name;
        int left, top;
    } labels[] = {{&Label1, "Label1", 8, 4},     {&Label16, "Label16", 116, 4}, {&Label4, "Label4", 224, 4},
                  {&Label5, "Label5", 332, 4},   {&Label3, "Label3", 116, 26},  {&Label25, "Label25", 224, 26},
                  {&Label24, "Label24", 332, 26}, {&Label6, "Label6", 116, 48}, {&Label7, "Label7", 224, 48}};
    for (const auto& l : labels)
        *l.label = addStatusLabel(status, QString::fromLatin1(l.name), l.left, l.top);
}

namespace {

using Side = SwitchboxAttachment::Side;

void optionLabel(QWidget* panel, const QString& caption, int top)
{
    auto* label = new Label(panel, panel->objectName() + QStringLiteral("Label") + QString::number(top));
    label->setCaption(caption);
    label->setBounds(8, top + 3, 60, 16);
}

// The panel's settings, the selected index of each list.
ChannelConfiguration::PrtSettings prtOptions(const ComboBox* wires, const ComboBox* root2, const ComboBox* current)
{
    // The standard code stays 0 here: it differs from channel to channel, and bankCommands() fills
    // it in from the box.
    return {.standardCode = 0, .wires = wires->itemIndex(), .root2 = root2->itemIndex(), .current = current->itemIndex()};
}

ChannelConfiguration::ThermocoupleSettings thermocoupleOptions(const ComboBox* mode, const ComboBox* standard)
{
    // The thermocouple type is left empty for the same reason: bankCommands() sets it for each
    // channel.
    return {.type = {}, .rjMode = mode->itemIndex(), .rjStandard = standard->itemIndex()};
}

}

void TVexa7Window::buildBoxesPage()
{
    NotebookPage* page = addBoxesPage(Notebook1, setupPage_);
    // Both inputs are built by the same loop; only the handlers and the member names differ by
    // side. The option panels must exist before showOptionPanels() is called at its end, since
    // that shows and hides them.
    for (Side side : {Side::A, Side::B}) {
        const bool a = side == Side::A;
        auto* tab = new TabSheet(PageControl1, a ? QStringLiteral("TabSheet1") : QStringLiteral("TabSheet2"));
        tab->setCaption(PropertyCaptions[a ? 5 : 6].current);
        SwitchboxAttachment::SideComponents& c = boxes_.addSide(tab, twoInputSideNames(side));
        nameSide(side, c);
        c.addButton->onClick = [this, a] { a ? Button8Click() : Button9Click(); };
        boxes_.setChangeHandler(side, [this, a](QObject* sender) { a ? SBoxAChange(sender) : SBoxBChange(sender); });
        boxes_.setPanelRoutine(side, [this, side] { showOptionPanels(side); });
        buildOptionPanels(tab, side);
        // The panels as the choices stand: no box, no slave.
        showOptionPanels(side);
    }

    CheckBox1 = new CheckBox(page, QStringLiteral("CheckBox1"));
    CheckBox1->setCaption(QStringLiteral("Only Expansion Card Fitted"));
    // Set only from an interface file.
    keepHidden(CheckBox1);
    CheckBox4 = new CheckBox(page, QStringLiteral("CheckBox4"));
    CheckBox4->setCaption(QStringLiteral("Expansion plus Switchboxes"));
    CheckBox4->setAlign(Align::Bottom);
    Panel16 = new Panel(page, QStringLiteral("Panel16"));
    Panel16->setAlign(Align::Bottom);
    Panel16->setHeight(28);
    Panel16->setVisible(false);
    RadioButton1 = new RadioButton(Panel16, QStringLiteral("RadioButton1"));
    RadioButton1->setCaption(QStringLiteral("TC Expansion"));
    RadioButton1->setBounds(8, 6, 100, 17);
    RadioButton2 = new RadioButton(Panel16, QStringLiteral("RadioButton2"));
    RadioButton2->setCaption(QStringLiteral("PRT Expansion"));
    RadioButton2->setBounds(116, 6, 100, 17);
    // The choice between these two decides in afterReading() whether the expansion channels' probe
    // output is fetched as resistance or as voltage.
    RadioButton2->setChecked(true);
    CheckBox4->onClick = [this] { Panel16->setVisible(CheckBox4->checked()); };
    addReapplyButtons(page, [this] { Button19Click(); }, [this] { Button20Click(); });
}

void TVexa7Window::buildOptionPanels(QWidget* tab, Side side)
{
    using namespace ChannelConfiguration;
    const bool a = side == Side::A;
    // Each input shows one master panel and one slave panel at a time, in the same places.
    Panel* none = new Panel(tab, a ? QStringLiteral("Panel8") : QStringLiteral("Panel17"));
    none->setCaption(QStringLiteral("No options available"));
    // Below the switchbox groups: beside them the window is too narrow.
    none->setBounds(8, 230, 210, 110);
    (a ? Panel8 : Panel17) = none;
    // One row per option panel. `lists` gives the numbers of its combo boxes from top to bottom
    // and `targets` the members they are stored in; a 0 with a null target marks the third place
    // that thermocouple panels don't use. The numbers also form the component names by which the
    // interface file options look the lists up, so they can't be changed freely. `tab` is the box
    // window's tab that the Select button opens.
    struct PanelPlan {
        Panel** panel;
        const char* name;
        bool prt;
        bool slave;
        int lists[3];
        ComboBox** targets[3];
        Button** select;
        int selectNumber;
        int tab;
    };
    const PanelPlan plans[] = {
        {&Panel5, "Panel5", true, false, {2, 3, 7}, {&ComboBox2, &ComboBox3, &ComboBox7}, &Button11, 11, 1},
        {&Panel13, "Panel13", false, false, {16, 17, 0}, {&ComboBox16, &ComboBox17, nullptr}, &Button10, 10, 1},
        {&Panel14, "Panel14", true, true, {19, 20, 21}, {&ComboBox19, &ComboBox20, &ComboBox21}, &Button12, 12, 2},
        {&Panel7, "Panel7", false, true, {5, 6, 0}, {&ComboBox5, &ComboBox6, nullptr}, &Button13, 13, 3},
        {&Panel9, "Panel9", true, false, {10, 11, 12}, {&ComboBox10, &ComboBox11, &ComboBox12}, &Button15, 15, 1},
        {&Panel12, "Panel12", false, false, {23, 24, 0}, {&ComboBox23, &ComboBox24, nullptr}, &Button14, 14, 1},
        {&Panel15, "Panel15", true, true, {26, 27, 28}, {&ComboBox26, &ComboBox27, &ComboBox28}, &Button16, 16, 2},
        {&Panel11, "Panel11", false, true, {14, 15, 0}, {&ComboBox14, &ComboBox15, nullptr}, &Button17, 17, 3},
    };
    // The first four plans belong to input A and the last four to input B, so a new plan has to
    // keep that grouping.
    for (int i = a ? 0 : 4; i < (a ? 4 : 8); ++i) {
        const PanelPlan& plan = plans[i];
        // A master panel is a child of the "no options" panel and a slave panel a child of the
        // tab. Hiding both master panels therefore uncovers the caption beneath, while hiding both
        // slave panels leaves the place empty.
        Panel* panel = *plan.panel = new Panel(plan.slave ? tab : none, QString::fromLatin1(plan.name));
        panel->setCaption(QString());
        // A master panel covers the "no options" panel inside its edge.
        const QRect place = plan.slave ? QRect(8, 346, 210, 110) : none->contentsRect();
        panel->setBounds(place.x(), place.y(), place.width(), place.height());
        panel->setVisible(false);
        optionLabel(panel, QStringLiteral("Standard"), 4);
        // The lists under their labels, 24 pixels apart from the second row on.
        const auto addList = [&](int i, const QString& caption, const QStringList& items, int initial) {
            optionLabel(panel, caption, 28 + 24 * i);
            ComboBox* list = addChoiceList(panel, QStringLiteral("ComboBox%1").arg(plan.lists[i]), items, initial);
            // The rows start at 28, 52 and 76.
            list->setBounds(70, 28 + 24 * i, 120, 21);
            *plan.targets[i] = list;
        };
        // The order of the calls must match the order of the numbers in the plan: for Panel5 they
        // make ComboBox2 the wires, ComboBox3 the Root2 and ComboBox7 the current, which is how
        // bankCommands() reads them.
        if (plan.prt) {
            addList(0, QStringLiteral("Wires"), wiresItems(), initialWires);
            addList(1, QStringLiteral("Root2"), root2Items(), initialRoot2);
            addList(2, QStringLiteral("Current"), currentItems(), initialCurrent);
        } else {
            addList(0, QStringLiteral("RJ Mode"), rjModeItems(), initialRjMode);
            addList(1, QStringLiteral("RJ Std"), rjStandardItems(), initialRjStandard);
        }
        Button* select = *plan.select = new Button(panel, QStringLiteral("Button%1").arg(plan.selectNumber));
        select->setCaption(QStringLiteral("Select"));
        select->setBounds(70, 2, 60, 22);
        // Copied out because the click handler outlives both the loop and the local table that
        // `plan` refers to.
        const int shownTab = plan.tab;
        select->onClick = [this, side, shownTab] { boxes_.showBoxTab(side, shownTab); };
    }
}

// Follows the choices as they stand on the page, not the applied ones the channel list was built
// from. The master panel is chosen by the text of the box name, the slave panel by the slave
// choice, and without a named box neither slave panel is shown whatever slave is chosen. A name
// with neither "TC S" nor "PRT S" in it shows no master panel.
void TVexa7Window::showOptionPanels(Side side)
{
    const bool a = side == Side::A;
    const QString name = boxes_.boxName(side);
    const SwitchboxAttachment::SlaveKind slave = boxes_.slaveChoice(side);
    const bool named = name != noBox;
    Panel* masterThermocouple = a ? Panel13 : Panel12;
    Panel* masterPrt = a ? Panel5 : Panel9;
    showOneOf({masterThermocouple, masterPrt}, name.contains(QLatin1String("TC S"))    ? masterThermocouple
                                               : name.contains(QLatin1String("PRT S")) ? masterPrt
                                                                                        : nullptr);
    Panel* slaveThermocouple = a ? Panel7 : Panel11;
    Panel* slavePrt = a ? Panel14 : Panel15;
    showOneOf({slaveThermocouple, slavePrt}, !named                                                    ? nullptr
                                             : slave == SwitchboxAttachment::SlaveKind::Thermocouple ? slaveThermocouple
                                             : slave == SwitchboxAttachment::SlaveKind::Prt          ? slavePrt
                                                                                                      : nullptr);
}

// ---------------------------------------------------------------- channel list and boxes

void TVexa7Window::BuildChannelList()
{
    // The heading row stays: the datalogger and the user read the columns by it.
    if (!boxes_.startChannelListRebuild(StringGrid1, SwitchboxAttachment::HeadingRow::Kept))
        return;
    if (CheckBox1->checked())
        CheckBox2->setChecked(false);
    // The list, the configuration strings, the switching and the sensor kinds all follow
    // these choices until the list is built again.
    const SwitchboxAttachment::AppliedSide& a = boxes_.applied(Side::A);
    const SwitchboxAttachment::AppliedSide& b = boxes_.applied(Side::B);
    // The expansion card alone takes the place of a box on input A, so its tick overrules both the
    // box and the slave named there. Input B is not affected and may still have its box.
    inputs_ = {.onlyExpansionCard = CheckBox1->checked(), .boxOnA = !CheckBox1->checked() && a.named(),
               .slaveOnA = !CheckBox1->checked() && a.slaveFitted(), .boxOnB = b.named(),
               .slaveOnB = b.slaveFitted(), .expansionPlusBoxes = CheckBox4->checked()};
    ASlaveFitted = inputs_.slaveOnA;
    BSlaveFitted = inputs_.slaveOnB;

    const ChannelList list = channelList(inputs_);
    ChannelNames = list.names;
    AChannelCount = list.aChannelCount;
    const int count = int(ChannelNames.size());
    // Each rebuild resets the units. The first channel gets 0, Celsius, the others probe output,
    // and the expansion channels 0 again: for A0, B0 and AS1 to AS4 that gives 0, probe output, 0,
    // 0, 0, 0.
    ChannelUnits.assign(std::size_t(count), probeOutput);
    ChannelUnits[0] = 0;
    if (CheckBox4->checked())
        std::fill(ChannelUnits.end() - expansionChannels, ChannelUnits.end(), 0);
    // Resized and not cleared: a channel index that was there before keeps its sensor kind, and
    // added ones start as voltage until a configuration answer or a box choice says otherwise.
    ResistanceProbe.resize(std::size_t(count), 0);
    // Sized once and then kept. Until then it is empty, and Timer2Timer() takes that as the sign
    // that no channel list has been built yet.
    if (SetupStrings.empty())
        SetupStrings.resize(setupStringCount);

    showChannelRows();
    // A channel index from the old list may name another channel, or none, in the new one.
    CurrentChannel = firstLogged(count, [this](int i) { return channelLogged(i); });
    channelListRebuilt();
}

// Translates a list index into an input and a box position counted from 1. With 8 channels on A
// and a box on B, index 10 is position 10 - 8 + 1 = 3 on B. Channels read directly and expansion
// channels give nothing, which is how callers know that no switching is needed.
std::optional<std::pair<Side, int>> TVexa7Window::boxChannelOf(int channel) const
{
    // AChannelCount can't serve alone: without a box on A it is still 1, or 5 with only the
    // expansion card.
    const int aBoxChannels = inputs_.boxOnA ? AChannelCount : 0;
    if (channel >= 0 && channel < aBoxChannels)
        return std::pair{Side::A, channel + 1};
    const int bBoxChannels = inputs_.boxOnB ? (inputs_.slaveOnB ? 16 : 8) : 0;
    if (channel >= AChannelCount && channel < AChannelCount + bBoxChannels)
        return std::pair{Side::B, channel - AChannelCount + 1};
    return std::nullopt;
}

// Makes the eight configuration commands of one bank. The settings of the option panel are shared
// by the bank, while the sensor code is read from the box window for each channel. The kind of
// sensor comes from the applied choices, so a box chosen since the last list build doesn't mix its
// kind into the present list.
Vexa7Protocol::BankCommands TVexa7Window::bankCommands(SwitchboxWindow* box, Side side, bool slave) const
{
    using namespace ChannelConfiguration;
    using Kind = SwitchboxAttachment::SlaveKind;
    const SwitchboxAttachment::AppliedSide& applied = boxes_.applied(side);
    const bool a = side == Side::A;
    bool prt = applied.box == SwitchboxAttachment::BoxKind::Prt;
    PrtSettings prtSettings = prtOptions(a ? ComboBox2 : ComboBox10, a ? ComboBox3 : ComboBox11, a ? ComboBox7 : ComboBox12);
    ThermocoupleSettings tcSettings = thermocoupleOptions(a ? ComboBox16 : ComboBox23, a ? ComboBox17 : ComboBox24);
    // The master's settings read above are replaced as a whole, since a slave bank may hold the
    // other kind of sensor and has its own panel.
    if (slave) {
        prt = applied.slave == Kind::Prt;
        prtSettings = prtOptions(a ? ComboBox19 : ComboBox26, a ? ComboBox20 : ComboBox27, a ? ComboBox21 : ComboBox28);
        tcSettings = thermocoupleOptions(a ? ComboBox5 : ComboBox14, a ? ComboBox6 : ComboBox15);
    }
    const SwitchboxWindow::Sensor sensor = prt ? SwitchboxWindow::Sensor::Prt : SwitchboxWindow::Sensor::Thermocouple;
    BankCommands bank;
    for (int k = 1; k <= int(bank.size()); ++k) {
        // The box numbers its slave channels on from the master's, so k = 3 of a slave bank is
        // position 11.
        const QString code = box->sensorCode(slave ? 8 + k : k, sensor);
        if (prt) {
            prtSettings.standardCode = code.toInt();
            bank[std::size_t(k - 1)] = prtCommand(prtSettings);
        } else {
            tcSettings.type = code;
            bank[std::size_t(k - 1)] = thermocoupleCommand(tcSettings);
        }
    }
    return bank;
}

// Reads the sensors set on the boxes afresh and writes them over the stored commands. It runs
// before each box measurement, so a sensor changed in the box window or an option changed here
// takes effect at that channel's next turn.
void TVexa7Window::buildSetupStrings()
{
    InputBanks banks[2];
    for (Side side : {Side::A, Side::B}) {
        const bool boxed = side == Side::A ? inputs_.boxOnA : inputs_.boxOnB;
        const SwitchboxAttachment::AppliedSide& applied = boxes_.applied(side);
        const QList<SwitchboxWindow*> named = boxes_.boxesNamed(applied.boxName);
        // A side skipped here leaves its banks unset, and placeSetupStrings() then keeps whatever
        // text its entries had.
        if (!boxed || named.isEmpty() || applied.box == SwitchboxAttachment::BoxKind::None)
            continue;
        // Indexing by the side relies on A being 0 and B being 1, as the call at the end passes
        // them in that order.
        InputBanks& bank = banks[int(side)];
        bank.master = bankCommands(named.first(), side, false);
        if (side == Side::A ? inputs_.slaveOnA : inputs_.slaveOnB)
            bank.slave = bankCommands(named.first(), side, true);
    }
    placeSetupStrings(SetupStrings, AChannelCount, banks[0], banks[1]);
}

// Lets the box choices decide the sensor kind of box channels. afterReading() calls it after the
// input's configuration answer has been filed, so for these channels the box overrules what the
// instrument reported; channels without a box keep the reported kind.
void TVexa7Window::setBoxChannelKinds()
{
    using Kind = SwitchboxAttachment::SlaveKind;
    const auto setKinds = [this](int first, std::optional<bool> resistance) {
        if (!resistance)
            return;
        // A bank is eight channels, but the vector follows the list's length, so the second test
        // stops at its end.
        for (int i = first; i < first + 8 && std::size_t(i) < ResistanceProbe.size(); ++i)
            ResistanceProbe[std::size_t(i)] = *resistance ? 1 : 0;
    };
    const auto byBox = [this](Side side) -> std::optional<bool> {
        switch (boxes_.applied(side).box) {
        case SwitchboxAttachment::BoxKind::Prt: return true;
        case SwitchboxAttachment::BoxKind::Thermocouple: return false;
        case SwitchboxAttachment::BoxKind::None: break;
        }
        return std::nullopt;
    };
    const auto bySlave = [this](Side side) -> std::optional<bool> {
        const Kind slave = boxes_.applied(side).slave;
        if (slave == Kind::Prt || slave == Kind::Thermocouple)
            return slave == Kind::Prt;
        return std::nullopt;
    };
    if (inputs_.boxOnA) {
        setKinds(0, byBox(Side::A));
        if (inputs_.slaveOnA)
            setKinds(8, bySlave(Side::A));
    }
    if (inputs_.boxOnB) {
        // With 16 channels on A, B's master bank begins at index 16 and its slave bank at 24.
        setKinds(AChannelCount, byBox(Side::B));
        if (inputs_.slaveOnB)
            setKinds(AChannelCount + 8, bySlave(Side::B));
    }
}

void TVexa7Window::detachBox(const QString& boxName, Form* box)
{
    // Restarted once per input that named the box, as each input's change restarts it.
    restartPerSide(boxes_.detachSides(boxName, box));
}

// Besides the button, the interface file options call this for input A when windows are attached
// again after loading; Button20Click() does the same for input B.
void TVexa7Window::Button19Click()
{
    SBoxAChange();
    BuildChannelList();
}

void TVexa7Window::Button20Click()
{
    SBoxBChange();
    BuildChannelList();
}

// ---------------------------------------------------------------- user operations

void TVexa7Window::Button2Click()
{
    BuildChannelList();
    showDataPage();
}

void TVexa7Window::Button6Click()
{
    ThermometerWindow::Button6Click();
    RefreshBoxLists();
}

// ---------------------------------------------------------------- the cycle

void TVexa7Window::startCycle()
{
    // The list has to stand before the first question goes out: the configuration answers are
    // filed by channel name, and the cycle starts from the CurrentChannel chosen here.
    BuildChannelList();
    remoteThenIdentify(remoteCommand, identifyCommand, answer(&TVexa7Window::identified));
}

// Wraps a handler so that each reply is also shown in Label1. The flag is set before the handler
// runs, because afterReading() may take it back.
PollSession::Route TVexa7Window::answer(void (TVexa7Window::*handler)(const QString&))
{
    return [this, handler](const QString& reply) {
        replyEndsTick_ = true;
        Label1->setCaption(reply);
        (this->*handler)(reply);
    };
}

// Remembers at the time of the request which channel is asked and where its box stands. The reply
// reaches the handler only if both are unchanged when it arrives; otherwise the value might come
// from another sensor and would be filed under the wrong channel. Position 0 stands for a channel
// without a box, for which only the channel is compared.
PollSession::Route TVexa7Window::measurement(void (TVexa7Window::*handler)(const QString&))
{
    const int channel = CurrentChannel;
    const auto boxChannel = boxChannelOf(channel);
    const int position = boxChannel ? boxes_.switchedPosition(boxChannel->first) : 0;
    const PollSession::Route filed = answer(handler);
    return [this, channel, boxChannel, position, filed](const QString& reply) {
        if (channel == CurrentChannel && (!boxChannel || boxes_.stillOn(boxChannel->first, position))) {
            filed(reply);
            return;
        }
        // Read through a box no longer where it stood: the channel reads missing and the
        // cycle goes on.
        replyEndsTick_ = true;
        Label1->setCaption(reply);
        trafficLog().add(reply);
        trafficLog().add(ChannelNames.value(channel) + QStringLiteral(" not measured: the switchbox is no longer on this channel"));
        // The row is tested because the list may have been rebuilt shorter since the request; the
        // channel then has no row to store in.
        if (channel + 1 < StringGrid1->rowCount()) {
            storeReading(channel + 1, QStringLiteral("-1000"), unitsText(unitsOf(channel)));
            // A false result ends the step at once, with no further use of the window's members.
            if (!handOverReadings())
                return;
        }
        stepToNextLogged();
        sendUnitsAndSwitch();
    };
}

std::optional<bool> TVexa7Window::acknowledgementForm(const QString& reply) const
{
    // A reading (a channel, a comma, a number) is never what a set-up command brought
    // back: taken for an acknowledgement still owed, the measurement's answer would be
    // dropped and the next one owed in its place, every channel read missing though the
    // instrument answers each.
    static const QRegularExpression reading(QStringLiteral("[AB]\\d*\\s*,\\s*[-+]?\\d"));
    // The pattern may match anywhere in the reply: "A1, 23.4" and "B0,-12.5" both count as
    // readings, while a letter and digits without a comma and a number don't.
    if (reading.match(reply).hasMatch())
        return false;
    // Nor is an input's configuration, the answer to "CONF?": taken for the acknowledgement
    // of the input's selection, it would leave the query unanswered until the watchdog
    // restarts, at every input, as long as the instrument leaves its commands unacknowledged.
    if (reply.trimmed().startsWith(QLatin1String("TEMP:")))
        return false;
    // No verdict on anything else: the decision is left to the caller.
    return std::nullopt;
}

bool TVexa7Window::replyFitsRequest(const QByteArray& request, const QString& reply) const
{
    // A fetch request doesn't name an input, so its answer is compared with the one
    // requestMeasurement() noted last.
    return replyNamesInputAsked(request, measuredInput_, reply);
}

void TVexa7Window::parseReply(int, const QString& reply)
{
    // Only a channel configuration goes without a handler, and it is only acknowledged:
    // the measurement that follows the settling time reads the channel, so nothing here
    // moves the cycle on.
    answer(&TVexa7Window::acknowledged)(reply);
}

void TVexa7Window::acknowledged(const QString& reply)
{
    trafficLog().add(reply);
}

void TVexa7Window::identified(const QString& reply)
{
    Label16->setCaption(reply);
    queryInput(reply, QLatin1Char('A'));
}

// Selects an input and asks for its configuration. The reply passed in is the one that led here
// and is only logged. The wait stands between the two because the query names no input and is
// answered for the selected one.
void TVexa7Window::queryInput(const QString& reply, QChar input)
{
    trafficLog().add(reply);
    const bool a = input == QLatin1Char('A');
    CommandChain()
        .send(selectInputCommand(a ? QStringLiteral("A0") : QStringLiteral("B0")))
        .wait(300)
        .request(configurationQuery, answer(a ? &TVexa7Window::inputAConfigured : &TVexa7Window::inputBConfigured))
        .run(session());
}

void TVexa7Window::inputConfigured(const QString& reply, QChar input)
{
    const bool a = input == QLatin1Char('A');
    (a ? Label4 : Label5)->setCaption(reply);
    const InputConfiguration c = inputConfiguration(reply);
    // Set only when the answer named a known kind. Otherwise the labels and the sensor kinds stay
    // as they were, and the sequence still goes on.
    if (c.resistanceProbe) {
        (a ? Label6 : Label7)->setCaption(c.kind);
        (a ? Label25 : Label24)->setCaption(c.detail);
        for (int i = 0; i < ChannelNames.size() && std::size_t(i) < ResistanceProbe.size(); ++i)
            if (ChannelNames[i].contains(input))
                ResistanceProbe[std::size_t(i)] = *c.resistanceProbe ? 1 : 0;
    }
    // The answer for A leads to the question for B, and the answer for B into the measuring cycle.
    if (a)
        queryInput(reply, QLatin1Char('B'));
    else
        afterReading(reply);
}

// Files a measurement, or with probeOutput the fetched resistance or voltage that follows it. A
// temperature channel is stored on the first call. A probe-output channel passes through twice:
// the first value is only shown and afterReading() sends the fetch, the second is stored and moves
// the cycle on.
void TVexa7Window::measured(const QString& reply, bool probeOutput)
{
    const QString value = valueField(reply);
    // With the expansion card beside boxes the name in the reply can't be trusted to find the
    // channel: "AS1" is measured as "A1", which is also the name of the first box channel on A.
    if (!CheckBox4->checked())
        CurrentChannel = channelNamedIn(ChannelNames, reply, CurrentChannel);
    Label2->setCaption(QString::number(CurrentChannel));
    Label3->setCaption(value);
    // The units noted when the channel was asked come first, so a selection changed while the
    // answer was under way doesn't relabel the value.
    const int units = unitsAsked_.of(CurrentChannel, unitsOf(CurrentChannel));
    // A probe-output channel's measurement only precedes its probe-output request.
    if ((probeOutput || units != ChannelReadingText::probeOutput) && CurrentChannel + 1 < StringGrid1->rowCount()) {
        storeReading(CurrentChannel + 1, storedValue(value), unitsText(units));
        if (!handOverReadings())
            return;
        feedLinkServer(QStringLiteral("Vexa7"));
    }
    // Only the first answer goes to afterReading(); sending the fetched one there as well would
    // ask for probe output again and never leave the channel.
    if (!probeOutput) {
        afterReading(reply);
        return;
    }
    trafficLog().add(reply);
    stepToNextLogged();
    sleepMs(300);
    sendUnitsAndSwitch();
}

// Decides what follows an answer. A channel in temperature units is finished, so the cycle steps
// on; a probe-output channel is asked for its resistance or voltage first and steps on only when
// measured() gets that.
void TVexa7Window::afterReading(const QString& reply)
{
    trafficLog().add(reply);
    setBoxChannelKinds();
    if (unitsOf(CurrentChannel) != probeOutput) {
        stepToNextLogged();
        // Takes back what answer() set, since the cycle goes straight on to the next channel from
        // here.
        replyEndsTick_ = false;
        sendUnitsAndSwitch();
        return;
    }
    const int count = int(ChannelNames.size());
    // The expansion channels have no box to tell their kind, so the radio buttons do. In a list of
    // 20 they are indexes 16 to 19.
    if (CheckBox4->checked() && CurrentChannel >= count - expansionChannels) {
        for (int i = std::max(count - expansionChannels, 0); i < count; ++i)
            ResistanceProbe[std::size_t(i)] = RadioButton2->checked() ? 1 : 0;
    }
    // A channel without an entry counts as a voltage probe.
    const bool resistance = std::size_t(CurrentChannel) < ResistanceProbe.size()
                            && ResistanceProbe[std::size_t(CurrentChannel)] == 1;
    // Noted before the request, so that measured() files the answer as probe output.
    unitsAsked_.ask(CurrentChannel, probeOutput);
    SendOwnRequest(probeOutputRequest(resistance), measurement(&TVexa7Window::probeOutputMeasured));
}

void TVexa7Window::stepToNextLogged()
{
    CurrentChannel = nextLogged(CurrentChannel, int(ChannelNames.size()), [this](int i) { return channelLogged(i); });
}

// Begins a channel's turn; CurrentChannel must already be the one to measure. Probe output has no
// units command, so nothing is sent for it, but the timer starts either way and the cycle can't
// stall there.
void TVexa7Window::sendUnitsAndSwitch()
{
    const int units = unitsOf(CurrentChannel);
    unitsAsked_.ask(CurrentChannel, units);
    const QString command = unitsCommand(units);
    if (!command.isEmpty())
        SendCommand(command);
    Timer2->setEnabled(true);
}

void TVexa7Window::Timer2Timer()
{
    // Stopped before anything else, or the timer would fire again while the box step, which takes
    // longer than a second, is still running.
    Timer2->setEnabled(false);
    if (AppClosing || SetupStrings.empty() || ChannelNames.isEmpty())
        return;
    measureThroughBox(CurrentChannel);
}

// Measures a channel, switching and configuring its box first if it has one. The order matters:
// the box is set, the input selected, the channel's sensor configured, a second allowed for
// settling, and only then is the reading requested.
void TVexa7Window::measureThroughBox(int channel)
{
    // The input is worked out from CurrentChannel when this runs, not from the parameter, so
    // callers must pass CurrentChannel.
    const auto measure = [this] { requestMeasurement(measuredInput({ChannelNames, AChannelCount}, CurrentChannel, inputs_)); };
    const auto boxChannel = boxChannelOf(channel);
    if (!boxChannel) {
        measure();
        return;
    }
    const auto [side, position] = *boxChannel;
    const bool a = side == Side::A;
    // Taken before the box is switched, so that the test after it can tell whether the session
    // still exists before any member is used.
    const PollSession::Guard guard = session().guard();
    const SwitchboxAttachment::Selection selection = boxes_.select(side, position);
    if (!guard.sessionExists())
        return;
    if (!selection.measurable()) {
        // Measured without its box the input would read some other sensor.
        trafficLog().add(selection.unmeasuredLine(ChannelNames.value(channel)));
        storeReading(channel + 1, QStringLiteral("-1000"), unitsText(unitsOf(channel)));
        if (!handOverReadings())
            return;
        // The missing value counts as this channel's turn: without the step the cycle would stop
        // at a box that can't be switched.
        stepToNextLogged();
        sendUnitsAndSwitch();
        return;
    }
    const QString line = (a ? QStringLiteral("Box A ") : QStringLiteral("Box B")) + QString::number(position)
                         + QStringLiteral(" - ") + selection.boxName;
    // The line goes into the log of each box involved as well as this window's own, so either
    // shows which channel was connected.
    for (SwitchboxWindow* box : selection.boxes)
        box->trafficLog().add(line);
    trafficLog().add(line);

    // Must precede the chain, which copies the channel's command from SetupStrings. The highest
    // box channel is index 31, the last of 16 on A and 16 on B, so it lies within the 32 entries.
    buildSetupStrings();
    // Closed, started again or the list rebuilt meanwhile: this step is over. An
    // acknowledgement of the configuration is dropped before the measurement request.
    CommandChain()
        .send(selectInputCommand(a ? QStringLiteral("A0") : QStringLiteral("B0")))
        .wait(300)
        .request(SetupStrings.at(std::size_t(channel)) + QLatin1Char('\n'))
        .pump(1000)
        .call(measure)
        .run(session());
}

void TVexa7Window::requestMeasurement(const QString& input)
{
    // Noted before sending, because replyFitsRequest() checks the answer to a later fetch against
    // it.
    measuredInput_ = input;
    SendOwnRequest(measurePrefix + input + QLatin1Char('\n'), measurement(&TVexa7Window::channelMeasured));
}

void TVexa7Window::restartChannelCycle()
{
    // Takes up the current channel again from its units command, without stepping on.
    sendUnitsAndSwitch();
}

void TVexa7Window::restartAfterSilence()
{
    // Only an instrument that stays silent through a second wait for its answer is
    // restarted on another channel.
    if (askAgainWhileAnswerMayCome())
        return;
    // Channel 1 goes to 0 and any other to 1. Both exist in every list, as even without boxes
    // there are A0 and B0.
    CurrentChannel = CurrentChannel == 1 ? 0 : 1;
    const int units = unitsOf(CurrentChannel);
    unitsAsked_.ask(CurrentChannel, units);
    // Kelvin stands in for probe output here, so that a command goes out whatever the channel's
    // units are. The units noted above remain the channel's own.
    SendCommand(unitsCommand(units, true));
    sleepMs(500);
    // A box channel is switched to before it is asked for again.
    if (boxChannelOf(CurrentChannel)) {
        measureThroughBox(CurrentChannel);
        return;
    }
    const bool inputA = ChannelNames.value(CurrentChannel).contains(QLatin1Char('A'));
    requestMeasurement(inputA ? QStringLiteral("A0") : QStringLiteral("B0"));
}

// ---------------------------------------------------------------- balloon tips

std::vector<InstrumentWindow::TipTool> TVexa7Window::balloonTipTable() const
{
    return switchboxMasterTips({
        .adding = {boxes_.side(SwitchboxAttachment::Side::A).addGroup, boxes_.side(SwitchboxAttachment::Side::B).addGroup,
                   Button8, Button9, RadioButton13, RadioButton14, RadioButton15, RadioButton16},
        .masterPrt = {Panel9, Button15, Panel5, Button11},
        .masterThermocouple = {Panel12, Button14, Panel13, Button10},
        .slaveChoice = {Panel6, Panel10},
        .slavePrt = {Panel14, Button12, Panel15, Button16},
        .slaveThermocouple = {Panel11, Button17, Panel7, Button13},
        .noOptions = {Panel8, Panel17},
    });
}

// ---------------------------------------------------------------- interface files

namespace {

// The record's option slots: texts 0 to 3, flags 0 to 10, list values 0 to 19.
const char* const keptTexts[] = {"ComboBox29", "SBoxA", "ComboBox30", "SBoxB"};
// Three buttons for input A, then three for input B, so button i of a side is entry 3 * side + i.
// The first of each three is the one used when no flag is set.
const char* const keptSlaveFlags[] = {"RadioButton10", "RadioButton4", "RadioButton9",
                                      "RadioButton11", "RadioButton8", "RadioButton12"};   // flags 2 to 7
// The position in this table is the slot in the record: slot 1 holds ComboBox7 and slot 2
// ComboBox3. Reordering it would put the values of files already saved into the wrong lists.
const int keptLists[] = {2, 7, 3, 16, 17, 19, 21, 20, 5, 6, 10, 12, 11, 23, 24, 14, 15, 26, 28, 27};

// Capture and restore must use the same slots. Each checks the form's class first and leaves the
// record or the form alone if it is another window.
InterfaceFileOptions vexa7Options()
{
    InterfaceFileOptions options;
    options.deviceNames = {QStringLiteral("Dravenor Vexa-7")};
    options.capture = [](Form* form, InterfaceFileRecord& record) {
        auto* w = dynamic_cast<TVexa7Window*>(form);
        if (!w)
            return;
        for (int i = 0; i < 4; ++i)
            record.texts[std::size_t(i)] = w->component<ComboBox>(QString::fromLatin1(keptTexts[i]))->text();
        // One button of each pair is enough: restoring ticks the other when the flag is clear.
        record.flags[0] = w->RadioButton13->checked();
        record.flags[1] = w->RadioButton15->checked();
        for (int i = 0; i < 6; ++i)
            record.flags[std::size_t(2 + i)] = w->component<RadioButton>(QString::fromLatin1(keptSlaveFlags[i]))->checked();
        record.flags[8] = w->CheckBox1->checked();
        record.flags[9] = w->CheckBox4->checked();
        record.flags[10] = w->RadioButton1->checked();
        for (int i = 0; i < 20; ++i)
            record.values[std::size_t(i)] = w->component<ComboBox>(QStringLiteral("ComboBox%1").arg(keptLists[i]))->itemIndex();
    };
    options.restore = [](Form* form, const InterfaceFileRecord& record) {
        auto* w = dynamic_cast<TVexa7Window*>(form);
        if (!w)
            return;
        w->CheckBox4->setChecked(record.flags[9]);
        (record.flags[10] ? w->RadioButton1 : w->RadioButton2)->setChecked(true);
        (record.flags[0] ? w->RadioButton13 : w->RadioButton14)->setChecked(true);
        (record.flags[1] ? w->RadioButton15 : w->RadioButton16)->setChecked(true);
        // A slave group whose flags name no button (or several) keeps the first named, or "None".
        for (int side = 0; side < 2; ++side) {
            RadioButton* chosen = w->component<RadioButton>(QString::fromLatin1(keptSlaveFlags[3 * side]));
            // Counts down so that the lowest set flag is assigned last and wins: with flags 3 and
            // 4 both set, RadioButton9 is chosen first and then replaced by RadioButton4.
            for (int i = 2; i >= 0; --i)
                if (record.flags[std::size_t(2 + 3 * side + i)])
                    chosen = w->component<RadioButton>(QString::fromLatin1(keptSlaveFlags[3 * side + i]));
            chosen->setChecked(true);
        }
        w->CheckBox1->setChecked(record.flags[8]);
        for (int i = 0; i < 20; ++i) {
            ComboBox* list = w->component<ComboBox>(QStringLiteral("ComboBox%1").arg(keptLists[i]));
            const qint32 index = record.values[std::size_t(i)];
            // An index the list doesn't have, such as -1 for no selection, leaves the list at its
            // present choice.
            if (index >= 0 && index < list->items().size())
                list->setItemIndex(index);
        }
        w->ComboBox29->setText(record.texts[0]);
        w->attachment().setBoxName(SwitchboxAttachment::Side::A, record.texts[1]);
        w->ComboBox30->setText(record.texts[2]);
        w->attachment().setBoxName(SwitchboxAttachment::Side::B, record.texts[3]);
    };
    // After the Martel 3001 windows, before the Vexa-2, Vexa-22 and Pyxant-SB windows.
    options.reattachOrder = 2;
    options.reattach = [](Form* form) {
        if (auto* w = dynamic_cast<TVexa7Window*>(form)) {
            // The first click runs the box change and the list rebuild, during which the window
            // may be destroyed. The guarded pointer then becomes null and input B is left out.
            QPointer<TVexa7Window> alive(w);
            w->Button19Click();
            if (alive)
                w->Button20Click();
        }
    };
    return options;
}

}

REGISTER_WINDOW_CLASS(TVexa7Window, vexa7Options())
