/*
 * Measures with a serial thermometer row by row, with input 1 optionally read through a switchbox.
 * The start rebuilds the row list and asks for the identification; its reply leads to the first
 * row, and from then on replies drive the cycle. CurrentChannel (0-based row), BoxPosition
 * (1-based box channel) and Input1RowCount are shared by the whole cycle, so the list has to be
 * built before a row is asked for. Handing over a reading can close the window, which is why
 * several steps return a result to be tested before a member is touched again.
 */
#include "devices/precision/ombrel_sb_window.h"

#include "devices/common/codecs/reply_values.h"
#include "devices/common/engine/command_chain.h"
#include "devices/precision/ombrel_protocol.h"
#include "devices/switchbox/master_side_names.h"
#include "devices/window_class_registration.h"
#include "forms/button.h"
#include "forms/check_box.h"
#include "forms/combo_box.h"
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
#include "interface/typed_interface_file_options.h"
#include "platform/number_text.h"
#include "platform/records.h"
#include "services/frame_state.h"

#include <QPointer>

using Side = SwitchboxAttachment::Side;

namespace {

// Input 1 takes at most 16 rows and inputs 2 and 3 take one each, so 18 rows need a flag.
constexpr int initialFlags = 18;
const QString settingsPage = QStringLiteral("Settings");
const QString identify = QStringLiteral("*IDN?");

// Component names for one side of the attachment. The radio button names also stand in keptGroups,
// by which the interface file finds them, so a name changed here has to change there too.
SwitchboxAttachment::AttachmentSideNames sideNames(bool first)
{
    using SlaveKind = SwitchboxAttachment::SlaveKind;
    SwitchboxAttachment::AttachmentSideNames n = masterSideNames(
        first ? Side::A : Side::B, first ? QStringLiteral("ComboBox29") : QStringLiteral("ComboBox2"),
        first ? QStringLiteral("RadioButton55") : QStringLiteral("RadioButton5"),
        first ? QStringLiteral("RadioButton56") : QStringLiteral("RadioButton6"));
    n.slaves = {{first ? QStringLiteral("RadioButton57") : QStringLiteral("RadioButton7"), QStringLiteral("Slave"),
                 SlaveKind::SameAsBox},
                {first ? QStringLiteral("RadioButton59") : QStringLiteral("RadioButton8"), QStringLiteral("None"),
                 SlaveKind::None}};
    return n;
}

// The front-panel settings of an input, kept for interface files only.
struct SettingGroup {
    const char* title;
    QStringList captions;
    // 0-based index into captions, unlike the 1-based number an interface file stores.
    int chosen;
    // The first index is the input, the second the choice. A group of two choices leaves its third
    // pointer null; buildSettingsPage() stops at captions.size() and so does not read it.
    const char* names[2][3];
};
const SettingGroup settingGroups[] = {
    {"Function", {"Volts", "Ohms"}, 1, {{"RadioButton1", "RadioButton2"}, {"RadioButton9", "RadioButton10"}}},
    {"Wires", {"3-wire", "4-wire"}, 1, {{"RadioButton3", "RadioButton4"}, {"RadioButton12", "RadioButton13"}}},
    {"Current", {"Normal", "Root 2"}, 0, {{"RadioButton28", "RadioButton29"}, {"RadioButton37", "RadioButton38"}}},
    {"Range (Ohm)", {"0-115", "0-460", "0-500"}, 0,
     {{"RadioButton34", "RadioButton35", "RadioButton36"}, {"RadioButton43", "RadioButton44", "RadioButton45"}}},
};

}

