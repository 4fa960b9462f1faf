/*
 * Drives an F250 with or without switchboxes on its inputs. The configuration controls determine
 * channels_, whose entry i is grid row i + 1, and this list steers the cycle: startCycle sends the
 * remote command and the query, parseReply files an answer and records in next_ what should
 * follow, and continueAfterReply carries that out. Without boxes the inputs are measured directly
 * with MI and MJ; with boxes measureNext walks the logged entries through index_, and entryAsked_
 * remembers which one a silence belongs to. The list has to exist before a cycle starts, so the
 * constructor builds it.
 */
#include "devices/readouts/f250_window.h"

#include "devices/common/engine/command_chain.h"
#include "devices/window_class_registration.h"
#include "forms/button.h"
#include "forms/check_box.h"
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

#include <algorithm>

using namespace F250Protocol;

namespace {

constexpr int remoteWaitMs = 400;
constexpr int queryWaitMs = 50;
constexpr int unitWaitMs = 100;
constexpr int inputWaitMs = 100;
constexpr int switchWaitMs = 50;
constexpr int silenceMs = 10000;
const QString controlsPage = QStringLiteral("Controls");

InstrumentFrameNames f250Names()
{
    InstrumentFrameNames n;
    n.interfaceButton = QStringLiteral("Button7");
    n.graphButton = QStringLiteral("Button2");
    n.removeButton = QStringLiteral("Button4");
    n.pollTimer = QStringLiteral("F250Timer");
    n.rangeBox = QStringLiteral("RangeComboBox");
    n.diagnosticLabels = {QStringLiteral("Label196"), QStringLiteral("Label197"), QStringLiteral("Label198"),
                          QStringLiteral("Label200")};
    n.currentRowLabel = QStringLiteral("Label18");
    n.dropSetpointControls();
    return n;
}

// The commands the instrument answers: the query and the measurements.
bool answered(const QString& command)
{
    // This decides whether SendCommandLine tells the session to expect an answer.
    return command == QStringLiteral("Q_") || command == QStringLiteral("MI") || command == QStringLiteral("MJ");
}

}

TF250Window::TF250Window() : InstrumentWindow(QStringLiteral("TF250Window"), f250Names())
{
    modelTitle_ = QStringLiteral("F250 Precision Thermometer");
    setpointPolicy_.kind = SetpointPolicy::Kind::None;
    serialSetup_.raiseRts = true;
    serialSetup_.setQueueSizes = true;
    session().settings().terminator = QByteArrayLiteral("\r\n");
    localModeCommand_ = QByteArrayLiteral("SYSTEM:LOCAL\r\n");
    // The length 3 is given because the list begins with a NUL, at which a plain string would end.
    setFraming({.terminator = '\n', .notStored = QByteArray("\0\r ", 3), .trimmedAtEnd = 1});
    watchdogPolicy_ = {.ms = silenceMs, .action = TimeoutAction::Own, .silenceMarksRowsMissing = true};
    startStopsTimers_ = true;
    // storeMeasurement hands over the readings and adds the trend point itself, so the general
    // handling after a reply is turned off here.
    handOverEveryReply_ = false;
    trendEvery_ = 0;
    gridStyle_.clickTogglesFlag = true;
    gridStyle_.setpointCell = false;
    gridStyle_.unitsCell = true;
    gridStyle_.flagsKeptAcrossStart = true;
    logStyle_.commands = TrafficLogStyle::Commands::Plain;
    logStyle_.withoutTerminator = true;
    tipsMode_ = TipsMode::None;

    Label196 = diagnosticLabel(0);
    Label197 = diagnosticLabel(1);
    Label198 = diagnosticLabel(2);
    Label200 = diagnosticLabel(3);
    Label19 = new Label(Label196->parentWidget(), QStringLiteral("Label19"));
    Label19->setBounds(120, 32, 280, 16);
    Panel2->setCaption(modelTitle_);
    F250Timer->setInterval(200);
    startButton->onClick = [this] { Button1Click(); };
    Button30 = addHiddenButton(QStringLiteral("Button30"), [this] { Button30Click(); });
    Button6 = addHiddenButton(QStringLiteral("Button6"), [this] { Button6Click(); });
    buildUnitsExchange();
    RadioButton5 = new RadioButton(bar, QStringLiteral("RadioButton5"));
    RadioButton5->setCaption(QStringLiteral("19200,n, 8, 2"));
    RadioButton5->setBounds(160, 12, 110, 17);
    RadioButton6 = new RadioButton(bar, QStringLiteral("RadioButton6"));
    RadioButton6->setCaption(QStringLiteral("9600,n, 8, 1"));
    RadioButton6->setBounds(272, 12, 110, 17);
    RadioButton5->setChecked(true);
    // Must come before BuildChannelRows, which reads these radio buttons and check boxes.
    buildConfigurationGroup();
    buildControlsPage();
    // Single until the interface window chooses: the list is never empty.
    BuildChannelRows();
    FormCreate();
}

