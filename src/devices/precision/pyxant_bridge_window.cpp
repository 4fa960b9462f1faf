/*
 * Polls a thermometry bridge channel by channel over a serial line, with a settings page of one
 * tab per channel or channel group. The start query is sent first; its reply sets the channel
 * list, and from then on each accepted reading moves CurrentChannel on and sends that channel's
 * settings followed by a read. The tabs' radio buttons are the store of the settings, and the
 * click rules turn them into hidden label texts from which the commands are built, so a choice
 * counts only once its rule has run. Edit1 and the reference resistor button exist only on the
 * Chan 3 tab, yet the rules of other tabs and the evaluation depend on them.
 */
#include "devices/precision/pyxant_bridge_window.h"

#include "devices/common/engine/command_chain.h"
#include "devices/common/codecs/reply_values.h"
#include "forms/button.h"
#include "forms/check_box.h"
#include "forms/edit.h"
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
#include "platform/number_text.h"
#include "services/text_tables.h"

using namespace PyxantProtocol;

namespace {

// Component numbers of one settings tab; 0 where the tab has no such component.
struct TabComponents {
    // The order of the three function buttons is that of functionCaptions.
    const char* caption;
    int function[3];
    int referenceResistor;
    int convertRatio;
    // A 0 ends the list, so a tab can offer fewer references than the others: Chan 3 has five,
    // without "Channel 3" itself.
    int reference[referenceChoices];
    int current[currentChoices];
    int range[rangeChoices];
    // Numbers of the three labels that currentRule fills.
    int rangeText, currentText, spanText;
};

// Indexed by Tab, so the rows must stay in the order of that enumeration. The second function
// button of "Chan 2", for example, is RadioButton10.
const TabComponents tabSpecs[PyxantBridgeWindow::TabCount] = {
    {"Chan 1", {1, 2, 3}, 0, 1, {4, 5, 6, 7, 8, 25}, {76, 28, 29, 30, 31, 32, 33}, {34, 35, 36}, 7, 10, 12},
    {"Chan 2", {9, 10, 11}, 0, 4, {12, 13, 14, 15, 16, 26}, {75, 37, 38, 39, 40, 41, 42}, {43, 44, 45}, 8, 13, 14},
    {"Chan 3", {17, 18, 19}, 27, 0, {20, 21, 22, 23, 24, 0}, {74, 46, 47, 48, 49, 50, 51}, {52, 53, 54}, 9, 15, 17},
    {"Chans 10-19", {55, 56, 57}, 0, 5, {58, 59, 60, 61, 62, 63}, {73, 64, 65, 66, 67, 68, 69}, {70, 71, 72}, 21, 18, 19},
    {"Chans 20-29", {77, 78, 79}, 0, 6, {80, 81, 82, 83, 84, 85}, {92, 86, 87, 88, 89, 90, 91}, {93, 94, 95}, 29, 26, 27},
};

// chosenFunction casts a button's position straight to Function, so these captions have to follow
// the order of its values.
const char* const functionCaptions[] = {"Volts", "Ohms", "Ratio"};
// "Channel 3" has to stay last, because referenceIsChannel3 looks at the last button of a full
// list.
const char* const referenceCaptions[] = {"1 Ohm", "10 Ohm", "25 Ohm", "100 Ohm", "400 Ohm", "Channel 3"};
const char* const currentCaptions[] = {"0.01", "0.1", "0.5", "1.0", "2.0", "5.0", "10.0"};
const char* const rangeCaptions[] = {"Low", "Med", "High"};
constexpr int defaultReference = 2;   // 25 Ohm
constexpr int defaultCurrent = 3;     // 1.0 mA
constexpr int defaultRange = 1;       // Med
// Size of ChannelFunctions; refreshChannelFunctions leaves out channels whose index lies beyond
// it.
constexpr int functionCount = 22;

QString numbered(const char* stem, int number)
{
    return QString::fromLatin1(stem) + QString::number(number);
}

// Gives the position of the checked button, or -1 if none is checked. Null entries are stepped
// over but still counted, so positions mean the same on a model whose first current button was not
// built.
template <class List>
int checkedIndex(const List& buttons)
{
    for (std::size_t i = 0; i < std::size(buttons); ++i)
        if (buttons[i] && buttons[i]->checked())
            return int(i);
    return -1;
}

// Without a trend graph only the poll timer gets its own name; the graph's component names are set
// for models that have one.
InstrumentFrameNames pyxantNames(const PyxantModel& model)
{
    InstrumentFrameNames n = ThermometerWindow::frameNames();
    n.pollTimer = QStringLiteral("Timer1");
    if (!model.trendGraph)
        return n;
    n.graphPanel = QStringLiteral("Panel5");
    n.paintBox = QStringLiteral("PaintBox1");
    n.rangeLabel = QStringLiteral("Label3");
    n.rangeBox = QStringLiteral("ComboBox2");
    n.decimalsLabel = QStringLiteral("Label4");
    n.decimalsBox = QStringLiteral("ComboBox3");
    n.maxLabel = QStringLiteral("Label5");
    n.maxEdit = QStringLiteral("Edit4");
    n.minLabel = QStringLiteral("Label6");
    n.minEdit = QStringLiteral("Edit5");
    n.applyButton = QStringLiteral("Button7");
    return n;
}

}