TOmbrelSBWindow::TOmbrelSBWindow()
    : ThermometerWindow(QStringLiteral("TOmbrelSBWindow"), QStringLiteral("Dravenor Ombrel Precision Thermometer"),
                        ThermometerWindow::frameNames(QStringLiteral("Timer1"))),
      boxes_(this, {.cautionWhenSameBox = false, .listedBoxesShowUserPage = true})
{
    serialSetup_ = {.line = {9600, 8, 'N', 1}, .raiseRts = true, .setQueueSizes = true};
    talkInLines("\r", 1, 15000);
    logStyle_ = {.commands = TrafficLogStyle::Commands::Plain, .withoutTerminator = true};
    startStopsTimers_ = true;
    openFailureWarning_ = QStringLiteral("Cannot open serial port. The serial port identifier is invalid or unsupported.");
    useSettingsPage(settingsPage);
    keepHidden(Button4);
    // Flags are indexed by grid row, where row 0 is the heading, hence the extra entry.
    RowLogFlags.assign(initialFlags + 1, false);
    RowLogFlags[1] = RowLogFlags[2] = true;

    Timer1 = pollTimer;
    Timer1->setInterval(500);
    buildLinkServerBox();
    Panel* labels = addInterfaceStrip(QStringLiteral("Panel5"), 26);
    Label1 = new Label(labels, QStringLiteral("Label1"), {8, 4, 170, 16});
    Label16 = new Label(labels, QStringLiteral("Label16"), {184, 4, 200, 16});
    // Has to come before functionClicked(), which reads the ohms_ pointers and the switchbox side
    // created here.
    buildSettingsPage();
    StringGrid1->setColWidth(0, 58);
    FormCreate();
    // Builds the first row list and brings the enabled state of the other settings in line with
    // the Function choice set as default.
    for (int input = 0; input < 2; ++input)
        functionClicked(input);
    ShowAPanels();
}

void TOmbrelSBWindow::buildSettingsPage()
{
    NotebookPage* page = Notebook1->addPage(settingsPage);
    PageControl1 = new PageControl(page, QStringLiteral("PageControl1"));
    PageControl1->setAlign(Align::Client);
    for (int input = 0; input < 2; ++input) {
        auto* tab = new TabSheet(PageControl1, QStringLiteral("TabSheet%1").arg(input + 1));
        tab->setCaption(QStringLiteral("Chan %1").arg(input + 1));
        int top = 8;
        int group = 0;
        for (const SettingGroup& setting : settingGroups) {
            // Four groups per input give panels and labels 20 to 23 on the first tab and 24 to 27
            // on the second. A fifth group would make the two ranges overlap.
            const int number = 20 + 4 * input + group++;
            auto* panel = new Panel(tab, QStringLiteral("Panel%1").arg(number));
            panel->setBounds(8, top, 330, 26);
            auto* title = new Label(panel, QStringLiteral("Label%1").arg(number));
            title->setCaption(QString::fromLatin1(setting.title));
            title->setBounds(4, 5, 80, 16);
            for (int i = 0; i < setting.captions.size(); ++i) {
                auto* choice = new RadioButton(panel, QString::fromLatin1(setting.names[input][i]));
                choice->setCaption(setting.captions[i]);
                choice->setBounds(90 + 80 * i, 4, 76, 17);
                choice->setChecked(i == setting.chosen);
                // The Function group is recognised by its second caption. If "Ohms" were reworded
                // in the table alone, ohms_ would stay null and functionClicked() would
                // dereference it.
                if (setting.captions.size() == 2 && setting.captions[1] == QLatin1String("Ohms")) {
                    // Attached after setChecked(), so giving this button its initial state does
                    // not run the handler while the page is still being built.
                    choice->onClick = [this, input] { functionClicked(input); };
                    if (i == 1)
                        ohms_[input] = choice;
                } else {
                    // Every button outside the Function group is collected here and is usable
                    // while Ohms is chosen.
                    ohmsSettings_[input] << choice;
                }
            }
            top += 30;
        }
        if (input == 0) {
            auto* frontPanel = new CheckBox(tab, QStringLiteral("CheckBox1"));
            frontPanel->setCaption(QStringLiteral("As set by user on front panel"));
            frontPanel->setBounds(8, top + 4, 240, 17);
            frontPanel->setChecked(true);
            frontPanel->setEnabled(false);
        }
    }
    // Side B is built although its tab is hidden, because the interface file saves and restores
    // its port, box name and buttons.
    for (int input = 0; input < 2; ++input) {
        auto* tab = new TabSheet(PageControl1, QStringLiteral("TabSheet%1").arg(input + 3));
        tab->setCaption(QStringLiteral("Switchbox - Channel %1").arg(input + 1));
        const Side side = input == 0 ? Side::A : Side::B;
        boxes_.addSide(tab, sideNames(input == 0));
        boxes_.setChangeHandler(side, [this, side](QObject* sender) {
            if (side == Side::A)
                SBoxAChange(sender);
            else
                boxes_.boxChanged(side, sender);
        });
        // A switchbox is offered on input 1 only.
        tab->setTabVisible(input == 0);
    }
    // These members are aliases of controls the attachment has created, so they can be filled in
    // only after addSide() has run for both sides.
    const SwitchboxAttachment::SideComponents& a = boxes_.side(Side::A);
    SBoxA = a.boxList;
    ComboBox29 = a.portList;
    Button8 = a.addButton;
    Button8->onClick = [this] { Button8Click(); };
    Panel6 = a.slavePanel;
    RadioButton55 = a.prtKind;
    RadioButton56 = a.thermocoupleKind;
    RadioButton57 = a.slaves[0];
    RadioButton59 = a.noSlave;
    SBoxB = boxes_.side(Side::B).boxList;
    ComboBox2 = boxes_.side(Side::B).portList;
}

