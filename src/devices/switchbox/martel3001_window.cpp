/*
 * Runs a calibrator's measuring cycle and files each reply in the channel grid. One pass goes in a
 * loop: the box is switched for the current row, a timer-driven command chain sets up the input,
 * the last tick asks for the value, and the answer is filed before position_ moves on and the next
 * chain begins. position_ is the state that ties these steps together, since it picks the box
 * channel, the chain timer and the grid row, so it may change only once a reading has been filed.
 * Changes to boxes and options mostly just raise RebuildNeeded, and the channel list is rebuilt
 * from them later.
 */
#include "devices/switchbox/martel3001_window.h"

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
#include "platform/clock.h"
#include "platform/number_text.h"
#include "platform/records.h"
#include "platform/waits.h"
#include "services/frame_state.h"
#include "services/text_tables.h"

using namespace Martel3001Protocol;
using Side = SwitchboxAttachment::Side;

namespace {

// The log flags are indexed by grid row, where row 0 is the header, so the vector is made one
// longer than this. Layout row 0 is flag 1.
constexpr int flagCount = 32;
// Row numbers of StringGrid2, whose row 0 is the header. Without a box, layout row r shows latest
// row r + 1, so the order here must match the order of the three unboxed rows.
enum LatestRow { PrimaryRtd = 1, PrimaryThermocouple = 2, Isolated = 3 };

// Callers attach onClick afterwards, so setting the initial state here runs none of their
// handlers.
CheckBox* checkBox(QWidget* parent, const QString& name, const QString& caption, bool checked)
{
    auto* box = new CheckBox(parent, name);
    box->setCaption(caption);
    box->setChecked(checked);
    return box;
}

}

// The controls and a first layout are in place before FormCreate runs, and the interface panel is
// built before the boxes page. Keep new controls ahead of FormCreate.
TMartel3001Window::TMartel3001Window()
    : ChannelListThermometer(QStringLiteral("TMartel3001Window"), QStringLiteral("Martel 3001 Calibrator")),
      boxes_(this, {.nodeImage = 1, .listedBoxesShowUserPage = true, .slaveTabsShown = false})
{
    // Each byte is followed by a 10 ms pause, so the 12 characters of "SYSTEM:LOCAL" alone take
    // about 120 ms to send.
    sendStyle_ = {.eachByte = true, .pauseAfterByteMs = 10};
    setFraming({.terminator = '\r', .clearAbove = LineAssembler::bufferSize - 1, .dropsWholeLongLine = true,
                .trimmedAtEnd = 1});
    sendsStampWatchdog_ = true;
    // A reading names no channel: an answer given up on is owed a whole wait more, or one
    // that comes two waits late is taken for the next row's once the box has moved on.
    matching_.lateAnswerMs = int(watchdogPolicy_.ms);
    // The grid shows the units the instrument sends: no units dialog from the grid.
    gridStyle_.unitsCell = false;
    setLocalCommand(localCommand);
    RowLogFlags.assign(flagCount + 1, false);
    // Layout rows 0 and 1 start out selected; the index is the layout row plus one.
    RowLogFlags[1] = RowLogFlags[2] = true;

    Timer2 = addOwnTimer(QStringLiteral("Timer2"), 1000, [this] { Timer2Timer(); });
    Timer3 = addOwnTimer(QStringLiteral("Timer3"), 100, [this] { Timer3Timer(); });
    Timer4 = addOwnTimer(QStringLiteral("Timer4"), 100, [this] { Timer4Timer(); });
    Button18 = new Button(bar, QStringLiteral("Button18"));
    // The frame's tips command clicks it.
    keepHidden(Button18);
    Button18->onClick = [this] { Button18Click(); };

    buildInterfacePanel();
    buildBoxesPage();
    // Box selection and clicks on flags consult layout_, so it holds the plain three-row layout
    // until BuildChannelList replaces it.
    layout_ = rowLayout(BoxKind::None, false, false);
    StringGrid1->setColWidth(0, 58);
    FormCreate();
}

