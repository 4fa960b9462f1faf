#include "devices/precision/vexa2_window.h"

#include "devices/common/engine/command_chain.h"
#include "devices/common/codecs/channel_reading_text.h"
#include "devices/precision/vexa2_protocol.h"
#include "devices/switchbox/switchbox_window.h"
#include "devices/window_class_registration.h"
#include "forms/button.h"
#include "forms/combo_box.h"
#include "forms/label.h"
#include "forms/memo.h"
#include "forms/notebook.h"
#include "forms/notebook_page.h"
#include "forms/page_control.h"
#include "forms/panel.h"
#include "forms/radio_button.h"
#include "forms/string_grid.h"
#include "forms/tab_sheet.h"
#include "forms/timer.h"
#include "interface/interface_file_record.h"
#include "interface/select_units_window.h"
#include "interface/window_handlers.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "platform/records.h"
#include "services/frame_state.h"
#include "services/text_tables.h"

using namespace Vexa2Protocol;

namespace {

constexpr int logFlagCount = 32;
constexpr int cycleLogLimit = 50;
constexpr int boxRequestMs = 4000;
constexpr int afterSwitchingMs = 1600;
const QString noBox = QStringLiteral("None");
const QString boxesPage = QStringLiteral("Boxes");

} // namespace

Vexa2Window::Vexa2Window(const Vexa2Model& model)
    : ThermometerWindow(QString::fromLatin1(model.className), QString::fromLatin1(model.heading),
                        frameNames(QStringLiteral("Timer1"))),
      model_(model),
      boxes_(this, {.cautionWhenSameBox = false, .thermocoupleBoxesUsed = false, .listedBoxesShowUserPage = true})
{
    serialSetup_ = {.line = {9600, 7, 'E', 1}, .raiseRts = true, .setQueueSizes = true};
    // A line too long for the 201-byte buffer is dropped whole, its tail never read as a line.
    setFraming({.terminator = '\n', .notStored = QByteArray("\0 ", 2), .clearAbove = 200,
                .dropsWholeLongLine = true, .trimmedAtEnd = 2});
    watchdogPolicy_ = ownRestartAfterSilence(15000);
    // A reading names no channel: copies of a channel's question asked again stay owed as late
    // as the first took, and one whose answer was forgotten is asked again before the next.
    matching_.answersNameNoQuestion = true;
    session().settings().terminator = "\r\n";
    // The reply reader rests between a reading and the next command.
    cycle_.sendStartsPollTimer = true;
    startStopsTimers_ = true;
    startKeepsRows_ = true;
    handOverEveryReply_ = false;
    gridStyle_.flagsKeptAcrossStart = true;
    logStyle_.commands = TrafficLogStyle::Commands::None;
    tipsMode_ = TipsMode::AtCreationOnly;
    setupPage_ = boxesPage;
    logFirstRows(logFlagCount, 2);

    Timer1 = pollTimer;
    Timer1->setInterval(1000);
    Timer2 = addOwnTimer(QStringLiteral("Timer2"), 500, [this] { Timer2Timer(); });
    Timer3 = addOwnTimer(QStringLiteral("Timer3"), 500, [this] { Timer3Timer(); });
    Label1 = new Label(bar, QStringLiteral("Label1"));
    Label1->setCaption(QStringLiteral("9600baud, 7bits, EVEN parity, 1 stop bit"));
    Label1->setBounds(440, 12, 220, 16);
    Label11->setCaption(QStringLiteral("Port Closed"));
    Label2->setCaption(QStringLiteral("Channel"));
    buildReadingPanel();
    buildBoxesPage();
    StringGrid1->setRowCount(2);
    StringGrid1->setColWidth(0, 50);
}

void Vexa2Window::buildReadingPanel()
{
    NotebookPage* page = Notebook1->page(frameNames().interfacePage);
    auto* readings = new Panel(page, QStringLiteral("Panel4"));
    readings->setAlign(Align::Top);
    // Value and unit of each quantity side by side, two quantities to a row.
    const int quantities = int(ReadingLabels.size()) / 2;
    const int rows = (quantities + 1) / 2;
    readings->setHeight(4 + 22 * (rows + 1) + 4);
    for (int i = 0; i < int(ReadingLabels.size()); ++i) {
        auto* label = ReadingLabels[std::size_t(i)] = new Label(readings, QStringLiteral("Label%1").arg(i + 3));
        label->setCaption(QStringLiteral("Message"));
        const int quantity = i / 2;
        label->setBounds(8 + 190 * (quantity % 2) + 92 * (i % 2), 4 + 22 * (quantity / 2), i % 2 ? 60 : 88, 16);
    }
    Label2->setParent(readings);
    Label2->setBounds(8, 4 + 22 * rows, 100, 16);
    Label2->show();
    Memo2 = new Memo(page, QStringLiteral("Memo2"));
    Memo2->setAlign(Align::Right);
    Memo2->setWidth(200);
}