void TF250Window::buildConfigurationGroup()
{
    GroupBox15 = new GroupBox(Notebook1->page(frameNames().interfacePage), QStringLiteral("GroupBox15"));
    GroupBox15->setCaption(QStringLiteral("Channel Configuration"));
    GroupBox15->setAlign(Align::Top);
    GroupBox15->setHeight(112);
    GroupBox15->setEnabled(false);
    auto choice = [this](const char* name, const char* caption, int top) {
        auto* button = new RadioButton(GroupBox15, QString::fromLatin1(name));
        button->setCaption(QString::fromLatin1(caption));
        button->setBounds(8, top, 230, 17);
        button->onClick = [this] { BuildChannelRows(); };
        return button;
    };
    RadioButton17 = choice("RadioButton17", "Single F250 - No Switchboxes", 18);
    RadioButton18 = choice("RadioButton18", "F250 + SB250 in Channel A", 40);
    RadioButton19 = choice("RadioButton19", "F250 + SB250 in Channel B", 62);
    RadioButton20 = choice("RadioButton20", "F250 + SB250 in Channels A and B", 84);
    // The check boxes have no click handler: their state counts when the list is built next, as 16
    // channels when checked and 8 when not.
    CheckBox4 = new CheckBox(GroupBox15, QStringLiteral("CheckBox4"));
    CheckBox4->setCaption(QStringLiteral("16 Channel A"));
    CheckBox4->setBounds(250, 40, 110, 17);
    CheckBox6 = new CheckBox(GroupBox15, QStringLiteral("CheckBox6"));
    CheckBox6->setCaption(QStringLiteral("16 Channel B"));
    CheckBox6->setBounds(250, 62, 110, 17);
}

void TF250Window::buildControlsPage()
{
    // Its tabs are shown and hidden by the interface window; the window itself never
    // turns to the page.
    NotebookPage* page = Notebook1->addPage(controlsPage);
    PageControl1 = new PageControl(page, QStringLiteral("PageControl1"));
    PageControl1->setAlign(Align::Client);
    auto tab = [this](const char* name, const char* caption) {
        auto* sheet = new TabSheet(PageControl1, QString::fromLatin1(name));
        sheet->setCaption(QString::fromLatin1(caption));
        return sheet;
    };
    TabSheet1 = tab("TabSheet1", "Details");
    TabSheet2 = tab("TabSheet2", "Controls");
    TabSheet3 = tab("TabSheet3", "Channel Setup");
    TabSheet4 = tab("TabSheet4", "Switchbox A");
    TabSheet5 = tab("TabSheet5", "Switchbox B");
    Label23 = new Label(TabSheet4, QStringLiteral("Label23"));
    Label23->setBounds(16, 16, 120, 16);
    Label28 = new Label(TabSheet5, QStringLiteral("Label28"));
    Label28->setBounds(16, 16, 120, 16);
}