void TMartel3001Window::buildInterfacePanel()
{
    auto* status = new Panel(Notebook1->page(frameNames().interfacePage), QStringLiteral("Panel4"));
    status->setAlign(Align::Top);
    status->setHeight(100);
    const char* const names[] = {"Label16", "Label1", "Label4", "Label5", "Label43"};
    Label** labels[] = {&Label16, &Label1, &Label4, &Label5, &Label43};
    // Names and pointers are paired by index, so both arrays must keep the same order and the
    // length 5. The labels stand 80 apart, the last one at x = 328.
    for (int i = 0; i < 5; ++i) {
        *labels[i] = new Label(status, QString::fromLatin1(names[i]));
        (*labels[i])->setBounds(8 + 80 * i, 4, 76, 16);
    }
    // The current row the datalogger reads stays in sight above the log.
    Label2->setParent(status);
    Label2->setBounds(8, 24, 100, 16);
    // Qt hides a widget when it gets a new parent, so the label has to be shown again.
    Label2->show();
    StringGrid2 = new StringGrid(status, QStringLiteral("StringGrid2"));
    StringGrid2->setColCount(3);
    StringGrid2->setRowCount(4);
    StringGrid2->setBounds(120, 24, 280, 72);
    // Entry 0 stands for the header and is skipped, which puts the other names at their LatestRow
    // numbers.
    const QStringList rows{QString(), QStringLiteral("Primary RTD"), QStringLiteral("Primary TC"), QStringLiteral("Isolated")};
    for (int row = 1; row < rows.size(); ++row)
        StringGrid2->setCell(0, row, rows[row]);
    StringGrid2->setCell(1, 0, QStringLiteral("Value"));
    StringGrid2->setCell(2, 0, QStringLiteral("Units"));
    // Its state is handed to the chains as longWaits on every tick. Hidden and checked, it gives
    // the long waits unless code unchecks it.
    CheckBox1 = checkBox(status, QStringLiteral("CheckBox1"), QStringLiteral("4 sec"), true);
    keepHidden(CheckBox1);
}

void TMartel3001Window::buildBoxesPage()
{
    // The tabs: "Channel Setup", "Channel A", hidden "Channel B".
    NotebookPage* page = addBoxesPage(Notebook1, setupPage_);
    auto* setup = new TabSheet(PageControl1, QStringLiteral("TabSheet3"));
    setup->setCaption(QStringLiteral("Channel Setup"));
    auto* a = new TabSheet(PageControl1, QStringLiteral("TabSheet1"));
    a->setCaption(PropertyCaptions[5].current);
    auto* b = new TabSheet(PageControl1, QStringLiteral("TabSheet2"));
    b->setCaption(PropertyCaptions[6].current);
    b->setTabVisible(false);
    PageControl1->setActivePage(setup);

    // The selected texts go straight into the commands, so the items must stay the protocol's own
    // words: "DC10V" becomes "ISO_MEAS DC10V".
    ComboBox1 = addChoiceList(setup, QStringLiteral("ComboBox1"), rtdTypes(), 10);
    ComboBox4 = addChoiceList(setup, QStringLiteral("ComboBox4"), thermocoupleTypes(), 10);
    ComboBox8 = addChoiceList(setup, QStringLiteral("ComboBox8"), isolatedRanges(), 0);
    ComboBox1->setBounds(16, 16, 140, 21);
    ComboBox4->setBounds(16, 48, 140, 21);
    ComboBox8->setBounds(16, 80, 140, 21);
    CheckBox4 = checkBox(setup, QStringLiteral("CheckBox4"), QStringLiteral("Enable"), true);
    CheckBox5 = checkBox(setup, QStringLiteral("CheckBox5"), QStringLiteral("Enable"), true);
    CheckBox6 = checkBox(setup, QStringLiteral("CheckBox6"), QStringLiteral("Enable"), true);
    CheckBox6->setEnabled(false);
    CheckBox4->setBounds(170, 16, 80, 17);
    CheckBox5->setBounds(170, 48, 80, 17);
    CheckBox6->setBounds(170, 80, 80, 17);
    // The click only greys the list. Whether the input takes part is looked up when a reading is
    // filed without a box, so a change counts from the next reading and needs no rebuild.
    CheckBox4->onClick = [this] { ComboBox1->setEnabled(CheckBox4->checked()); };
    CheckBox5->onClick = [this] { ComboBox4->setEnabled(CheckBox5->checked()); };
    CheckBox7 = checkBox(setup, QStringLiteral("CheckBox7"), QStringLiteral("External Cold Junction"), false);
    CheckBox7->setBounds(16, 112, 200, 17);
    auto* note = new Label(setup, QStringLiteral("Label44"));
    note->setCaption(QStringLiteral("ALL INPUTS ENABLED WHEN SWITCHBOXES SELECTED"));
    note->setBounds(16, 140, 320, 16);

    CheckBox8 = checkBox(a, QStringLiteral("CheckBox8"), QStringLiteral("Read Isolated Input"), false);
    CheckBox8->setBounds(16, 222, 200, 17);
    // The row layout is computed from this choice, so the list has to be built again.
    CheckBox8->onClick = [this] { RebuildNeeded = true; };
    buildBoxSides(a, b);
    addReapplyButtons(page, [this] { Button19Click(); }, [this] { Button20Click(); });
}