namespace {

using Side = SwitchboxAttachment::Side;

// Input A takes no box, but its side is declared (and its tab hidden) as the sides go A, B.
SwitchboxAttachment::AttachmentSideNames sideNames(Side side)
{
    using Kind = SwitchboxAttachment::SlaveKind;
    const bool a = side == Side::A;
    SwitchboxAttachment::AttachmentSideNames n;
    n.letter = a ? QLatin1Char('A') : QLatin1Char('B');
    n.addGroup = a ? QStringLiteral("GroupBox1") : QStringLiteral("GroupBox2");
    n.listGroup = a ? QStringLiteral("GroupBox3") : QStringLiteral("GroupBox4");
    n.listGroupCaption = 36;
    n.boxList = a ? QStringLiteral("SBoxA") : QStringLiteral("SBoxB");
    n.portList = a ? QStringLiteral("ComboBox29") : QStringLiteral("ComboBox30");
    n.addButton = a ? QStringLiteral("Button8") : QStringLiteral("Button9");
    n.prtKind = {a ? QStringLiteral("RadioButton13") : QStringLiteral("RadioButton15"), QStringLiteral("PRT")};
    n.slavePanel = a ? QStringLiteral("Panel6") : QStringLiteral("Panel10");
    n.slaves = {{a ? QStringLiteral("RadioButton9") : QStringLiteral("RadioButton12"), QStringLiteral("Pt100"), Kind::Prt},
                {a ? QStringLiteral("RadioButton10") : QStringLiteral("RadioButton11"), noBox, Kind::None}};
    n.fittedBox = a ? QStringLiteral("CheckBox2") : QStringLiteral("CheckBox3");
    n.fittedCaption = PropertyCaptions[a ? 15 : 18].current;
    return n;
}

} // namespace

void Vexa2Window::buildBoxesPage()
{
    NotebookPage* page = Notebook1->addPage(boxesPage);
    PageControl1 = new PageControl(page, QStringLiteral("PageControl1"));
    PageControl1->setAlign(Align::Client);
    TabSheet1 = new TabSheet(PageControl1, QStringLiteral("TabSheet1"));
    TabSheet1->setCaption(PropertyCaptions[5].current);
    boxes_.addSide(TabSheet1, sideNames(Side::A));
    TabSheet1->setTabVisible(false);
    TabSheet2 = new TabSheet(PageControl1, QStringLiteral("TabSheet2"));
    TabSheet2->setCaption(PropertyCaptions[6].current);
    boxes_.addSide(TabSheet2, sideNames(Side::B))
        .bind({.boxList = &SBoxB, .portList = &ComboBox30, .addButton = &Button9, .prtKind = &RadioButton15,
               .slaves = {&RadioButton12, &RadioButton11}});
    Button9->onClick = [this] { Button9Click(); };
    boxes_.setChangeHandler(Side::B, [this](QObject* sender) { SBoxBChange(sender); });
    PageControl1->setActivePage(TabSheet2);
}

// ---------------------------------------------------------------- channel list

void Vexa2Window::BuildChannelList()
{
    // The heading row stays: the datalogger and the user read the columns by it.
    if (!boxes_.startChannelListRebuild(StringGrid1, SwitchboxAttachment::HeadingRow::Kept))
        return;
    const SwitchboxAttachment::AppliedSide& b = boxes_.applied(Side::B);
    const int bChannels = !b.named() ? 1 : b.slaveFitted() ? 16 : 8;
    lastSelection_ = {};
    ChannelNames = {QStringLiteral("A1")};
    for (int k = 1; k <= bChannels; ++k)
        ChannelNames << QStringLiteral("B%1").arg(k);
    const int count = int(ChannelNames.size());
    OutputChoice.assign(std::size_t(count), 1);
    OutputChoice[0] = 0;
    showChannelRows(ChannelNames);
    // An index from a longer list may lie beyond this one.
    CurrentChannel = ChannelReadingText::firstLogged(count, [this](int i) { return channelLogged(i); });
    channelListRebuilt();
}