// ---------------------------------------------------------------- channel list

Configuration TF250Window::configuration() const
{
    if (RadioButton18->checked())
        return Configuration::BoxOnA;
    if (RadioButton19->checked())
        return Configuration::BoxOnB;
    if (RadioButton20->checked())
        return Configuration::BoxesOnAAndB;
    return Configuration::Single;
}

// Replaces the whole list, so unit codes set through Button6Click and flags toggled in the grid go
// back to their defaults. Flags, row names and the flag column are written together because the
// cycle reads the flags while storeMeasurement looks up the names.
void TF250Window::BuildChannelRows()
{
    channels_ = F250Protocol::channelList(configuration(), CheckBox4->checked() ? 16 : 8,
                                          CheckBox6->checked() ? 16 : 8);
    const int entries = int(channels_.size());
    readingRows_ = entries;
    setTrendRows(entries);
    RowLogFlags.assign(std::size_t(entries) + 1, false);
    StringGrid1->setRowCount(entries + 1);
    for (int i = 0; i < entries; ++i) {
        // Row 0 is not a channel, so entry i goes to flag and row i + 1 throughout the window.
        const Channel& channel = channels_[std::size_t(i)];
        RowLogFlags[std::size_t(i) + 1] = channel.logged;
        StringGrid1->setCell(0, i + 1, channel.name());
        StringGrid1->setCell(5, i + 1, channel.logged ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    }
    StringGrid1->invalidate();
    channelListRebuilt();
}

// Begins again at the first entry: a bare MI without boxes, otherwise the full sequence of
// measureEntry.
void TF250Window::restartChannelCycle()
{
    index_ = 0;
    if (configuration() == Configuration::Single)
        SendCommandLine(QStringLiteral("MI"));
    else
        measureEntry(index_);
}

// Takes the unit change from the two labels: a list index counted from 0 and a unit code. Text
// that is no number or an index outside the list changes nothing. The code itself is not checked;
// one that unitCommand does not know sends no unit command. The new unit goes out when the cycle
// next sends that entry's unit.
void TF250Window::Button6Click()
{
    bool channelOk = false;
    bool codeOk = false;
    const int channel = ChannelLabel->caption().toInt(&channelOk);
    const int code = UnitLabel->caption().toInt(&codeOk);
    if (channelOk && codeOk && channel >= 0 && channel < int(channels_.size()))
        channels_[std::size_t(channel)].unitCode = code;
}

// ---------------------------------------------------------------- commands and cycle

void TF250Window::Button1Click()
{
    Button30Click();
    setTitle(QStringLiteral(" - Interface"));
    Notebook1->setActivePage(frameNames().dataPage);
}

void TF250Window::SendCommandLine(const QString& text)
{
    session().sendText(text, answered(text));
}

// Selects the input, waits 50 ms and then switches the box: "SB03" gives "MJ" and then "SB03" with
// a line end. The chain runs on after this method returns, so the logging step holds its own copy
// of the text.
void TF250Window::SelectSB250Channel(const QString& switchCommand)
{
    CommandChain()
        .write(toWindows1252(inputSelection(switchCommand)))
        .wait(switchWaitMs)
        .write(toWindows1252(switchCommand) + '\n')
        .call([this, switchCommand] { trafficLog().add(switchCommand); })
        .run(session());
}

void TF250Window::prepareStart()
{
    // Read at each start, so a change of the radio buttons during a run counts from the next
    // start.
    serialSetup_.line = RadioButton5->checked() ? LineSettings{19200, 8, 'N', 2} : LineSettings{9600, 8, 'N', 1};
}

void TF250Window::startCycle()
{
    // The first measurement after the query is a bare MI, and measureNext then searches from entry
    // 2 on. With an 8-channel box on A and the default flags, it finds entry 8 (SB00) first and
    // then wraps to entry 0.
    index_ = 1;
    // -1 means that no entry has been asked yet; rowsMissingAfterSilence then reports all logged
    // rows.
    entryAsked_ = -1;
    next_ = Next::Nothing;
    session().watchdog().stamp();
    CommandChain()
        .wait(remoteWaitMs)
        .send(QStringLiteral("M@"))
        .wait(queryWaitMs)
        .request(QStringLiteral("Q_"))
        .call([this] { F250Timer->setEnabled(true); })
        .run(session());
}

bool TF250Window::replyFitsStep(int, const QString& reply) const
{
    // A measurement begins with the input it names and ends with its unit and channel; it
    // is filed under the row it names. An "OK" acknowledges a unit or switch command.
    const QString last = session().lastRequestText();
    // Four characters are the shortest line in which parseReply finds a unit letter: the input,
    // the unit and two for the channel.
    if (last == QStringLiteral("MI") || last == QStringLiteral("MJ"))
        return reply.size() >= 4 && (reply.at(0) == QLatin1Char('A') || reply.at(0) == QLatin1Char('B'));
    return !reply.isEmpty();
}

void TF250Window::parseReply(int, const QString& reply)
{
    const QString last = session().lastRequestText();
    // Cleared first, so that an answer to any other command leaves nothing to follow and does not
    // advance the cycle.
    next_ = Next::Nothing;
    if (last.contains(QStringLiteral("Q_"))) {
        Label19->setCaption(reply);
        next_ = Next::FirstMeasurement;
    } else if (last.contains(QStringLiteral("MI")) || last.contains(QStringLiteral("MJ"))) {
        storeMeasurement(reply);
        next_ = Next::Measurement;
    }
}

void TF250Window::storeMeasurement(const QString& reply)
{
    const Reading reading = F250Protocol::parseReply(reply);
    Label196->setCaption(reading.channel);
    Label197->setCaption(reading.value);
    Label198->setCaption(reading.unitText);
    Label200->setCaption(reading.input);
    int row = 0;
    // Without boxes the input letter alone gives the row, whatever channel the line ends with.
    // With boxes the first row whose name holds both parts is taken: "A" and "03" find "A03".
    if (configuration() == Configuration::Single) {
        row = reading.input == QStringLiteral("A") ? 1 : 2;
    } else if (!reading.input.isEmpty() && !reading.channel.isEmpty()) {
        for (int r = 1; r < StringGrid1->rowCount() && row == 0; ++r) {
            const QString name = StringGrid1->cells(0, r);
            if (name.contains(reading.input) && name.contains(reading.channel))
                row = r;
        }
    }
    // Row 0 means that no name matched; the reading then appears in the labels only.
    if (row > 0 && row < StringGrid1->rowCount())
        storeReading(row, reading.value, reading.unitText);
    // When the handover returns false, the trend point is left out.
    if (!handOverReadings())
        return;
    addTrendPoint();
}

void TF250Window::continueAfterReply()
{
    // next_ is emptied as it is read, so one reply starts at most one further step.
    switch (std::exchange(next_, Next::Nothing)) {
    case Next::Nothing:
        return;
    case Next::FirstMeasurement:
        SendCommandLine(QStringLiteral("MI"));
        return;
    case Next::Measurement:
        measureNext();
        return;
    }
}

void TF250Window::measureNext()
{
    if (configuration() != Configuration::Single) {
        const int last = int(channels_.size()) - 1;
        // Entry index_ + 1 sits on row index_ + 2, but the test comes after the increment, so
        // rowLogged(index_ + 1) asks about the entry just reached.
        if (index_ <= last) {
            ++index_;
            while (index_ <= last && !rowLogged(index_ + 1))
                ++index_;
        }
        // Past the end the cycle wraps to the first channel, logged or not.
        if (index_ > last)
            index_ = 0;
        measureEntry(index_);
        return;
    }
    const bool a = rowLogged(1);
    const bool b = rowLogged(2);
    // With B not logged A is measured, even when A is not logged either, so the cycle always has a
    // request under way.
    if (!b) {
        SendCommandLine(QStringLiteral("MI"));
    } else if (!a) {
        SendCommandLine(QStringLiteral("MJ"));
    } else {
        // The input measured last gets its unit before the switch to the other.
        const bool wasA = session().lastRequestText().contains(QStringLiteral("MI"));
        // After MI this sends the unit of entry 0, waits 100 ms and requests MJ; after MJ it sends
        // the unit of entry 1 and requests MI. The two inputs alternate because each answer brings
        // the method back here.
        CommandChain chain;
        if (const QString unit = unitCommand(channels_[wasA ? 0 : 1].unitCode); !unit.isEmpty())
            chain.send(unit);
        chain.wait(unitWaitMs).request(wasA ? QStringLiteral("MJ") : QStringLiteral("MI")).run(session());
    }
}

void TF250Window::measureEntry(int index)
{
    if (index < 0 || index >= int(channels_.size()))
        return;
    // Recorded before the request goes out, so a silence can be charged to this entry's row.
    entryAsked_ = index;
    const Channel& channel = channels_[std::size_t(index)];
    QString side = inputSelection(channel.switchCommand);
    if (configuration() == Configuration::BoxOnA)
        side = QStringLiteral("MI");
    else if (configuration() == Configuration::BoxOnB)
        side = QStringLiteral("MJ");
    // The order is the unit command if there is one, 100 ms, the input request, another 100 ms and
    // then the switch of the box.
    CommandChain chain;
    if (const QString unit = unitCommand(channel.unitCode); !unit.isEmpty())
        chain.send(unit);
    // A copy, since channel refers into channels_ and BuildChannelRows may replace that list
    // before the last step runs.
    const QString switchCommand = channel.switchCommand;
    chain.wait(unitWaitMs)
        .request(side)
        .wait(inputWaitMs)
        .call([this, switchCommand] { SelectSB250Channel(switchCommand); })
        .run(session());
}

void TF250Window::restartAfterSilence()
{
    const QString last = session().lastRequestText();
    // The query is repeated because nothing else follows until it is answered; without boxes the
    // last request is repeated too.
    if (last.contains(QStringLiteral("Q_")) || configuration() == Configuration::Single)
        session().resend();
    else
        // An entry behind a box that died would be asked for good: the others go on.
        measureNext();
}

std::vector<int> TF250Window::rowsMissingAfterSilence() const
{
    const QString last = session().lastRequestText();
    if (last != QStringLiteral("MI") && last != QStringLiteral("MJ"))
        return loggedRows();
    // A box input that died silences only its own entry: the entries answered meanwhile
    // keep their readings. The first measurement after the query reads whatever channel
    // a box is switched to.
    int row = last == QStringLiteral("MI") ? 1 : 2;
    if (configuration() != Configuration::Single) {
        if (entryAsked_ < 0)
            return loggedRows();
        // Entry 8 is shown on row 9.
        row = entryAsked_ + 1;
    }
    // A row that is not logged is not marked missing, even though its entry was asked.
    if (!rowLogged(row))
        return {};
    return {row};
}

// Finds the row of the last measurement from the labels storeMeasurement filled, by the same name
// search. Only the first matching row carries the marker.
bool TF250Window::markerOnRow(int row) const
{
    const QString channel = Label196->caption();
    const QString input = Label200->caption();
    for (int r = 1; r < StringGrid1->rowCount(); ++r) {
        const QString name = StringGrid1->cells(0, r);
        if (name.contains(channel) && name.contains(input))
            return r == row;
    }
    // Reached when no name holds both parts, for example without boxes when the reply ends in a
    // channel other than 00: the input letter then decides between rows 1 and 2.
    return row == (input == QStringLiteral("A") ? 1 : 2);
}

REGISTER_WINDOW_CLASS(TF250Window)