void TMartel3001Window::buildBoxSides(QWidget* a, QWidget* b)
{
    SwitchboxAttachment::AttachmentSideNames namesA = twoInputSideNames(Side::A);
    namesA.addGroup = QStringLiteral("GroupBox2");
    namesA.listGroup = QStringLiteral("GroupBox3");
    namesA.slaves[0].caption = PropertyCaptions[12].current;
    nameSide(Side::A, boxes_.addSide(a, namesA));
    // The "Isolated" kind and slave are never offered.
    RadioButton1 = new RadioButton(RadioButton13->parentWidget(), QStringLiteral("RadioButton1"));
    RadioButton1->setCaption(QStringLiteral("Isolated"));
    keepHidden(RadioButton1);
    RadioButton2 = new RadioButton(Panel6, QStringLiteral("RadioButton2"));
    RadioButton2->setCaption(QStringLiteral("Isolated"));
    keepHidden(RadioButton2);
    Button8->onClick = [this] { Button8Click(); };
    RadioButton13->onClick = [this] { kindChosen(); };
    RadioButton14->onClick = [this] { kindChosen(); };
    kindChosen();
    // kindChosen was called only to set the first enabled states, but it also raises this flag.
    // Building the controls is no change of settings, so the flag is lowered again.
    RebuildNeeded = false;

    SwitchboxAttachment::AttachmentSideNames namesB = twoInputSideNames(Side::B);
    namesB.addGroup = QStringLiteral("GroupBox5");
    namesB.listGroup = QStringLiteral("GroupBox6");
    nameSide(Side::B, boxes_.addSide(b, namesB));
    Button9->onClick = [this] { Button9Click(); };
    boxes_.setChangeHandler(Side::A, [this](QObject* sender) { SBoxAChange(sender); });
    boxes_.setChangeHandler(Side::B, [this](QObject* sender) { SBoxBChange(sender); });
    // Every change of a box or its slave changes the rows.
    boxes_.setPanelRoutine(Side::A, [this] { RebuildNeeded = true; });
    boxes_.setPanelRoutine(Side::B, [this] { RebuildNeeded = true; });
}

// RadioButton9 goes only with RadioButton13, and RadioButton4 and RadioButton2 only without it. A
// choice that no longer fits falls back to RadioButton10 before it is disabled, so no disabled
// button stays checked: with RadioButton9 checked, choosing RadioButton14 moves the check to
// RadioButton10.
void TMartel3001Window::kindChosen()
{
    const bool prt = RadioButton13->checked();
    if (!prt && RadioButton9->checked())
        RadioButton10->setChecked(true);
    if (prt && (RadioButton4->checked() || RadioButton2->checked()))
        RadioButton10->setChecked(true);
    RadioButton9->setEnabled(prt);
    RadioButton4->setEnabled(!prt);
    RadioButton2->setEnabled(!prt);
    RebuildNeeded = true;
}

void TMartel3001Window::Button8Click()
{
    // If no box was added the list stays as it is. After a successful add the slave choices are
    // brought back in line with the kind still selected.
    if (!boxes_.add(Side::A))
        return;
    RebuildNeeded = true;
    kindChosen();
}