void Vexa2Window::restartChannelCycle()
{
    Label2->setCaption(QString::number(CurrentChannel));
    scheduleNextRequest();
}

// ---------------------------------------------------------------- user operations

void Vexa2Window::Button2Click()
{
    BuildChannelList();
    showDataPage();
}

void Vexa2Window::Button3Click()
{
    const auto choice = unitsDialogChoice();
    if (!choice)
        return;
    const auto [channel, output] = *choice;
    if (channel >= 0 && channel < int(OutputChoice.size()) && (output == 0 || output == 1))
        OutputChoice[std::size_t(channel)] = output;
}

void Vexa2Window::unitsCellClicked(int row)
{
    ChannelLabel->setCaption(QString::number(row - 1));
    const bool resistance = StringGrid1->cells(2, row).contains(QLatin1String("Ohm"));
    SelectUnitsWindow->openFor(this, StringGrid1->cells(0, row), resistance ? 1 : 0,
                               {QStringLiteral("Temperature"), QStringLiteral("Probe Output")});
}

void Vexa2Window::detachBox(const QString& boxName, Form*)
{
    // Quietly: the list keeps its B channels, which read as missing until the next Start.
    boxes_.detach(boxName, nullptr);
}

void Vexa2Window::Button6Click()
{
    ThermometerWindow::Button6Click();
    RefreshBoxLists();
}

void Vexa2Window::Button9Click()
{
    boxes_.add(Side::B);
    if (auto* config = component<TabSheet>(QStringLiteral("TabSheet3")))
        config->setTabVisible(true);
}

void Vexa2Window::Button10Click()
{
    for (SwitchboxWindow* box : switchboxWindows()) {
        if (box->masterSensor() != SwitchboxWindow::Sensor::Prt)
            continue;
        box->Notebook1->setActivePage(QStringLiteral("User"));
        box->Button5->setVisible(false);
    }
}

// ---------------------------------------------------------------- the cycle

void Vexa2Window::cycleLog(const QString& line)
{
    if (Memo2->lines().count() > cycleLogLimit)
        Memo2->lines().clear();
    Memo2->lines().add(line);
}

void Vexa2Window::startCycle()
{
    Timer1->setInterval(model_.readerMs);
    BuildChannelList();
    if (model_.sensorTable) {
        // The sensor table is every line the instrument says to it, until the next request.
        session().ask({.bytes = toWindows1252(configRequest) + session().settings().terminator, .severalLines = true});
        return;
    }
    // The restarted box is told its first channel in this very moment, and the instrument
    // may measure before the box has moved: a box channel is asked only after its box step
    // and the box's settling, as in every later cycle.
    if (readsThroughBox()) {
        scheduleNextRequest();
        return;
    }
    requestData(false);
}

QString Vexa2Window::replyText(const QByteArray& bytes) const
{
    return InstrumentWindow::replyText(bytes).replace(QLatin1Char('.'), localeFormats().decimalSeparator);
}

void Vexa2Window::parseReply(int, const QString& line)
{
    answerLine(line);
}

void Vexa2Window::answerLine(const QString& line)
{
    if (model_.sensorTable && session().lastRequestText() == configRequest)
        sensorTableLine(line);
    const std::optional<QuantityLine> quantity = quantityLine(line, localeFormats().decimalSeparator);
    if (quantity) {
        ReadingLabels[std::size_t(2 * quantity->quantity)]->setCaption(quantity->value);
        ReadingLabels[std::size_t(2 * quantity->quantity + 1)]->setCaption(quantity->unit);
    }
    trafficLog().add(line);
    if (quantity && quantity->quantity == T2)
        completeReading();
}

bool Vexa2Window::replyFitsStep(int, const QString& line) const
{
    // The sensor table is every line the instrument says to "GET CONFIG".
    if (model_.sensorTable && session().lastRequestText() == configRequest)
        return true;
    return quantityLine(line, localeFormats().decimalSeparator).has_value();
}

void Vexa2Window::replyRefused(const QString& line)
{
    trafficLog().add(line);
}

std::optional<bool> Vexa2Window::acknowledgementForm(const QString& line) const
{
    if (quantityLine(line, localeFormats().decimalSeparator))
        return false;
    return std::nullopt;
}

void Vexa2Window::lateReplyDropped(const QByteArray& bytes)
{
    trafficLog().add(replyText(bytes));
}