void TOmbrelSBWindow::functionClicked(int input)
{
    // The rebuild comes first and its result is tested, because it can close the window and the
    // button lists below are members of it.
    if (!RefreshInterfaceSetup())
        return;
    for (RadioButton* setting : ohmsSettings_[input])
        setting->setEnabled(ohms_[input]->checked());
}

// ---------------------------------------------------------------- rows and boxes

bool TOmbrelSBWindow::RefreshInterfaceSetup()
{
    if (!boxes_.startChannelListRebuild(StringGrid1, SwitchboxAttachment::HeadingRow::Cleared))
        return false;
    const SwitchboxAttachment::AppliedSide& a = boxes_.applied(Side::A);
    // One row without a box, 8 with a box alone, 16 with a box and its slave. Inputs 2 and 3 add a
    // row each: a box without slave gives 10 rows, where indexes 0 to 7 are input 1, 8 is input 2
    // and 9 is input 3.
    Input1RowCount = !a.named() ? 1 : a.slaveFitted() ? 16 : 8;
    const int rows = Input1RowCount + 2;
    // Rows that remain keep their flags, and rows added by a longer list start unlogged. The extra
    // entry is again for heading row 0.
    RowLogFlags.resize(std::size_t(rows) + 1, false);
    InputNames.clear();
    QStringList shown;
    for (int i = 0; i < rows; ++i) {
        const int input = i < Input1RowCount ? 1 : i == rows - 1 ? 3 : 2;
        InputNames << QStringLiteral("CHAN %1").arg(input);
        // With a box of 8 channels the captions run "Chan 1-1" to "Chan 1-8", then "Chan 2-1"
        // (index 8 - 8 + 1) and "Chan 3". InputNames holds the plain input name for every row, so
        // it repeats "CHAN 1" eight times.
        shown << (!a.named() ? InputNames.last()
                  : input == 3 ? QStringLiteral("Chan 3")
                               : QStringLiteral("Chan %1-%2").arg(input).arg(input == 1 ? i + 1 : i - Input1RowCount + 1));
    }
    showChannelRows(shown);
    // A row index from the old list may name another row, or none, in the new one.
    if (CurrentChannel >= rows)
        CurrentChannel = 0;
    // The cycle may begin again at the first row, whose reading is handed over.
    const PollSession::Guard guard = session().guard();
    // The guard is taken before this call, since a window closed during it has no members left to
    // ask.
    channelListRebuilt();
    return guard.sessionExists();
}

void TOmbrelSBWindow::restartChannelCycle()
{
    // Enabled before the measurement, because measureFirstRow() may hand over a reading and so
    // close the window that owns the timer.
    Timer1->setEnabled(true);
    measureFirstRow();
}

void TOmbrelSBWindow::UpdateSBox()
{
    boxes_.refreshBoxLists();
}

void TOmbrelSBWindow::Button8Click()
{
    boxes_.add(Side::A);
}

void TOmbrelSBWindow::SBoxAChange(QObject* sender)
{
    boxes_.boxChanged(Side::A, sender);
}

void TOmbrelSBWindow::ShowAPanels()
{
    boxes_.showPanels(Side::A);
}

void TOmbrelSBWindow::detachBox(const QString& boxName, Form*)
{
    boxes_.detach(boxName, nullptr);
}

void TOmbrelSBWindow::Button2Click()
{
    RefreshInterfaceSetup();
    showDataPage();
}

// ---------------------------------------------------------------- the cycle

void TOmbrelSBWindow::startCycle()
{
    // The rows have to match the box and slave now chosen before the first request goes out; a
    // window closed by the rebuild sends nothing.
    if (!RefreshInterfaceSetup())
        return;
    askIdentification();
    // Set again at each start, because identified() raised the interval to 2500 ms in an earlier
    // run.
    Timer1->setInterval(500);
    Timer1->setEnabled(true);
}