// sender is the control that changed, or null when Button19Click applies the side again. The rows
// are only marked as out of date here; Button19Click rebuilds them at once, other changes wait for
// Button2Click.
void TMartel3001Window::SBoxAChange(QObject* sender)
{
    boxes_.boxChanged(Side::A, sender);
    RebuildNeeded = true;
}

void TMartel3001Window::SBoxBChange(QObject* sender)
{
    boxes_.boxChanged(Side::B, sender);
    RebuildNeeded = true;
}

void TMartel3001Window::hideBoxSetup(const QString& boxName)
{
    for (SwitchboxWindow* box : boxes_.boxesNamed(boxName))
        box->PageControl1->setVisible(false);
}

// The lists are refreshed first, so that the names walked here are the current ones and a box that
// has just appeared also gets its own settings hidden.
void TMartel3001Window::RefreshBoxLists()
{
    boxes_.refreshBoxLists();
    for (const QString& name : SBoxA->items())
        hideBoxSetup(name);
}

void TMartel3001Window::Button6Click()
{
    ThermometerWindow::Button6Click();
    RefreshBoxLists();
}

void TMartel3001Window::detachBox(const QString& boxName, Form* box)
{
    restartPerSide(boxes_.detachSides(boxName, box));
}

// ---------------------------------------------------------------- channel list

void TMartel3001Window::BuildChannelList()
{
    // The boxes' own per-channel settings are not used: the input types apply to every box channel.
    hideBoxSetup(boxes_.boxName(Side::B));
    hideBoxSetup(boxes_.boxName(Side::A));
    // The guard is taken before applyChoices so that a session ending during that call is noticed.
    // The build then stops and leaves the previous layout and grid alone.
    const PollSession::Guard guard = session().guard();
    boxes_.applyChoices();
    if (!guard.sessionExists())
        return;
    const SwitchboxAttachment::AppliedSide& a = boxes_.applied(Side::A);
    // The kind comes from the box as applied, not from the radio buttons, which describe the next
    // box to be added. Whatever is neither of the two kinds is treated as no box.
    const BoxKind kind = a.box == SwitchboxAttachment::BoxKind::Prt            ? BoxKind::Prt
                         : a.box == SwitchboxAttachment::BoxKind::Thermocouple ? BoxKind::Thermocouple
                                                                               : BoxKind::None;
    layout_ = rowLayout(kind, a.slaveFitted(), CheckBox8->checked());
    // The mark belonged to a row of the old layout; the next box selection sets it anew.
    unmeasured_ = false;
    ChannelNames = layout_.names;
    const int count = int(ChannelNames.size());
    ChannelUnits.assign(std::size_t(count), 3);
    ChannelUnits[0] = 0;
    // In the header row only the corner cell is cleared, so the column captions survive while the
    // data rows are emptied completely.
    for (int row = 0; row < StringGrid1->rowCount(); ++row)
        for (int col = 0; col < StringGrid1->colCount(); ++col)
            if (row > 0 || col == 0)
                StringGrid1->setCell(col, row, QString());
    showChannelRows();
    // Set before the notification, so that channelListBuilt() already answers true while it runs.
    listBuilt_ = true;
    channelListRebuilt();
}

// Starts again at row 0 on the RTD input. The box is switched before the chain begins, so the
// chain's settling time is spent on the new channel.
void TMartel3001Window::restartChannelCycle()
{
    position_ = {};
    Timer2Timer();
    beginChain();
}