// ---------------------------------------------------------------- a tab's choices

Function PyxantChannelTab::chosenFunction() const
{
    // With no function button checked the tab counts as Ohms.
    const int i = checkedIndex(function);
    return i < 0 ? Function::Ohms : Function(i);
}

int PyxantChannelTab::referenceIndex() const
{
    // None checked gives 0, the first reference, so the result can be used as an index without a
    // further test.
    return std::max(checkedIndex(reference), 0);
}

int PyxantChannelTab::currentIndex() const
{
    // Counts from "0.01" on all models: "1.0" is 3 whether or not the lowest current is offered.
    return std::max(checkedIndex(current), 0);
}

int PyxantChannelTab::rangeIndex() const
{
    return std::max(checkedIndex(range), 0);
}

void PyxantChannelTab::enableResistanceChoices(bool enabled)
{
    // Disabling leaves the checked buttons as they are, so the choices are back as they were when
    // the function allows them again.
    for (RadioButton* button : reference)
        button->setEnabled(enabled);
    // The lowest current stays available whatever the function.
    for (std::size_t i = 1; i < current.size(); ++i)
        current[i]->setEnabled(enabled);
    for (RadioButton* button : range)
        button->setEnabled(enabled);
    // On some tabs the range text vanishes with the choices, on others it is only greyed.
    if (rangeTextHides)
        rangeText->setVisible(enabled);
    else
        rangeText->setEnabled(enabled);
}

bool PyxantChannelTab::referenceIsChannel3() const
{
    // Only a list with all its choices ends in the "Channel 3" button. The size test keeps the 400
    // Ohm button of the shorter Chan 3 list from being taken for it.
    return reference.size() == std::size_t(referenceChoices) && reference.back()->checked();
}

// ---------------------------------------------------------------- the window

PyxantBridgeWindow::PyxantBridgeWindow(const PyxantModel& model)
    : ThermometerWindow(model.className, QStringLiteral("Dravenor Pyxant Thermometry Bridge"), pyxantNames(model)),
      model_(model)
{
    serialSetup_ = {.line = {9600, 8, 'N', 1}, .raiseRts = true, .setQueueSizes = true};
    // Blanks and NULs never reach the buffer; the CR ends a line and is not kept.
    setFraming({.terminator = '\r', .notStored = QByteArray("\0 ", 2), .clearAbove = LineAssembler::bufferSize - 1,
                .dropsWholeLongLine = true, .trimmedAtEnd = 1});
    watchdogPolicy_ = ownRestartAfterSilence(model.watchdogMs);
    session().settings().terminator = "\r";
    // The flags are the window's own: set at creation and by the start reply.
    startKeepsRows_ = true;
    startStopsTimers_ = true;
    handOverEveryReply_ = false;
    barCaptionsFromTable_ = false;
    tipsMode_ = TipsMode::None;
    gridStyle_.unitsCell = false;
    gridStyle_.flagsKeptAcrossStart = true;
    setupPage_ = QStringLiteral("Settings");
    StartQuery = model.startQuery;
    // All channels start with function 0; refreshChannelFunctions puts in the tabs' choices at
    // each poll tick.
    ChannelFunctions.assign(functionCount, 0);

    // A second name for the base window's timer, not a timer of its own.
    Timer1 = pollTimer;
    Timer1->setInterval(model.firstIntervalMs);
    Button6->setCaption(QStringLiteral("Settings"));

    NotebookPage* interfacePage = Notebook1->page(frameNames().interfacePage);
    auto* status = new Panel(interfacePage, QStringLiteral("Panel4"));
    status->setAlign(Align::Top);
    status->setHeight(30);
    Label1 = new Label(status, QStringLiteral("Label1"));
    Label1->setBounds(8, 6, 150, 16);
    Label16 = new Label(status, QStringLiteral("Label16"));
    Label16->setBounds(166, 6, 200, 16);
    Label2->setParent(status);
    Label2->setBounds(374, 6, 40, 16);
    // Qt hides a widget when it is given a new parent, so the label has to be shown again.
    Label2->show();
    // The boxes are created only on models with expansion tabs; CheckBox2 and CheckBox7 are not
    // set here for the others.
    if (model.expansionTabs) {
        CheckBox2 = new CheckBox(status, QStringLiteral("CheckBox2"));
        CheckBox2->setCaption(PropertyCaptions[15].current);
        CheckBox7 = new CheckBox(status, QStringLiteral("CheckBox7"));
        CheckBox7->setCaption(PropertyCaptions[18].current);
        // Kept for the interface files, which store the cards; the user never sees them.
        for (CheckBox* fitted : {CheckBox2, CheckBox7}) {
            keepHidden(fitted);
            fitted->setEnabled(false);
        }
    }
    buildLinkServerBox();
    // The header and one empty row, until setChannelList brings the real number of channels.
    StringGrid1->setRowCount(2);
    StringGrid1->setColWidth(0, model.gridNameWidth);
}

