/*
 * Runs a measuring window for the Pyxant bridge and can turn its readings into temperatures on a
 * separate output page. The base class drives the cycle and calls the overrides here: startReplied
 * lays out the channels the bridge names, pollTick sets the pace and readingReplied stores each
 * answer. A reading goes into StringGrid1 first, and writeOutput then reads it back from there,
 * converts it by the choice in StringGrid2 and writes the result beside that choice. Both grids
 * share their row numbers, channel index plus one, so their rows must change together.
 */
#include "devices/precision/pyxant_window.h"

#include "devices/common/codecs/reply_values.h"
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
#include "interface/window_handlers.h"
#include "platform/number_text.h"

using namespace PyxantProtocol;

namespace {

// The interval given here does not last: pollTick sets Timer1 to the checked loop choice on each
// tick.
const PyxantModel bridge{.className = QStringLiteral("TPyxantWindow"), .startQuery = bridgeStartQuery,
                         .expansionTabs = true, .lowestCurrent = true, .trendGraph = true, .watchdogMs = 35000,
                         .firstIntervalMs = 2000, .gridNameWidth = 56, .linkButton = QStringLiteral("pyxant")};

// Matched to loopCaptions by position: pollTick uses a button's index to look up its milliseconds,
// so both tables need the same length and order. The third button, "1.0 sec", gives 1000.
const int loopIntervalMs[] = {250, 500, 1000, 1500, 2000, 2500};
const char* const loopCaptions[] = {"0.25 sec", "0.5 sec", "1.0 sec", "1.5 sec", "2.0 sec", "2.5 sec"};
// Paired with commandCaptions by position in the same way, read by commandIntervalMs.
const int commandIntervalMsTable[] = {10, 20, 50, 100, 200};
const char* const commandCaptions[] = {"10 msec", "20 msec", "50 msec", "100 msec", "200 msec"};

Button* button(QWidget* parent, const QString& name, const QString& caption, const QRect& bounds,
               std::function<void()> onClick)
{
    auto* made = new Button(parent, name);
    made->setCaption(caption);
    made->setBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
    made->onClick = std::move(onClick);
    return made;
}

// Compares the text and not the number, so it recognises these markers only as written here,
// without decimals. The front panel branch of readingReplied stores -1000, and the other two are
// what it hands to evaluateRead.
bool isSentinel(const QString& value)
{
    return value == QLatin1String("-1000") || value == QLatin1String("-1001") || value == QLatin1String("-1002");
}

}

TPyxantWindow::TPyxantWindow()
    : PyxantBridgeWindow(bridge)
{
    trendEvery_ = 0;
    // Logged from the first start reply on.
    logFirstRows(3, 0);

    Button8 = button(bar, QStringLiteral("Button8"), QStringLiteral("Output"), {436, 42, barButtonWidth, 25},
                     [this] { Button8Click(); });
    Label30 = new Label(bar, QStringLiteral("Label30"));
    Label30->setCaption(QStringLiteral("F No"));
    Label30->setBounds(524, 46, 60, 16);

    // Made before buildSettingsPage, which takes it as an argument.
    CheckBox3 = new CheckBox(this, QStringLiteral("CheckBox3"));
    CheckBox3->setCaption(QStringLiteral("Front panel readings"));
    CheckBox3->setHeight(20);
    buildSettingsPage(CheckBox3);
    buildTimerTab();
    buildOutputPage();
    // Comes last because the overrides use CheckBox3, the interval buttons and StringGrid2 without
    // checking that they exist.
    finishCreation();
}

void TPyxantWindow::buildTimerTab()
{
    auto* tab = new TabSheet(PageControl1, QStringLiteral("TabSheet6"));
    tab->setCaption(QStringLiteral("Timer"));
    // A group of interval choices, its buttons numbered on from firstNumber.
    const auto group = [tab](const char* name, const char* caption, int left, int firstNumber,
                             const auto& captions, std::vector<RadioButton*>& buttons) {
        auto* box = new GroupBox(tab, QString::fromLatin1(name));
        box->setCaption(QString::fromLatin1(caption));
        box->setBounds(left, 8, 160, 160);
        for (int i = 0; i < int(std::size(captions)); ++i) {
            auto* button = new RadioButton(box, QStringLiteral("RadioButton") + QString::number(firstNumber + i));
            button->setCaption(QString::fromLatin1(captions[i]));
            // The sixth button starts at 20 + 22 * 5 = 130 and ends at 147, inside the box height
            // of 160; an eighth would not fit.
            button->setBounds(8, 20 + 22 * i, 120, 17);
            buttons.push_back(button);
        }
    };
    // Six captions from 96 take RadioButton96 to RadioButton101, and the next group starts at 102.
    // Another loop choice would need the second group renumbered.
    group("LoopGroup", "Timer Loop Interval", 8, 96, loopCaptions, loopIntervals_);
    group("CommandGroup", "Interval Between Commands", 176, 102, commandCaptions, commandIntervals_);
    // Each group starts with a choice, so the intervals are 250 ms and 10 ms until the user picks
    // others. They apply even while the tab is hidden.
    loopIntervals_.front()->setChecked(true);
    commandIntervals_.front()->setChecked(true);
    tab->setTabVisible(false);
}