void Vexa2Window::completeReading()
{
    const int c = CurrentChannel;
    if (c >= 0 && c < ChannelNames.size() && c + 1 < StringGrid1->rowCount()) {
        const bool inputA = ChannelNames[c].contains(QLatin1Char('A'));
        const bool resistance = OutputChoice[std::size_t(c)] == 1;
        const Quantity shown = inputA ? (resistance ? R1 : T1) : (resistance ? R2 : T2);
        const QString unit = ReadingLabels[std::size_t(2 * shown + 1)]->caption();
        if (const QString why = notMeasuredReason(); !why.isEmpty()) {
            // Input B reads some other probe: that is no reading of this channel.
            cycleLog(why);
            storeReading(c + 1, QStringLiteral("-1000"), unit);
        } else {
            storeReading(c + 1, ReadingLabels[std::size_t(2 * shown)]->caption(), unit);
        }
    }
    if (!handOverReadings())
        return;
    if (model_.sensorTable)
        feedLinkServer(QStringLiteral("Vexa22"));
    CurrentChannel = ChannelReadingText::nextLogged(CurrentChannel, int(ChannelNames.size()),
                                                    [this](int i) { return channelLogged(i); });
    Label2->setCaption(QString::number(CurrentChannel));
    scheduleNextRequest();
}

void Vexa2Window::scheduleNextRequest()
{
    Timer1->setEnabled(false);
    if (StringGrid1->rowCount() < 4) {
        Timer3->setEnabled(true);
        return;
    }
    // From the first box on, the box gets time to settle before every request.
    Timer3->setInterval(boxRequestMs);
    Timer2->setEnabled(true);
}

QString Vexa2Window::notMeasuredReason() const
{
    if (!readsThroughBox())
        return {};
    if (!lastSelection_.measurable())
        return lastSelection_.unmeasuredLine(currentChannelName());
    if (!boxes_.stillOn(Side::B, CurrentChannel))
        return currentChannelName() + QStringLiteral(" not measured: the switchbox is not on this channel");
    return {};
}

bool Vexa2Window::stepBox(QString& note)
{
    note.clear();
    if (!readsThroughBox())
        return true;
    const PollSession::Guard guard = session().guard();
    const SwitchboxAttachment::Selection selection = boxes_.select(Side::B, CurrentChannel);
    if (!guard.sessionExists())
        return false;
    lastSelection_ = selection;
    // Started again or the list rebuilt meanwhile: this step is over.
    if (!guard.valid())
        return false;
    if (selection.status == SwitchboxAttachment::Selection::Status::Switched)
        note = QStringLiteral("B") + QString::number(CurrentChannel);
    if (selection.measurable())
        return true;
    // Box channel k is channel Bk, at index k. The reading the box's last channel gave
    // may have come through a box that was already dead (a row not logged was not read);
    // the current channel is still asked, but what it reads is no reading of its own.
    const int lost = selection.lostPosition;
    if (lost > 0 && lost != CurrentChannel && lost < ChannelNames.size() && channelLogged(lost))
        showMissing(lost + 1);
    showMissing(CurrentChannel + 1);
    return handOverReadings() && guard.valid();
}

void Vexa2Window::Timer2Timer()
{
    Timer2->setEnabled(false);
    // The Vexa-22 drops the sensor of the last channel while the box switches.
    CommandChain deselect;
    if (model_.sensorTable) {
        const QString command = sensorCommand(0);
        // What the instrument says to it is dropped by the request that follows.
        deselect.call([this, command] { cycleLog(command); }).send(command).pump(500);
    }
    deselect.call([this] { switchBoxes(); }).run(session());
}

void Vexa2Window::switchBoxes()
{
    QString note;
    if (!stepBox(note))
        return;
    CommandChain select;
    // Each box switched gets time to settle before the sensor is chosen.
    for (int i = 0; model_.sensorTable && !note.isEmpty() && i < lastSelection_.boxes.size(); ++i)
        select.pump(afterSwitchingMs);
    select.call([this, note] { cycleLog(QStringLiteral("Select: ") + note); });
    if (const int sensor = assignedSensor(CurrentChannel); sensor > 0) {
        const QString command = sensorCommand(sensor);
        select.call([this, command] { cycleLog(command); }).send(command);
    }
    select.call([this] { Timer3->setEnabled(true); }).run(session());
}

void Vexa2Window::Timer3Timer()
{
    Timer2->setInterval(500);
    Timer3->setEnabled(false);
    requestData(true);
}