void PyxantBridgeWindow::finishCreation()
{
    FormCreate();
    // Comes after FormCreate, so the window opens on the data page whichever page was active
    // before.
    Notebook1->setActivePage(frameNames().dataPage);
}

// Builds all tabs first and applies the rules afterwards, because the rules of one tab read
// controls of another: functionRule on Chan 1 asks for the reference resistor button of Chan 3.
void PyxantBridgeWindow::buildSettingsPage(CheckBox* top)
{
    NotebookPage* page = Notebook1->addPage(QStringLiteral("Settings"));
    // The check box above the tabs is optional; null leaves the tabs the whole page.
    if (top) {
        top->setParent(page);
        top->setAlign(Align::Top);
    }
    PageControl1 = new PageControl(page, QStringLiteral("PageControl1"));
    PageControl1->setAlign(Align::Client);
    buildTab(Chan1);
    buildTab(Chan2);
    buildTab(Chan3);
    if (model_.expansionTabs) {
        buildTab(Chans10);
        buildTab(Chans20);
    }
    for (int tab = 0; tab < TabCount; ++tab) {
        if (!hasTab(Tab(tab)))
            continue;
        // Chan 3 has its own function rule, as its reference resistor also decides what the other
        // tabs may offer.
        tab == Chan3 ? channel3Rule() : functionRule(Tab(tab));
        currentRule(Tab(tab));
    }
    PageControl1->setActivePageIndex(0);
}