void TOmbrelSBWindow::restartAfterSilence()
{
    // Only an instrument that stays silent through a second wait for its answer is asked
    // who it is and read from the first row again.
    if (askAgainWhileAnswerMayCome())
        return;
    CurrentChannel = 0;
    askIdentification();
}

void TOmbrelSBWindow::askIdentification()
{
    // The reply goes straight to identified(), which begins the measuring; nothing else in the
    // cycle asks for a row until it has come.
    session().sendText(identify, true, [this](const QString& line) { identified(line); });
}

bool TOmbrelSBWindow::replyFitsRequest(const QByteArray& request, const QString& reply) const
{
    // An echo, noise or a bare line end answers nothing.
    if (!OmbrelProtocol::answersRequest(session().requestText(request), reply))
        return false;
    // A value and its unit, or a word in place of both ("OVER RANGE"); the identification
    // has four fields.
    if (request.startsWith("MONITOR") || request.startsWith("MEAS:VOLT"))
        return reply.count(QLatin1Char('|')) <= 1;
    // Other requests, the identification among them, accept any line that passed the first test.
    return true;
}

QString TOmbrelSBWindow::replyText(const QByteArray& bytes) const
{
    QString text = withoutLeadingNoise(fromWindows1252(bytes));
    // Commas have to become bars before the decimal point is localised. Where the decimal
    // separator is a comma, "21.5,C" becomes "21,5|C"; in the reverse order the number itself
    // would be split, giving "21|5|C".
    text.replace(QLatin1Char(','), QLatin1Char('|'));
    text.replace(QLatin1Char('.'), localeFormats().decimalSeparator);
    return text;
}

void TOmbrelSBWindow::parseReply(int, const QString& line)
{
    // Every request names its own handler: a line that reaches here answers none of them
    // and is no reading.
    Label1->setCaption(line);
    trafficLog().add(line);
}

void TOmbrelSBWindow::identified(const QString& line)
{
    Label1->setCaption(line);
    trafficLog().add(line);
    endTickAfterReply();
    Label16->setCaption(line);
    // Changed before the first row is measured, since that step can close the window.
    Timer1->setInterval(2500);
    measureFirstRow();
}

// Begins a round at row 0, whether or not that row is logged, and sends MONITOR without the volts
// request that requestNextRow() puts before it. When prepareRow() returns Gone nothing more is
// done, as the window no longer exists.
void TOmbrelSBWindow::measureFirstRow()
{
    CurrentChannel = 0;
    BoxPosition = 1;
    const Row row = prepareRow();
    if (row == Row::Measurable) {
        // Measured once the box's relays have settled, as every other row is.
        CommandChain()
            .wait(100)
            .call([this] { requestMonitor(QStringLiteral("MONITOR1? 600")); })
            .run(session());
    } else if (row == Row::Skipped) {
        // A first row that can't be read is already marked and handed over, so the round goes on
        // with the next logged row.
        requestNextRow();
    }
}

void TOmbrelSBWindow::requestMonitor(const QString& command)
{
    // The row and box position are fixed when the request is made. By the time the answer arrives
    // the list may have been rebuilt or the box moved, and monitored() compares against these
    // values.
    const int row = CurrentChannel;
    // Rows of inputs 2 and 3 pass 0, which monitored() does not look at, because they are not read
    // through the box.
    const int position = row < Input1RowCount ? boxes_.switchedPosition(Side::A) : 0;
    // Read through a box another window switches: no other request takes its answer for its
    // own (only this one asked again by a restart does).
    session().ask({.bytes = toWindows1252(command) + session().settings().terminator,
                   .handler = [this, row, position](const QString& line) { monitored(line, row, position); },
                   .adoptable = false});
}