// row is a grid row, one more than the layout row. A click on grid row 1 turns flag 1 off, and the
// loop over the forced rows turns it on again because layout row 0 is one of them.
void TMartel3001Window::flagCellClicked(int row)
{
    // A row beyond the flags counts as unselected, so the entry is added as false and this very
    // click selects it.
    if (RowLogFlags.size() <= std::size_t(row))
        RowLogFlags.resize(std::size_t(row) + 1, false);
    RowLogFlags[std::size_t(row)] = !RowLogFlags[std::size_t(row)];
    // The rows every cycle needs stay selected; their cells say so from the next list.
    for (int forced : forcedRows(layout_))
        if (std::size_t(forced + 1) < RowLogFlags.size())
            RowLogFlags[std::size_t(forced + 1)] = true;
    StringGrid1->setCell(5, row, rowLogged(row) ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    RebuildNeeded = true;
}

void TMartel3001Window::Button19Click()
{
    SBoxAChange();
    BuildChannelList();
}

void TMartel3001Window::Button20Click()
{
    SBoxBChange();
    BuildChannelList();
}

// ---------------------------------------------------------------- user operations

void TMartel3001Window::Button2Click()
{
    if (RebuildNeeded)
        BuildChannelList();
    // Lowered after the build, so that a flag raised while building does not lead to a second one.
    RebuildNeeded = false;
    showDataPage();
}

// ---------------------------------------------------------------- the cycle

void TMartel3001Window::startCycle()
{
    BuildChannelList();
    position_ = {};
    // A reading still due from an earlier run would otherwise be asked for by the first settling
    // answer of this one.
    readingDue_ = false;
    // The first row is read through the box too: one that is not there must not look read.
    Timer2Timer();
    // No chain is started here. The identification passes through answered(), which begins the
    // first chain, so the instrument is not sent set-up commands while this answer is awaited.
    SendCommand(identifyCommand, true, [this](const QString& reply) { answered(reply, &TMartel3001Window::identified); });
}

void TMartel3001Window::restartAfterSilence()
{
    // The value given up on may still come: asked again for the same row with nothing
    // switched, either answer is this row's.
    readingDue_ = false;
    requestReading();
}

// The handler is left empty for the caller: requestReading files the answer, askSettlingRead only
// shows it.
Exchange TMartel3001Window::readRequest()
{
    // A chain begins once nothing is owed and switches nothing: a "VAL?" given up on
    // is of this chain, or of this row asked again by a restart, and either answer is
    // this row's.
    return {.bytes = toWindows1252(readCommand) + session().settings().terminator, .adoptable = true};
}

void TMartel3001Window::requestReading()
{
    Exchange reading = readRequest();
    // Taken when the value is asked for and captured by value, so the handler can compare it with
    // where the box stands when the reply arrives.
    const int position = boxes_.switchedPosition(Side::A);
    reading.handler = [this, position](const QString& reply) {
        // The reply names no channel: it is the row's only if the box still stands where
        // it stood when the value was asked.
        boxMoved_ = !boxes_.stillOn(Side::A, position);
        answered(reply, &TMartel3001Window::readingArrived);
    };
    // Stamped only if the request was accepted; one that was turned down does not put off the
    // watchdog.
    if (session().ask(std::move(reading)))
        watchdog().stamp();
}

void TMartel3001Window::askSettlingRead()
{
    // Awaited as every answer is: one that never comes is the watchdog's, whose restart
    // asks the row's value again.
    Exchange settling = readRequest();
    // This answer bypasses answered() on purpose. Going through it would hand over readings and
    // begin another chain while the current one is still running.
    settling.handler = [this](const QString& reply) {
        Label1->setCaption(reply);
        trafficLog().add(reply);
        settled();
    };
    if (session().ask(std::move(settling)))
        watchdog().stamp();
}

// Shown and logged only: position_ and the chain stay untouched, so a stray line cannot move the
// cycle on.
void TMartel3001Window::parseReply(int, const QString& reply)
{
    Label1->setCaption(reply);
    trafficLog().add(reply);
}

// Whichever comes last asks for the reading. If the settling answer arrives before the reading
// tick, the flag is false and chainTick asks by itself; if the tick came first, it left the flag
// set and the request goes out here. The exchange clears the flag in the same step, so it is asked
// only once.
void TMartel3001Window::settled()
{
    if (std::exchange(readingDue_, false))
        requestReading();
}

bool TMartel3001Window::replyFitsRequest(const QByteArray& request, const QString& reply) const
{
    // Compared by prefix because the request bytes carry the terminator after the command text.
    if (request.startsWith(toWindows1252(readCommand)))
        return isReading(reply);
    if (request.startsWith(toWindows1252(identifyCommand)))
        return !isReading(reply);
    return true;
}

std::optional<bool> TMartel3001Window::acknowledgementForm(const QString& reply) const
{
    if (isReading(reply))
        return false;
    // Other lines are left undecided here, neither claimed as an acknowledgement nor ruled out.
    return std::nullopt;
}

void TMartel3001Window::identified(const QString& reply)
{
    Label16->setCaption(reply);
}

// The handler must run before the next chain is begun: readingArrived moves position_ on and
// switches the box, and beginChain picks its timer from that new position. When handOverReadings
// returns false no further chain is begun and the cycle rests.
void TMartel3001Window::answered(const QString& reply, void (TMartel3001Window::*handler)(const QString&))
{
    Label1->setCaption(reply);
    trafficLog().add(reply);
    if (handler)
        (this->*handler)(reply);
    // The next chain goes out once nothing the instrument still owes could be taken for the
    // answers it asks for.
    if (handOverReadings())
        session().afterLateAnswer([this] { beginChain(); });
}

void TMartel3001Window::beginChain()
{
    // The isolated range is set on every pass, ahead of the input's own chain. With the sleep
    // below and the timer's first interval, the chain's first tick follows about 200 ms later.
    SendCommand(isolatedCommand(ComboBox8->text()));
    sleepMs(100);
    // Reset before the timer is enabled, because the tick handler takes its place in the chain
    // from this counter. Only the timer of the current input is started.
    ChainStep = 0;
    Timer* chainTimer = position_.input == Input::Rtd ? Timer3 : Timer4;
    chainTimer->setInterval(100);
    chainTimer->setEnabled(true);
}

// row is a layout row; the grid's header shifts it by one. An unstamped write refreshes value and
// unit but keeps the old time, which still tells when the row was last measured.
void TMartel3001Window::writeRow(int row, const QString& value, const QString& unit, bool stamped)
{
    StringGrid1->setCell(1, row + 1, value);
    StringGrid1->setCell(2, row + 1, unit);
    if (!stamped)
        return;
    // One clock value serves both cells, so time and date cannot fall on different sides of
    // midnight.
    const double now = Clock::now();
    StringGrid1->setCell(3, row + 1, timeText(now));
    StringGrid1->setCell(4, row + 1, dateText(now));
}

// Until the end of each branch position_ still names the row that was just measured; everything
// filed under it must come before the assignment. Only then is the box switched for the next row.
void TMartel3001Window::readingArrived(const QString& reply)
{
    const Reading r = parseReading(reply);
    const int primary = position_.input == Input::Rtd ? PrimaryRtd : PrimaryThermocouple;
    // StringGrid2 keeps the last value of each input between readings. A reply renews the isolated
    // row and one primary row, and the other primary row keeps its earlier value.
    StringGrid2->setCell(1, Isolated, r.isolatedValue);
    StringGrid2->setCell(2, Isolated, r.isolatedUnit);
    StringGrid2->setCell(1, primary, r.value);
    StringGrid2->setCell(2, primary, r.unit);
    Label4->setCaption(r.value);
    Label5->setCaption(r.unit);
    const auto latest = [this](int row, int col) { return StringGrid2->cells(col, row); };
    if (layout_.box == BoxKind::None) {
        // All three rows are copied from the latest values, but only those this reply renewed get
        // a new time. After an RTD reading rows 0 and 2 are stamped, and row 1 keeps the time of
        // its own last reading.
        for (int row : {0, 1, 2}) {
            const bool stamped = row == 2 || row == position_.row;
            writeRow(row, latest(row + 1, 1), latest(row + 1, 2), stamped);
        }
        Label2->setCaption(QString::number(position_.row));
        const Input next = nextInputWithoutBox(position_.input, CheckBox4->checked(), CheckBox5->checked());
        // Without a box the row follows from the input: 0 for RTD, 1 for thermocouple. With both
        // enabled the rows go 0, 1, 0, and so on.
        position_ = {next == Input::Rtd ? 0 : 1, next};
    } else {
        // True when the row was read through the input that has the box in front of it. The box is
        // not None in this branch, so a kind other than Prt means a thermocouple box.
        const bool boxInput = (layout_.box == BoxKind::Prt) == (position_.input == Input::Rtd);
        const bool isolatedRow = CheckBox8->checked() && boxInput;
        // -1000 is filed in place of a value that may belong to another box channel. Rows read
        // through the input without a box do not depend on its position and keep their real value.
        if ((unmeasured_ || boxMoved_) && boxInput)
            writeRow(position_.row, QStringLiteral("-1000"), isolatedRow ? r.isolatedUnit : r.unit, true);
        else
            writeRow(position_.row, isolatedRow ? r.isolatedValue : r.value, isolatedRow ? r.isolatedUnit : r.unit, true);
        const int boxRow = layout_.box == BoxKind::Prt ? PrimaryRtd : PrimaryThermocouple;
        // The last row shows what the box rows leave out: normally the isolated input, but the
        // primary value of the box's input when the box rows show the isolated one. With a PRT box
        // and CheckBox8 checked it is taken from "Primary RTD".
        const int lastFrom = CheckBox8->checked() ? boxRow : Isolated;
        writeRow(layout_.lastRow, latest(lastFrom, 1), latest(lastFrom, 2), true);
        Label2->setCaption(QString::number(position_.row));
        // nextPosition asks by layout row while the flags are kept by grid row, hence the plus
        // one.
        position_ = nextPosition(layout_, position_, [this](int row) { return rowLogged(row + 1); });
    }
    Label43->setCaption(QString::number(position_.row));
    StringGrid1->invalidate();
    // Runs with the new position_, so unmeasured_ now speaks of the next row. It must come after
    // the -1000 decision above, which needs the value for the row just read.
    Timer2Timer();
}

// Switches the box to the channel of position_ and records whether that row can be measured. RTD
// row 0 is channel 1, and thermocouple row 1 is channel 1 as well.
void TMartel3001Window::Timer2Timer()
{
    unmeasured_ = false;
    if (layout_.box == BoxKind::None)
        return;
    const int position = boxChannel(position_);
    // Selecting a channel can outlast the session, so the outcome is used only if the session is
    // still there afterwards.
    const PollSession::Guard guard = session().guard();
    const SwitchboxAttachment::Selection selection = boxes_.select(Side::A, position);
    if (!guard.sessionExists())
        return;
    // A selection that is measurable without having the status Switched takes neither branch:
    // nothing is logged and the row counts as measured.
    if (selection.status == SwitchboxAttachment::Selection::Status::Switched) {
        trafficLog().addBeyondLimit(QStringLiteral("Box A ") + QString::number(position));
    } else if (!selection.measurable()) {
        // Read without its box the input would give some other sensor's value.
        unmeasured_ = true;
        trafficLog().add(selection.unmeasuredLine(ChannelNames.value(position_.row)));
    }
}

void TMartel3001Window::chainTick(Input input, Timer* timer)
{
    ChainChoices choices{.rtdType = ComboBox1->text(), .thermocoupleType = ComboBox4->text(),
                         .externalColdJunction = CheckBox7->checked(), .longWaits = CheckBox1->checked()};
    // The chain is built again on every tick from the current controls, so a type changed midway
    // applies from the next tick on. ChainStep is therefore checked against the new length each
    // time.
    const std::vector<ChainTick> ticks = chain(input, choices);
    if (ChainStep < 0 || std::size_t(ChainStep) >= ticks.size()) {
        timer->setEnabled(false);
        return;
    }
    const ChainTick& tick = ticks[std::size_t(ChainStep++)];
    if (tick.reads) {
        // The chain ends here; the timer is enabled again by beginChain after the reading has been
        // answered.
        timer->setEnabled(false);
        // The settling read's answer is never taken for the reading: while it is still
        // awaited the reading waits for it.
        if (session().awaitingReply())
            readingDue_ = true;
        else
            requestReading();
        return;
    }
    if (tick.settlingRead) {
        askSettlingRead();
        // The timer runs on while the settling answer is awaited, so the reading tick may come
        // before that answer.
        timer->setInterval(tick.nextMs);
        return;
    }
    // The pause lies between commands and not after the last: three commands in one tick have two
    // pauses, 20 ms in all.
    for (int i = 0; i < tick.commands.size(); ++i) {
        if (i > 0)
            sleepMs(10);
        SendCommand(tick.commands[i]);
    }
    timer->setInterval(tick.nextMs);
}

// ---------------------------------------------------------------- balloon tips

std::vector<InstrumentWindow::TipTool> TMartel3001Window::balloonTipTable() const
{
    return switchboxMasterTips({
        .adding = {boxes_.side(Side::A).addGroup, Button8, RadioButton13, RadioButton14},
        .slaveChoice = {Panel6},
    });
}

// ---------------------------------------------------------------- interface files

namespace {

// The position in each of these arrays is the slot in the saved record: RadioButton13 is flag 0,
// CheckBox7 flag 7. Reordering the names would give the flags of existing files to other controls.
const char* const optionFlags[] = {"RadioButton13", "RadioButton1", "RadioButton14", "RadioButton10",
                                   "RadioButton9",  "RadioButton2", "RadioButton4",  "CheckBox7"};
const char* const optionLists[] = {"ComboBox1", "ComboBox4", "ComboBox8"};
// restore reads these slots by fixed number, 0 to 3, so a change of order here has to be made
// there too.
const char* const optionTexts[] = {"ComboBox29", "SBoxA", "ComboBox30", "SBoxB"};

InterfaceFileOptions martelOptions()
{
    InterfaceFileOptions options;
    options.deviceNames = {QStringLiteral("Martel 3001")};
    options.capture = [](Form* window, InterfaceFileRecord& record) {
        for (std::size_t i = 0; i < std::size(optionFlags); ++i) {
            const QString name = QString::fromLatin1(optionFlags[i]);
            // Radio buttons and check boxes share one list, so each name is tried as both. A name
            // found as neither leaves its slot in the record as it was.
            if (auto* radio = window->component<RadioButton>(name))
                record.flags[i] = radio->checked();
            else if (auto* box = window->component<CheckBox>(name))
                record.flags[i] = box->checked();
        }
        for (std::size_t i = 0; i < std::size(optionLists); ++i)
            if (auto* list = window->component<ComboBox>(QString::fromLatin1(optionLists[i])))
                record.values[i] = list->itemIndex();
        for (std::size_t i = 0; i < std::size(optionTexts); ++i)
            if (auto* list = window->component<ComboBox>(QString::fromLatin1(optionTexts[i])))
                record.texts[i] = list->text();
    };
    options.restore = [](Form* window, const InterfaceFileRecord& record) {
        for (std::size_t i = 0; i < std::size(optionFlags); ++i) {
            const QString name = QString::fromLatin1(optionFlags[i]);
            if (auto* radio = window->component<RadioButton>(name)) {
                // A radio button is only ever switched on; its group clears the others. A check
                // box has no group and takes either state.
                if (record.flags[i])
                    radio->setChecked(true);
            } else if (auto* box = window->component<CheckBox>(name)) {
                box->setChecked(record.flags[i]);
            }
        }
        for (std::size_t i = 0; i < std::size(optionLists); ++i)
            if (auto* list = window->component<ComboBox>(QString::fromLatin1(optionLists[i])))
                if (record.values[i] >= 0 && record.values[i] < list->items().size())
                    list->setItemIndex(record.values[i]);
        auto* martel = dynamic_cast<TMartel3001Window*>(window);
        if (!martel)
            return;
        martel->ComboBox29->setText(record.texts[0]);
        martel->attachment().setBoxName(Side::A, record.texts[1]);
        martel->ComboBox30->setText(record.texts[2]);
        martel->attachment().setBoxName(Side::B, record.texts[3]);
    };
    options.reattachOrder = 1;
    // restore has only put the names and texts back. These clicks apply them, side A and then side
    // B, each followed by a rebuild of the channel list.
    options.reattach = [](Form* window) {
        if (auto* martel = dynamic_cast<TMartel3001Window*>(window)) {
            martel->Button19Click();
            martel->Button20Click();
        }
    };
    return options;
}

}

REGISTER_WINDOW_CLASS(TMartel3001Window, martelOptions())