// Creates the controls of one tab from its row in tabSpecs, sets the defaults and then connects
// the rules. A control that a tab does not have stays null or out of its list, and the rules and
// file routines test for that. The components' names carry the numbers of the table.
void PyxantBridgeWindow::buildTab(Tab which)
{
    const TabComponents& parts = tabSpecs[which];
    PyxantChannelTab& tab = tabs_[which];
    tab.sheet = new TabSheet(PageControl1, numbered("TabSheet", which + 1));
    tab.sheet->setCaption(QString::fromLatin1(parts.caption));
    tab.rangeTextHides = which == Chans10 || which == Chans20;
    const auto radio = [](QWidget* parent, int number, const QString& caption, int top) {
        auto* button = new RadioButton(parent, numbered("RadioButton", number));
        button->setCaption(caption);
        button->setBounds(8, top, 120, 17);
        return button;
    };
    // Two groups side by side, two below them: four in a row are wider than the window.
    const auto group = [&](const char* name, const QString& caption, int left, int top, int height) {
        auto* box = new GroupBox(tab.sheet, QString::fromLatin1(name) + QString::number(which + 1));
        box->setCaption(caption);
        box->setBounds(left, top, 136, height);
        return box;
    };

    GroupBox* function = group("FunctionGroup", QStringLiteral("Function"), 8, 8, 170);
    // The buttons stand 22 pixels apart, at 20, 42 and 64, which leaves 86 for the reference
    // resistor below them.
    for (int i = 0; i < 3; ++i)
        tab.function[std::size_t(i)] = radio(function, parts.function[i], QString::fromLatin1(functionCaptions[i]), 20 + 22 * i);
    // True for Chan 3 alone, so this is where Edit1 is created; the rules, the evaluation and the
    // interface files all use it and need this tab to be built.
    if (parts.referenceResistor) {
        tab.referenceResistor = radio(function, parts.referenceResistor, QStringLiteral("Reference Resistor"), 86);
        Edit1 = new Edit(function, QStringLiteral("Edit1"));
        Edit1->setText(QStringLiteral("100"));
        Edit1->setBounds(8, 108, 60, 21);
        auto* ohms = new Label(function, QStringLiteral("Label20"));
        ohms->setCaption(QStringLiteral("Ohms"));
        ohms->setBounds(72, 110, 40, 16);
    } else {
        auto* note = new Label(function, numbered("NoteLabel", which + 1));
        note->setCaption(QStringLiteral("Using reference on Ch 3 (if selected)"));
        note->setBounds(8, 88, 124, 32);
        note->setWordWrap(true);
    }
    if (parts.convertRatio) {
        tab.convertRatio = new CheckBox(function, numbered("CheckBox", parts.convertRatio));
        tab.convertRatio->setCaption(QStringLiteral("Convert Ratio"));
        tab.convertRatio->setBounds(8, 140, 120, 17);
    }
    GroupBox* reference = group("ReferenceGroup", QStringLiteral("Reference Res"), 150, 8, 170);
    // Ends at the first 0 in the table, so the list holds just the buttons that exist.
    for (int i = 0; i < referenceChoices && parts.reference[i]; ++i)
        tab.reference.push_back(radio(reference, parts.reference[i], QString::fromLatin1(referenceCaptions[i]), 20 + 22 * i));
    GroupBox* current = group("CurrentGroup", QStringLiteral("Current (mA)"), 8, 186, 190);
    // Without the lowest current the loop starts at 1 and entry 0 stays null. The other buttons
    // keep their index and their place on the form.
    for (int i = model_.lowestCurrent ? 0 : 1; i < currentChoices; ++i)
        tab.current[std::size_t(i)] = radio(current, parts.current[i], QString::fromLatin1(currentCaptions[i]), 20 + 22 * i);
    GroupBox* range = group("RangeGroup", QStringLiteral("Range"), 150, 186, 120);
    for (int i = 0; i < rangeChoices; ++i)
        tab.range[std::size_t(i)] = radio(range, parts.range[i], QString::fromLatin1(rangeCaptions[i]), 20 + 22 * i);
    tab.rangeText = new Label(range, numbered("Label", parts.rangeText));
    tab.rangeText->setBounds(8, 90, 120, 16);
    tab.currentText = new Label(range, numbered("Label", parts.currentText));
    tab.spanText = new Label(range, numbered("Label", parts.spanText));
    // The current and span texts only carry what the interface files store.
    keepHidden(tab.currentText);
    keepHidden(tab.spanText);

    // Ohms, 25 Ohm, 1.0 mA and the Med range. These entries exist on all tabs and models, the null
    // current being entry 0 only.
    tab.function[1]->setChecked(true);
    tab.reference[defaultReference]->setChecked(true);
    tab.current[defaultCurrent]->setChecked(true);
    tab.range[defaultRange]->setChecked(true);

    // The rules are bound once the defaults are set, as the form loads them.
    const auto onFunction = which == Chan3 ? std::function<void()>([this] { channel3Rule(); })
                                           : std::function<void()>([this, which] { functionRule(which); });
    for (RadioButton* button : tab.function)
        button->onClick = onFunction;
    if (tab.referenceResistor)
        tab.referenceResistor->onClick = onFunction;
    // Chan 3 needs no such rule: it has neither a Convert Ratio box nor itself as a reference.
    if (which != Chan3)
        for (RadioButton* button : tab.reference)
            button->onClick = [this, which] { convertRatioRule(which); };
    // The first button is null on models without the lowest current.
    for (RadioButton* button : tab.current)
        if (button)
            button->onClick = [this, which] { currentRule(which); };
    for (RadioButton* button : tab.range)
        button->onClick = [this, which] { currentRule(which); };
}

// ---------------------------------------------------------------- the rules

void PyxantBridgeWindow::functionRule(Tab which)
{
    PyxantChannelTab& tab = tabs_[which];
    // Tabs that the model lacks were never built and have no sheet, and so no controls to set.
    if (!tab.sheet)
        return;
    // A voltage measurement uses neither reference, range nor current, apart from the lowest
    // current, which stays enabled.
    tab.enableResistanceChoices(tab.chosenFunction() != Function::Volts);
    if (tab.convertRatio)
        tab.convertRatio->setEnabled(tab.chosenFunction() == Function::Ratio
                                     && tabs_[Chan3].referenceResistor->checked());
}

// With the reference resistor chosen, Chan 3 is not measured: its resistance choices are disabled
// and the field for its value opens. The same button is a condition for Convert Ratio on Chan 1
// and Chan 2, so their rule has to run again here.
void PyxantBridgeWindow::channel3Rule()
{
    PyxantChannelTab& three = tabs_[Chan3];
    const bool resistor = three.referenceResistor->checked();
    three.enableResistanceChoices(!resistor && three.chosenFunction() != Function::Volts);
    Edit1->setEnabled(resistor);
    for (Tab which : {Chan1, Chan2})
        convertRatioRule(which);
}