void TOmbrelSBWindow::monitored(const QString& line, int row, int position)
{
    Label1->setCaption(line);
    trafficLog().add(line);
    // The box position matters for input 1 rows with a named box; any other row just has to be the
    // current one still.
    const bool throughBox = row < Input1RowCount && boxes_.applied(Side::A).named();
    if (row == CurrentChannel && (!throughBox || boxes_.stillOn(Side::A, position))) {
        if (!measured(line))
            return;
    } else {
        // Measured through a box that is no longer where it stood: no reading of the row.
        trafficLog().add(StringGrid1->cells(0, row + 1)
                         + QStringLiteral(" not measured: the switchbox is no longer on this channel"));
        // The list may have become shorter since the request, so the row is written only if the
        // grid still has it. Grid rows are one above the 0-based row index.
        if (row + 1 < StringGrid1->rowCount())
            storeReading(row + 1, QStringLiteral("-1000"));
        // False means the hand-over closed the window, and asking for the next row would then use
        // a destroyed object.
        if (!handOverReadings())
            return;
    }
    requestNextRow();
}

bool TOmbrelSBWindow::measured(const QString& line)
{
    // Splits at the first bar: "21.5|C" gives the value "21.5" and the units "C". A reply without
    // a bar, such as "OVER RANGE", gives an empty value and stands whole in the units.
    const qsizetype bar = line.indexOf(QLatin1Char('|'));
    const QString value = bar < 0 ? QString() : line.left(bar);
    const QString units = bar < 0 ? line : line.mid(bar + 1);
    if (CurrentChannel + 1 < StringGrid1->rowCount())
        storeReading(CurrentChannel + 1, value, units);
    Label2->setCaption(QString::number(CurrentChannel));
    return handOverReadings();
}

QString TOmbrelSBWindow::inputDigit() const
{
    // With Input1RowCount 8, rows 0 to 7 give "1", row 8 gives "2" and row 9 gives "3".
    return CurrentChannel < Input1RowCount ? QStringLiteral("1") : CurrentChannel == Input1RowCount ? QStringLiteral("2")
                                                                                                    : QStringLiteral("3");
}

SwitchboxAttachment::Selection TOmbrelSBWindow::stepBox()
{
    // With 16 rows on input 1, the rows of inputs 2 and 3 have positions 17 and 18, which no box
    // channel matches. The default selection returned for them does no harm, because prepareRow()
    // lets rows beyond input 1 through regardless.
    if (AppClosing || BoxPosition > 16)
        return {};
    const SwitchboxAttachment::Selection selection = boxes_.select(Side::A, BoxPosition);
    if (selection.status == SwitchboxAttachment::Selection::Status::Switched)
        trafficLog().add(QStringLiteral("Box A ") + QString::number(BoxPosition));
    return selection;
}

TOmbrelSBWindow::Row TOmbrelSBWindow::prepareRow()
{
    // The box is stepped before the input is looked at, so rows of inputs 2 and 3 also pass
    // through stepBox(); its result counts for input 1 alone.
    const SwitchboxAttachment::Selection selection = stepBox();
    // Only input 1 is read through the box.
    if (selection.measurable() || CurrentChannel >= Input1RowCount)
        return Row::Measurable;
    trafficLog().add(selection.unmeasuredLine(StringGrid1->cells(0, CurrentChannel + 1)));
    // -1000 stands in the grid for a row that was not measured.
    storeReading(CurrentChannel + 1, QStringLiteral("-1000"));
    return handOverReadings() ? Row::Skipped : Row::Gone;
}

void TOmbrelSBWindow::requestNextRow()
{
    const int rows = int(InputNames.size());
    // A row whose box is absent or closed is never measured as if it were there; after a
    // whole round of such rows the watchdog's restart tries again.
    for (int tried = 0;; ++tried) {
        // Ends the search after as many skipped rows as the list holds. With an empty list it also
        // returns at once, before the remainder below would divide by zero.
        if (tried == rows)
            return;
        // Row 0 is taken when no row is logged at all.
        int next = 0;
        // Looks from the row after the current one and wraps round: with 10 rows, current row 9
        // leads to row 0. The last step comes back to the current row, so a single logged row is
        // measured again and again.
        for (int step = 1; step <= rows; ++step) {
            const int i = (CurrentChannel + step) % rows;
            if (rowLogged(i + 1)) {
                next = i;
                break;
            }
        }
        CurrentChannel = next;
        BoxPosition = CurrentChannel + 1;
        trafficLog().add(QStringLiteral("F150Pointer %1  ChannelPointer %2  BsBeginAt %3")
                             .arg(CurrentChannel).arg(BoxPosition).arg(Input1RowCount));
        // Skipped makes the loop try the following row, Measurable leaves it with the box in
        // place, and Gone has to return without reading another member.
        const Row row = prepareRow();
        if (row == Row::Gone)
            return;
        if (row == Row::Measurable)
            break;
    }
    // Captured once, so that both requests of this row name the same input: "MEAS:VOLT2?" is
    // followed by "MONITOR2? 500".
    const QString input = inputDigit();
    // What the instrument says to the volts request is not a reading: awaited as any
    // answer is, logged and dropped, and only then is the monitored value asked for.
    const auto voltsAnswered = [this, input](const QString& line) {
        Label1->setCaption(line);
        trafficLog().add(line);
        CommandChain()
            .call([this, input] { requestMonitor(QStringLiteral("MONITOR") + input + QStringLiteral("? 500")); })
            .wait(250)
            .call([this] { watchdog().stamp(); })
            .run(session());
    };
    // The 100 ms give the relays time to settle after prepareRow() has stepped the box, as in
    // measureFirstRow().
    CommandChain()
        .wait(100)
        .request(QStringLiteral("MEAS:VOLT") + input + QLatin1Char('?'), voltsAnswered)
        .run(session());
}