void TPyxantWindow::buildOutputPage()
{
    NotebookPage* page = Notebook1->addPage(QStringLiteral("display"));
    StringGrid2 = new StringGrid(page, QStringLiteral("StringGrid2"));
    StringGrid2->setAlign(Align::Client);
    StringGrid2->setColCount(3);
    // Row 0 is not a channel; startReplied sets the real number of rows.
    StringGrid2->setRowCount(2);
    StringGrid2->setColWidth(0, 64);
    StringGrid2->setColWidth(1, 125);
    StringGrid2->setColWidth(2, 129);
    StringGrid2->onDblClick = [this] { StringGrid2DblClick(); };
    Panel6 = new Panel(page, QStringLiteral("Panel6"));
    Panel6->setBounds(0, 0, 220, 28);
    Panel6->setVisible(false);
    ComboBox1 = new ComboBox(Panel6, QStringLiteral("ComboBox1"));
    ComboBox1->setStyle(ComboStyle::DropDownList);
    ComboBox1->setIgnoreTypedKeys(true);
    // The chosen text is itself the setting: it is stored in the grid cell and later passed to
    // converts and conversionCode, so it has to be one of these entries.
    ComboBox1->setItems(outputChoices());
    ComboBox1->setBounds(2, 3, 150, 21);
    BitBtn1 = button(Panel6, QStringLiteral("BitBtn1"), QStringLiteral("OK"), {156, 3, 30, 22},
                     [this] { BitBtn1Click(); });
    BitBtn2 = button(Panel6, QStringLiteral("BitBtn2"), QStringLiteral("X"), {188, 3, 30, 22},
                     [this] { BitBtn2Click(); });
}

// ---------------------------------------------------------------- user operations

void TPyxantWindow::Button8Click()
{
    Notebook1->setActivePage(QStringLiteral("display"));
}

void TPyxantWindow::StringGrid2DblClick()
{
    const int row = StringGrid2->row();
    // Only the choice column of a logged channel can be edited. Row r belongs to channel r - 1,
    // hence the row check before the lookup.
    if (Panel6->isVisible() || StringGrid2->col() != 1 || row < 1 || !channelLogged(row - 1))
        return;
    const QRect cell = StringGrid2->cellRect(1, row);
    Panel6->setBounds(cell.left() + 2, cell.top(), Panel6->width(), Panel6->height());
    ComboBox1->setText(StringGrid2->cells(1, row));
    Panel6->setVisible(true);
}

void TPyxantWindow::BitBtn1Click()
{
    const int col = StringGrid2->col();
    const int row = StringGrid2->row();
    // "None" is stored as an empty cell, the form in which stepCommands expects no output choice.
    // The old result goes too, as it belonged to the former choice.
    if (ComboBox1->text() == QLatin1String("None")) {
        StringGrid2->setCell(col, row, QString());
        StringGrid2->setCell(col + 1, row, QString());
    } else {
        StringGrid2->setCell(col, row, ComboBox1->text());
    }
    Panel6->setVisible(false);
}

void TPyxantWindow::BitBtn2Click()
{
    Panel6->setVisible(false);
}

void TPyxantWindow::flagCellClicked(int row)
{
    // The base class handles the click first, so that rowLogged below answers for the state after
    // it. A row no longer logged loses its output choice and result.
    PyxantBridgeWindow::flagCellClicked(row);
    if (rowLogged(row))
        return;
    StringGrid2->setCell(1, row, QString());
    StringGrid2->setCell(2, row, QString());
}

// ---------------------------------------------------------------- the cycle

QString TPyxantWindow::outputChoice(int index) const
{
    return StringGrid2->cells(1, index + 1);
}

bool TPyxantWindow::frontPanelMode() const
{
    return CheckBox3->checked();
}

int TPyxantWindow::commandIntervalMs() const
{
    // Falls back to the first entry, 10 ms, if no button is checked.
    for (std::size_t i = 0; i < commandIntervals_.size(); ++i)
        if (commandIntervals_[i]->checked())
            return commandIntervalMsTable[i];
    return commandIntervalMsTable[0];
}

void TPyxantWindow::pollTick()
{
    // Read again on each tick, so a changed choice takes effect without restarting the cycle. With
    // no button checked the interval stays as it is.
    for (std::size_t i = 0; i < loopIntervals_.size(); ++i)
        if (loopIntervals_[i]->checked())
            Timer1->setInterval(loopIntervalMs[i]);
    PyxantBridgeWindow::pollTick();
}