void Vexa2Window::requestData(bool logged)
{
    // Each answer names both inputs, so without a box list any answer is each row's own.
    // Behind a box list the box switches where the conversation cannot see: no other
    // request takes this one's answer for its own (only this request asked again does).
    // The answer is four lines, one per quantity; the "T2=" line ends it.
    const QChar separator = localeFormats().decimalSeparator;
    session().ask({.bytes = toWindows1252(dataRequest) + session().settings().terminator,
                   .adoptable = ChannelNames.size() <= 2,
                   .severalLines = true,
                   .lastLine = [separator](const QString& line) {
                       const std::optional<QuantityLine> quantity = quantityLine(line, separator);
                       return quantity && quantity->quantity == T2;
                   }});
    if (logged)
        cycleLog(QStringLiteral("GET DATA: ") + currentChannelName());
}

void Vexa2Window::restartAfterSilence()
{
    Timer2->setEnabled(false);
    Timer3->setEnabled(false);
    cycleLog(QStringLiteral("Restarted: ") + timeText(Clock::now()));
    trafficLog().clear();
    // The answer given up on may still come, and is read as this channel's: nothing is
    // switched meanwhile. The very request is asked again, so whichever of its answers
    // comes first is this channel's, and the second one is owed, never taken by the next
    // box channel's request. Nothing is purged here: what has come of that answer stays.
    session().resend();
    cycleLog(QStringLiteral("GET DATA: ") + currentChannelName());
}

// ---------------------------------------------------------------- balloon tips

std::vector<InstrumentWindow::TipTool> Vexa2Window::balloonTipTable() const
{
    std::vector<TipTool> tips = switchboxMasterTips();
    const QString connecting = QStringLiteral(
        "Connecting switchboxes\r\n\r\nStep 1  Select channel A or B\r\nStep 2  Select PRT or thermocouple\r\n"
        "Step 3  Select Serial Port and click 'Add'\r\nStep 4  Select switchbox from list");
    for (const char* name : {"GroupBox1", "GroupBox2", "Button8", "Button9", "RadioButton13", "RadioButton15"})
        if (auto* control = component<QWidget>(QString::fromLatin1(name)))
            tips.push_back({control, connecting});
    return tips;
}

// ---------------------------------------------------------------- the Vexa-2

namespace {
const Vexa2Model vexa2Model{"TVexa2Window", "Dravenor Vexa-2 Thermometer", 1000, false};
}

TVexa2Window::TVexa2Window() : Vexa2Window(vexa2Model)
{
    FormCreate();
}

// The box choice, and for the Vexa-22 the sensor numbers of its channels.
InterfaceFileOptions vexa2FileOptions(const QString& deviceName, int reattachOrder)
{
    InterfaceFileOptions options;
    options.deviceNames = {deviceName};
    options.capture = asWindow<Vexa2Window>([](Vexa2Window& window, InterfaceFileRecord& record) {
        record.texts[0] = window.ComboBox30->text();
        record.texts[1] = window.SBoxB->text();
        record.flags[0] = window.RadioButton11->checked();
        if (auto* sensors = window.component<StringGrid>(QStringLiteral("StringGrid3")))
            for (int row = 1; row <= 16; ++row)
                record.values[std::size_t(row)] = sensors->cells(2, row).toInt();
    });
    options.restore = asWindow<Vexa2Window>([](Vexa2Window& window, const InterfaceFileRecord& record) {
        window.ComboBox30->setText(record.texts[0]);
        window.attachment().setBoxName(SwitchboxAttachment::Side::B, record.texts[1]);
        window.RadioButton11->setChecked(record.flags[0]);
        window.RadioButton12->setChecked(!record.flags[0]);
        if (auto* sensors = window.component<StringGrid>(QStringLiteral("StringGrid3"))) {
            for (int row = 1; row <= 16; ++row) {
                const qint32 sensor = record.values[std::size_t(row)];
                sensors->setCell(2, row, sensor > 0 ? QString::number(sensor) : QString());
            }
            if (auto* config = window.component<TabSheet>(QStringLiteral("TabSheet3")))
                config->setTabVisible(true);
        }
    });
    options.reattachOrder = reattachOrder;
    options.reattach = asWindow<Vexa2Window>([](Vexa2Window& window) { window.Button10Click(); });
    return options;
}

REGISTER_WINDOW_CLASS(TVexa2Window, vexa2FileOptions(QStringLiteral("Dravenor Vexa-2"), 3))