// Converting a ratio to ohms needs three things at once: a reference resistor on Channel 3, the
// Ratio function on this tab and "Channel 3" as this tab's reference. The box is only disabled,
// not unchecked, so evaluateRead has to ask for both states.
void PyxantBridgeWindow::convertRatioRule(Tab which)
{
    PyxantChannelTab& tab = tabs_[which];
    if (!tab.sheet || !tab.convertRatio)
        return;
    tab.convertRatio->setEnabled(tabs_[Chan3].referenceResistor->checked() && tab.chosenFunction() == Function::Ratio
                                 && tab.referenceIsChannel3());
}

// Translates the chosen current and range into three texts. Only the range text is seen, but
// SendChannelSetup takes the current and span of its commands from the two hidden labels. If this
// did not run after a change, the bridge would be sent the earlier values.
void PyxantBridgeWindow::currentRule(Tab which)
{
    PyxantChannelTab& tab = tabs_[which];
    if (!tab.sheet)
        return;
    const CurrentTexts texts = currentTexts(tab.currentIndex(), tab.rangeIndex());
    tab.rangeText->setCaption(texts.range);
    tab.currentText->setCaption(texts.current);
    tab.spanText->setCaption(texts.span);
}

void PyxantBridgeWindow::refreshChannelFunctions()
{
    // Stops at the shorter of the channel list and the function table.
    for (int i = 0; i < int(ChannelNames.size()) && i < functionCount; ++i) {
        const ChannelSource source = sourceOf(i);
        // Channels without a tab keep the function they have, and so does Channel 3 while it
        // stands for the reference resistor.
        if (source.tab == TabCount || !hasTab(source.tab) || isReferenceResistorRow(i))
            continue;
        ChannelFunctions[std::size_t(i)] = int(tabs_[source.tab].chosenFunction());
    }
}

// Maps a channel's number to the tab that sets it up: 2 goes to Chan 2, 14 to Chans 10-19 and 25
// to Chans 20-29. Other numbers, and an index outside the list, which reads as 0, give the default
// source; callers compare its tab with TabCount.
PyxantBridgeWindow::ChannelSource PyxantBridgeWindow::sourceOf(int index) const
{
    const int number = ChannelNumbers.value(index).toInt();
    if (number >= 1 && number <= 3)
        return {Tab(Chan1 + number - 1)};
    if (number >= 10 && number <= 19)
        return {Chans10};
    if (number >= 20 && number <= 29)
        return {Chans20};
    return {};
}

// Goes by the exact name "CHAN 3", not by the channel's number or row.
bool PyxantBridgeWindow::isReferenceResistorRow(int index) const
{
    return ChannelNames.value(index) == QLatin1String("CHAN 3") && tabs_[Chan3].referenceResistor->checked();
}

// ---------------------------------------------------------------- channel list