namespace {

// The radio groups an interface file keeps, by the value slot that holds the 1-based
// number of the button chosen.
const std::pair<int, QStringList> keptGroups[] = {
    {0, {"RadioButton1", "RadioButton2"}},   {1, {"RadioButton3", "RadioButton4"}},
    {2, {"RadioButton28", "RadioButton29"}}, {3, {"RadioButton34", "RadioButton35", "RadioButton36"}},
    {4, {"RadioButton9", "RadioButton10"}},  {5, {"RadioButton12", "RadioButton13"}},
    {6, {"RadioButton37", "RadioButton38"}}, {7, {"RadioButton43", "RadioButton44", "RadioButton45"}},
    {12, {"RadioButton55", "RadioButton56"}}, {13, {"RadioButton57", "RadioButton59"}},
    {14, {"RadioButton5", "RadioButton6"}},  {15, {"RadioButton7", "RadioButton8"}},
};

// Supplies the two callbacks of the interface file: the first copies the controls into a record,
// the second sets the controls from one. Both must use the same slots.
InterfaceFileOptions ombrelSbOptions()
{
    return interfaceFileOptionsOf<TOmbrelSBWindow>(
        {QStringLiteral("Dravenor Ombrel-SB")},
        [](TOmbrelSBWindow& w, InterfaceFileRecord& record) {
            // The ports are stored A then B, but the box names B then A.
            record.texts[1] = w.ComboBox29->text();
            record.texts[2] = w.ComboBox2->text();
            record.texts[3] = w.SBoxB->text();
            record.texts[4] = w.SBoxA->text();
            // Stores the position of the checked button counted from 1; a group with none checked
            // leaves its slot as it was.
            for (const auto& [slot, names] : keptGroups)
                for (int i = 0; i < names.size(); ++i)
                    if (w.component<RadioButton>(names[i])->checked())
                        record.values[std::size_t(slot)] = i + 1;
        },
        [](TOmbrelSBWindow& w, const InterfaceFileRecord& record) {
            w.ComboBox29->setText(record.texts[1]);
            w.ComboBox2->setText(record.texts[2]);
            // A box named in the file keeps its name even before its own record is loaded.
            w.attachment().setBoxName(Side::B, record.texts[3].isEmpty() ? QStringLiteral("None") : record.texts[3]);
            w.attachment().setBoxName(Side::A, record.texts[4].isEmpty() ? QStringLiteral("None") : record.texts[4]);
            // Choosing a Function button rebuilds the row list, which can close the window.
            QPointer<TOmbrelSBWindow> alive(&w);
            for (const auto& [slot, names] : keptGroups) {
                // A value of 0 or one beyond the group leaves its buttons alone. In slot 0, the
                // value 2 checks RadioButton2.
                const qint32 chosen = record.values[std::size_t(slot)];
                if (chosen >= 1 && chosen <= names.size() && alive)
                    w.component<RadioButton>(names[chosen - 1])->setChecked(true);
            }
            if (!alive)
                return;
            // Comes after all the groups, because the Function buttons rebuild the list before the
            // slave choice in slot 13 is applied; the rebuild in Button2Click() then sees every
            // restored choice.
            w.ShowAPanels();
            w.Button2Click();
        });
}

}

REGISTER_WINDOW_CLASS(TOmbrelSBWindow, ombrelSbOptions())