void TPyxantWindow::startReplied(const QString&, const Expansions& expansions)
{
    CheckBox2->setChecked(expansions.a);
    CheckBox7->setChecked(expansions.b);
    const ChannelList list = channelList(expansions);
    const int count = int(list.names.size());
    // Compared before setChannelList replaces the old names. With another list a row may stand for
    // another channel, so its choice must not carry over; after a restart with the same channels
    // the choices stay.
    if (list.names != ChannelNames)
        for (int row = 1; row < StringGrid2->rowCount(); ++row)
            for (int col = 1; col <= 2; ++col)
                StringGrid2->setCell(col, row, QString());
    logFirstRows(count, 3);
    // The numbers are Function values: all channels start as Volts (0), then the first is set to
    // Ohms (1).
    std::fill(ChannelFunctions.begin(), ChannelFunctions.end(), 0);
    ChannelFunctions[0] = 1;
    setTrendRows(count);
    setChannelList(list.names, list.numbers);
    // One row more than the channels, for row 0: three channels need four rows.
    StringGrid2->setRowCount(count + 1);
    for (int i = 0; i < count; ++i) {
        StringGrid1->setCell(0, i + 1, list.names[i]);
        StringGrid2->setCell(0, i + 1, list.names[i]);
    }
}

// Takes the value from StringGrid1, so that cell must be filled before the call. Without a
// conversion the reading itself is shown. The result tells the caller whether the unit is now a
// temperature.
bool TPyxantWindow::writeOutput(int row)
{
    const QString value = StringGrid1->cells(1, row);
    double x = readingFromCell(value);
    const QString choice = StringGrid2->cells(1, row);
    // A marker such as -1000 is no measurement; converting it would give a temperature that looks
    // real.
    const bool converted = converts(choice) && !isSentinel(value);
    if (converted)
        x = convertReading(conversionCode(choice), x);
    StringGrid2->setCell(2, row, formatNumber(QStringLiteral("0.000000"), x));
    return converted;
}

void TPyxantWindow::showMissing(int row)
{
    // The base class goes first, since writeOutput works from what stands in the row.
    PyxantBridgeWindow::showMissing(row);
    writeOutput(row);
}

bool TPyxantWindow::readingReplied(const QString& line, bool frontPanel)
{
    const int row = CurrentChannel + 1;
    const qsizetype comma = line.indexOf(QLatin1Char(','));
    // A front panel line carries its own unit: "12.5,ohm" gives the value 12.5 and the unit "ohm".
    // Without a comma the value is empty and the whole line goes into the unit column.
    if (frontPanel) {
        QString value = withLocaleDecimal(comma < 0 ? QString() : line.left(comma));
        trafficLog().add(QStringLiteral("Value Pre: ") + value);
        double x = 0;
        // Text that is not a number becomes a marker that writeOutput leaves unconverted.
        if (!parseNumber(value, x))
            value = QStringLiteral("-1000");
        trafficLog().add(QStringLiteral("Value Post: ") + value);
        StringGrid1->setCell(1, row, value);
        writeOutput(row);
        StringGrid1->setCell(2, row, comma < 0 ? line : line.mid(comma + 1));
        return afterReading();
    }
    QString value = valueField(line);
    trafficLog().add(QStringLiteral("Value Pre: ") + value);
    value = withLocaleDecimal(value);
    trafficLog().add(QStringLiteral("Value Post: ") + value);
    // Both values passed here are known to isSentinel; a different one would be converted like a
    // reading.
    const Evaluated reading = evaluateRead(value, -1002, -1001);
    StringGrid1->setCell(1, row, reading.value);
    // writeOutput runs inside this line and needs the value cell set just above. The function's
    // own unit stays unless a conversion took place.
    StringGrid1->setCell(2, row, writeOutput(row) ? QStringLiteral("°C") : reading.unit);
    showReferenceResistor(row);
    return afterReading();
}

bool TPyxantWindow::afterReading()
{
    // On false nothing further is touched, and readingReplied passes the false on to its caller.
    if (!PyxantBridgeWindow::afterReading())
        return false;
    // More than two rows means at least two channels besides row 0; with a single channel no trend
    // point is added.
    if (StringGrid1->rowCount() > 2)
        addTrendPoint();
    return true;
}

// ---------------------------------------------------------------- interface files

namespace {

InterfaceFileOptions pyxantOptions()
{
    InterfaceFileOptions options;
    options.deviceNames = {QStringLiteral("Dravenor Pyxant")};
    options.capture = asWindow<TPyxantWindow>(
        [](TPyxantWindow& w, InterfaceFileRecord& record) { w.saveChannelCodes(record); });
    options.restore = asWindow<TPyxantWindow>([](TPyxantWindow& w, const InterfaceFileRecord& record) {
        // The codes are loaded first, because the calls after it act on the restored choices.
        w.loadChannelCodes(record);
        // As after the user's clicks, in the order the choices depend on each other.
        w.reapplyChannelRules();
        w.RadioButton58Click();
        w.RadioButton64Click();
    });
    return options;
}

}

REGISTER_WINDOW_CLASS(TPyxantWindow, pyxantOptions())