void PyxantBridgeWindow::setChannelList(const QStringList& names, const QStringList& numbers)
{
    // Readings of another list would stand under the wrong channels.
    if (names != ChannelNames)
        for (int row = 1; row < StringGrid1->rowCount(); ++row)
            for (int col = 1; col <= 4; ++col)
                StringGrid1->setCell(col, row, QString());
    // Replaced only after the comparison above, which needs the old names.
    ChannelNames = names;
    ChannelNumbers = numbers;
    const int count = int(names.size());
    // Entry 0 belongs to the header. The vector only grows here, so flags set earlier outlive a
    // shorter list.
    if (RowLogFlags.size() < std::size_t(count) + 1)
        RowLogFlags.resize(std::size_t(count) + 1, false);
    StringGrid1->setRowCount(count + 1);
    for (int i = 0; i < count; ++i)
        StringGrid1->setCell(5, i + 1, channelLogged(i) ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    StringGrid1->invalidate();
}

// ---------------------------------------------------------------- the cycle

void PyxantBridgeWindow::startCycle()
{
    // The timer has to run for the answer to be picked up, and the stamp starts the silence count
    // at the moment of the query.
    Timer1->setEnabled(true);
    session().sendText(StartQuery);
    watchdog().stamp();
}

void PyxantBridgeWindow::logCommand(const QByteArray& command)
{
    // The CR that ends a command is kept out of the log.
    trafficLog().add(QString::fromLatin1(command.endsWith('\r') ? command.chopped(1) : command));
    if (Label30)
        Label30->setCaption(QStringLiteral("FNo = ") + QString::number(CurrentChannel));
}

void PyxantBridgeWindow::pollTick()
{
    // Before the base tick, so that a reply handled in this tick is evaluated with the functions
    // chosen now.
    refreshChannelFunctions();
    InstrumentWindow::pollTick();
}

namespace {

// The bridge's own acknowledgement of a command.
bool isAcknowledgementText(const QString& reply)
{
    // Only the exact text counts; replyText has already removed blanks and control characters.
    return reply == QLatin1String("OK");
}

// The bridge's answers never hold a "?", which only the queries sent to it do, nor begin
// with the stem of a setting command the window sends.
bool isEcho(const QString& reply)
{
    return reply.contains(QLatin1Char('?')) || reply.startsWith(QLatin1String("SENS"))
           || reply.startsWith(QLatin1String("CURR"));
}

}

QString PyxantBridgeWindow::replyText(const QByteArray& bytes) const
{
    QByteArray printable;
    // Keeps the characters from "!" to "~", so " 23.1 C" becomes "23.1C". A byte above 0x7F fails
    // one of the two comparisons whether char is signed or not.
    printable.reserve(bytes.size());
    for (const char byte : bytes)
        if (byte > ' ' && byte < 0x7F)
            printable += byte;
    return ThermometerWindow::replyText(printable);
}

bool PyxantBridgeWindow::replyFitsStep(int, const QString& reply) const
{
    // Such lines never count as the answer to a step, whichever step is waiting.
    if (reply.isEmpty() || isEcho(reply) || isAcknowledgementText(reply))
        return false;
    // While the start reply is awaited, only a line that parses as one fits; a late reading does
    // not.
    if (awaitingStartReply())
        return startReply(reply).has_value();
    // A name followed by its fields answers the start query, late: a read reply holds a
    // number ahead of its unit.
    return !(lastCommand() == readQuery && reply.contains(QLatin1Char(',')) && startReply(reply));
}

// Sorts a line into one of three: true for an acknowledgement, false for anything that cannot be
// one, and no value where the text does not decide. The order of the tests matters, since a number
// or an echo must be ruled out before the last test, which takes any other text for an owed
// acknowledgement.
std::optional<bool> PyxantBridgeWindow::acknowledgementForm(const QString& reply) const
{
    if (isAcknowledgementText(reply))
        return true;
    // The value field alone is tested, with the decimal sign put into the locale's form first, so
    // a number followed by its unit is still recognised as a reading.
    double number = 0;
    if (parseNumber(withLocaleDecimal(valueField(reply)), number))
        return false;
    // A blank line (a stray line end or byte), what the bridge was sent, or stray text
    // shaped like it acknowledges nothing: counted as an acknowledgement, it would leave the
    // real one to be taken for the reading.
    if (reply.isEmpty() || isEcho(reply))
        return false;
    // A reading is a number; a word answers a read only where the bridge has nothing else to
    // say first. While the settings sent before the read may still be acknowledged, the
    // bridge says that first, in whatever form, however it answered before: taken for the
    // reading, the acknowledgement would stand under this channel, and every reading after
    // it under the channel after its own.
    if (session().acknowledgementOwed() && !awaitingStartReply())
        return true;
    // Reached by a word that comes when no acknowledgement is owed, or while the start reply is
    // awaited.
    return std::nullopt;
}

// Moves the cycle on by one reply. The start reply sets up the channels and sends the first select
// and query; a later reply is taken as a reading only if the last command was a read. A line that
// is neither is shown and logged but changes no channel.
void PyxantBridgeWindow::parseReply(int, const QString& line)
{
    Label1->setCaption(line);
    trafficLog().add(line);
    if (awaitingStartReply()) {
        const std::optional<Expansions> expansions = startReply(line);
        // A late reading is not the start reply: the next line may be.
        if (!expansions)
            return;
        Label16->setCaption(line);
        // The cycle begins with the first channel, which is also the one selected by name just
        // below.
        CurrentChannel = 0;
        // Comes before the commands, since they take the first entry of ChannelNames.
        startReplied(line, *expansions);
        // Only a query is answered; what a bridge is told is no reply to wait for.
        CommandChain()
            .send(QStringLiteral("SENSE:") + ChannelNames.value(0))
            .wait(commandIntervalMs())
            .request(frontPanelMode() ? frontPanelQuery(0) : readQuery)
            .run(session());
        watchdog().stamp();
        return;
    }
    // Only a read is answered with a reading; anything else moves nothing.
    const QString asked = lastCommand();
    // The index is checked as well, because a new list may be shorter than the one CurrentChannel
    // was chosen from.
    if (!asked.startsWith(QLatin1String("READ")) || CurrentChannel >= int(ChannelNames.size()))
        return;
    // The next channel is set up only when readingReplied says so; otherwise the current one
    // stays.
    if (readingReplied(line, !asked.contains(readQuery)))
        moveToNextChannel();
}

// The channel has to be advanced before its setup is sent, as SendChannelSetup works on
// CurrentChannel. The stamp starts a new silence count for the coming reply.
void PyxantBridgeWindow::moveToNextChannel()
{
    advanceChannel();
    SendChannelSetup();
    watchdog().stamp();
}

// Looks for the next logged channel, starting behind the current one and wrapping round. With four
// channels, 0 and 2 logged and 2 current, it tries 3 and then settles on 0. The last step comes
// back to the current channel, which is kept if it is the only one logged. With none logged, or an
// empty list, the result is 0; the empty list never reaches the division.
void PyxantBridgeWindow::advanceChannel()
{
    const int count = int(ChannelNames.size());
    for (int step = 1; step <= count; ++step) {
        const int index = (CurrentChannel + step) % count;
        if (channelLogged(index)) {
            CurrentChannel = index;
            return;
        }
    }
    CurrentChannel = 0;
}

// Sends what the bridge needs to measure the current channel, then the read. In front panel mode
// the settings are left to the instrument and a single query goes out.
void PyxantBridgeWindow::SendChannelSetup()
{
    const int c = CurrentChannel;
    if (frontPanelMode()) {
        session().sendText(frontPanelQuery(c));
        return;
    }
    const ChannelSource source = sourceOf(c);
    ChannelSetup setup;
    // A channel without a tab of its own goes out with the default ChannelSetup.
    if (source.tab != TabCount && hasTab(source.tab)) {
        const PyxantChannelTab& tab = tabs_[source.tab];
        // The clamp keeps the index within the function table: channel 25 would use entry 21, the
        // last one.
        setup = {.function = Function(ChannelFunctions.at(std::size_t(std::clamp(c, 0, functionCount - 1)))),
                 .current = tab.currentText->caption(), .span = tab.spanText->caption(),
                 .reference = referenceCode(tab.referenceIndex()), .sendsSourceSettings = source.ownSettings};
    }
    // The pause after each command comes before the next one or the read. The read is the last
    // link of the chain, so it cannot overtake the settings it depends on.
    CommandChain step;
    for (const QString& command : stepCommands(ChannelNames.value(c), outputChoice(c), setup))
        step.send(command).wait(commandIntervalMs());
    step.call([this] { sendRead(); }).run(session());
}

// Turns the text of a reading into the value, the unit and a mark telling whether it was a number.
// Text that is no number yields notNumber with the mark false; a number is passed on as it came
// unless a ratio is to be converted to ohms.
PyxantBridgeWindow::Evaluated PyxantBridgeWindow::evaluateRead(const QString& valueText, double notNumber,
                                                                double failedRatio) const
{
    const int c = CurrentChannel;
    double x = 0;
    if (!parseNumber(valueText, x))
        return {formatGeneral(notNumber), functionUnit(Function(ChannelFunctions.at(std::size_t(c)))), false};
    const ChannelSource source = sourceOf(c);
    // Only Chan 1 and Chan 2 convert, and only with settings of their own.
    const bool ratioTab = source.ownSettings && (source.tab == Chan1 || source.tab == Chan2);
    const PyxantChannelTab* tab = ratioTab ? &tabs_[source.tab] : nullptr;
    const QString unit = functionUnit(Function(ChannelFunctions.at(std::size_t(c))));
    // The box can stay checked while it is disabled, so both states are asked for besides the
    // function.
    if (!tab || !tab->convertRatio->checked() || !tab->convertRatio->isEnabled()
        || tab->chosenFunction() != Function::Ratio)
        return {valueText, unit, true};
    bool whole = false;
    const int nominal = Edit1->text().trimmed().toInt(&whole);
    // The resistor's value has to be a whole number; an empty field or other text gives
    // failedRatio in place of the product.
    if (!whole)
        return {formatGeneral(failedRatio), unit, true};
    // A ratio of 1.25 with a reference of 100 gives 125.
    return {formatGeneral(x * nominal), QStringLiteral("OhmC"), true};
}

// The reference resistor is not measured, so its row shows the value typed in Edit1. Other rows
// are left alone.
void PyxantBridgeWindow::showReferenceResistor(int row)
{
    if (!isReferenceResistorRow(row - 1))
        return;
    StringGrid1->setCell(2, row, QStringLiteral("OhmC"));
    StringGrid1->setCell(1, row, Edit1->text());
}

// Takes the value and unit from the grid, so they must already be in the row of the current
// channel. False means the readings were not handed over; the link server is then not fed.
bool PyxantBridgeWindow::afterReading()
{
    const int row = CurrentChannel + 1;
    storeReading(row, StringGrid1->cells(1, row), StringGrid1->cells(2, row));
    if (!handOverReadings())
        return false;
    feedLinkServer(model_.linkButton);
    return true;
}

// After a silence the cycle begins again from the start query, not from the channel that failed to
// answer, so the channel list is set up anew as well.
void PyxantBridgeWindow::restartAfterSilence()
{
    CurrentChannel = 0;
    session().sendText(StartQuery);
    watchdog().stamp();
}

// ---------------------------------------------------------------- interface files

namespace {
// The tabs a file keeps, in their order there; the expansion B tab is not kept.
constexpr PyxantBridgeWindow::Tab savedTabs[] = {PyxantBridgeWindow::Chan1, PyxantBridgeWindow::Chan2,
                                                 PyxantBridgeWindow::Chan3, PyxantBridgeWindow::Chans10};
}

// Writes four codes per tab, the tab at place k starting at values[4 * k], so Chan 3 fills 8 to
// 11. The default choices Ohms, 25 Ohm, 1.0 mA and Med become 2, 3, 3, 2. A tab the model lacks
// leaves its four places as they were.
void PyxantBridgeWindow::saveChannelCodes(InterfaceFileRecord& record) const
{
    record.texts[0] = Edit1->text();
    int flag = 0;
    for (std::size_t k = 0; k < std::size(savedTabs); ++k) {
        const PyxantChannelTab& tab = tabs_[savedTabs[k]];
        if (!tab.sheet)
            continue;
        qint32* codes = &record.values[4 * k];
        // Channel 3 as the reference resistor is kept as "Ratio", as files have always held it.
        codes[0] = tab.referenceResistor && tab.referenceResistor->checked() ? 3 : int(tab.chosenFunction()) + 1;
        codes[1] = tab.referenceIndex() + 1;
        // The lowest current has no code of its own.
        codes[2] = tab.currentIndex();
        codes[3] = tab.rangeIndex() + 1;
        // The flags are counted by the boxes that exist, not by tab: Chan 3 has none, so Chans
        // 10-19 uses flag 2.
        if (tab.convertRatio)
            record.flags[std::size_t(flag++)] = tab.convertRatio->checked();
    }
}

// The reverse of saveChannelCodes and bound to the same layout. A code outside its range leaves
// the tab's present choice in place.
void PyxantBridgeWindow::loadChannelCodes(const InterfaceFileRecord& record)
{
    const auto choose = [](RadioButton* button) {
        if (button)
            button->setChecked(true);
    };
    Edit1->setText(record.texts[0]);
    int flag = 0;
    for (std::size_t k = 0; k < std::size(savedTabs); ++k) {
        PyxantChannelTab& tab = tabs_[savedTabs[k]];
        if (!tab.sheet)
            continue;
        const qint32* codes = &record.values[4 * k];
        // On Chan 3 a code of 3 first checks Ratio and then the reference resistor, so the
        // resistor comes out on top. Other tabs have no such button, and choose ignores the null.
        if (codes[0] >= 1 && codes[0] <= 3)
            choose(tab.function[std::size_t(codes[0] - 1)]);
        if (codes[0] == 3)
            choose(tab.referenceResistor);
        // Must step through the flags exactly as saving does, or a box would take the state of
        // another tab's.
        if (tab.convertRatio)
            tab.convertRatio->setChecked(record.flags[std::size_t(flag++)]);
        // The upper limit is the tab's own number of buttons, so code 6 has no effect on Chan 3,
        // which offers five.
        if (codes[1] >= 1 && codes[1] <= int(tab.reference.size()))
            choose(tab.reference[std::size_t(codes[1] - 1)]);
        // Code 0 is the lowest current where the tab offers it.
        if (codes[2] >= 0 && codes[2] < currentChoices)
            choose(tab.current[std::size_t(codes[2])]);
        if (codes[3] >= 1 && codes[3] <= rangeChoices)
            choose(tab.range[std::size_t(codes[3] - 1)]);
    }
}

// Runs a function button's and a current button's click handler for each of Chan 3, Chan 1 and
// Chan 2, by the numbers in tabSpecs. Chan 3 goes first, since the state of its reference resistor
// is what the other two tabs depend on.
void PyxantBridgeWindow::reapplyChannelRules()
{
    RadioButton17Click();
    RadioButton46Click();
    RadioButton1Click();
    RadioButton28Click();
    RadioButton9Click();
    RadioButton37Click();
}
