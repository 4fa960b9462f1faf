#include "devices/switchbox/vexa7_window.h"

#include "app/frame_state.h"
#include "app/text_tables.h"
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
#include "interface/interface_window.h"
#include "platform/dialogs.h"
#include "platform/waits.h"

using namespace Vexa7Protocol;

namespace {

constexpr int logFlagCount = 36;
constexpr int setupStringCount = 32;
constexpr int expansionChannels = 4;
const QString boxesPage = QStringLiteral("Boxes");

InstrumentFrameNames vexa7Names()
{
    InstrumentFrameNames n = ThermometerWindow::frameNames();
    n.pollTimer = QStringLiteral("Timer1");
    return n;
}

Label* statusLabel(QWidget* parent, const QString& name, int left, int top)
{
    auto* label = new Label(parent, name);
    label->setCaption(QStringLiteral("Data"));
    label->setBounds(left, top, 100, 16);
    return label;
}

}

TVexa7Window::TVexa7Window()
    : ThermometerWindow(QStringLiteral("TVexa7Window"), QStringLiteral("Dravenor Vexa-7 Thermometer"), vexa7Names())
{
    serialSetup_ = {.line = {9600, 8, 'N', 1}, .raiseRts = true, .setQueueSizes = true};
    setFraming({.terminator = '\n', .notStored = QByteArray("\0 ", 2), .clearAbove = LineAssembler::bufferSize - 1,
                .dropsWholeLongLine = true, .trimmedAtEnd = 2});
    watchdogPolicy_ = {.ms = 15000, .action = TimeoutAction::Own, .stampedBySends = false};
    portStateTexts_ = {.open = QStringLiteral(" Port OPEN"), .closed = QStringLiteral(" Port CLOSED")};
    handOverEveryReply_ = false;
    gridStyle_.flagsKeptAcrossStart = true;
    localModeCommand_ = (localCommand + QLatin1Char('\n')).toLatin1();
    setupPage_ = boxesPage;
    // Logged from creation on: the first two channels.
    RowLogFlags.assign(logFlagCount + 1, false);
    RowLogFlags[1] = RowLogFlags[2] = true;

    Timer1 = pollTimer;
    Timer1->setInterval(500);
    Timer2 = new Timer(this, QStringLiteral("Timer2"));
    Timer2->setEnabled(false);
    Timer2->onTimer = [this] { Timer2Timer(); };
    ownTimers_ << Timer2;

    buildLinkServerBox();
    Button18 = new Button(bar, QStringLiteral("Button18"));
    Button18->setVisible(false);
    Button18->onClick = [this] { Button18Click(); };
    buildStatusPanel();
    buildBoxesPage();
    StringGrid1->setRowCount(2);
    StringGrid1->setColWidth(0, 50);
    FormCreate();
}

void TVexa7Window::buildStatusPanel()
{
    NotebookPage* page = Notebook1->page(int(Notebook1->pages().indexOf(frameNames().interfacePage)));
    auto* status = new Panel(page, QStringLiteral("Panel4"));
    status->setAlign(Align::Top);
    status->setHeight(48);
    Label1 = statusLabel(status, QStringLiteral("Label1"), 8, 4);
    Label16 = statusLabel(status, QStringLiteral("Label16"), 116, 4);
    Label4 = statusLabel(status, QStringLiteral("Label4"), 224, 4);
    Label5 = statusLabel(status, QStringLiteral("Label5"), 332, 4);
    Label6 = statusLabel(status, QStringLiteral("Label6"), 440, 4);
    Label7 = statusLabel(status, QStringLiteral("Label7"), 500, 4);
    Label3 = statusLabel(status, QStringLiteral("Label3"), 116, 26);
    Label25 = statusLabel(status, QStringLiteral("Label25"), 224, 26);
    Label24 = statusLabel(status, QStringLiteral("Label24"), 332, 26);
    // The current channel the datalogger reads stays in sight above the log.
    Label2->setParent(status);
    Label2->setBounds(8, 26, 100, 16);
    Label2->show();
}

void TVexa7Window::buildBoxesPage()
{
    NotebookPage* page = Notebook1->addPage(boxesPage);
    auto* sides = new PageControl(page, QStringLiteral("PageControl1"));
    sides->setAlign(Align::Client);
    struct Side {
        const char* tab;
        int caption;
        ComboBox** box;
        ComboBox** port;
        const char* boxName;
        const char* portName;
        Panel** slavePanel;
        const char* slavePanelName;
        RadioButton** slaves[3];
        const char* slaveNames[3];
        CheckBox** fitted;
        const char* fittedName;
        int fittedCaption;
        bool* slaveFitted;
    };
    const Side sideTable[] = {
        {"TabSheet1", 5, &SBoxA, &ComboBox29, "SBoxA", "ComboBox29", &Panel6, "Panel6",
         {&RadioButton9, &RadioButton4, &RadioButton10}, {"RadioButton9", "RadioButton4", "RadioButton10"},
         &CheckBox2, "CheckBox2", 15, &ASlaveFitted},
        {"TabSheet2", 6, &SBoxB, &ComboBox30, "SBoxB", "ComboBox30", &Panel10, "Panel10",
         {&RadioButton12, &RadioButton8, &RadioButton11}, {"RadioButton12", "RadioButton8", "RadioButton11"},
         &CheckBox3, "CheckBox3", 18, &BSlaveFitted},
    };
    QStringList ports;
    if (InterfaceWindow)
        ports = InterfaceWindow->ComboBox1->items();
    if (!ports.isEmpty())
        ports.removeLast();
    const QString slaveCaptions[] = {QStringLiteral("Pt100"), PropertyCaptions[11].current, noBox};
    for (const Side& s : sideTable) {
        auto* tab = new TabSheet(sides, QString::fromLatin1(s.tab));
        tab->setCaption(PropertyCaptions[s.caption].current);
        ComboBox* box = *s.box = new ComboBox(tab, QString::fromLatin1(s.boxName));
        box->setStyle(ComboStyle::DropDownList);
        box->setIgnoreTypedKeys(true);
        box->setItems({noBox});
        box->setItemIndex(0);
        box->setBounds(16, 16, 260, 21);
        ComboBox* port = *s.port = new ComboBox(tab, QString::fromLatin1(s.portName));
        port->setStyle(ComboStyle::DropDownList);
        port->setIgnoreTypedKeys(true);
        port->setItems(ports);
        port->setItemIndex(ports.isEmpty() ? -1 : 0);
        port->setBounds(290, 16, 100, 21);
        // "None" stays chosen until the user picks a slave box.
        Panel* slavePanel = *s.slavePanel = new Panel(tab, QString::fromLatin1(s.slavePanelName));
        slavePanel->setBounds(16, 48, 260, 28);
        slavePanel->setVisible(false);
        RadioButton* none = nullptr;
        for (int i = 0; i < 3; ++i) {
            RadioButton* choice = *s.slaves[i] = new RadioButton(slavePanel, QString::fromLatin1(s.slaveNames[i]));
            choice->setCaption(slaveCaptions[i]);
            choice->setBounds(8 + 84 * i, 6, 80, 17);
            none = choice;
        }
        none->setChecked(true);
        bool* slaveFitted = s.slaveFitted;
        for (int i = 0; i < 3; ++i)
            (*s.slaves[i])->onClick = [slaveFitted, none] { *slaveFitted = !none->checked(); };
        CheckBox* fitted = *s.fitted = new CheckBox(tab, QString::fromLatin1(s.fittedName));
        fitted->setCaption(PropertyCaptions[s.fittedCaption].current);
        fitted->setVisible(false);
    }
    SBoxA->onChange = [this] { SBoxAChange(SBoxA); };
    SBoxB->onChange = [this] { SBoxBChange(SBoxB); };

    CheckBox1 = new CheckBox(page, QStringLiteral("CheckBox1"));
    CheckBox1->setCaption(QStringLiteral("Only Expansion Card Fitted"));
    CheckBox1->setVisible(false);
    CheckBox4 = new CheckBox(page, QStringLiteral("CheckBox4"));
    CheckBox4->setCaption(QStringLiteral("Expansion plus Switchboxes"));
    CheckBox4->setAlign(Align::Bottom);
    auto* expansion = new Panel(page, QStringLiteral("Panel16"));
    expansion->setAlign(Align::Bottom);
    expansion->setHeight(28);
    expansion->setVisible(false);
    RadioButton1 = new RadioButton(expansion, QStringLiteral("RadioButton1"));
    RadioButton1->setCaption(QStringLiteral("TC Expansion"));
    RadioButton1->setBounds(8, 6, 100, 17);
    RadioButton2 = new RadioButton(expansion, QStringLiteral("RadioButton2"));
    RadioButton2->setCaption(QStringLiteral("PRT Expansion"));
    RadioButton2->setBounds(116, 6, 100, 17);
    RadioButton2->setChecked(true);
    CheckBox4->onClick = [this, expansion] { expansion->setVisible(CheckBox4->checked()); };
}

// ---------------------------------------------------------------- channel list and boxes

Vexa7Protocol::InputChoices TVexa7Window::inputChoices() const
{
    return {.onlyExpansionCard = CheckBox1->checked(), .boxOnA = CheckBox2->checked(), .slaveOnA = ASlaveFitted,
            .boxOnB = CheckBox3->checked(), .slaveOnB = BSlaveFitted, .expansionPlusBoxes = CheckBox4->checked()};
}

void TVexa7Window::BuildChannelList()
{
    for (int row = 1; row < StringGrid1->rowCount(); ++row)
        for (int col = 0; col < StringGrid1->colCount(); ++col)
            StringGrid1->setCell(col, row, QString());
    ASlaveFitted = BSlaveFitted = false;
    const QString a = SBoxA->text();
    const QString b = SBoxB->text();
    for (SwitchboxWindow* box : switchboxWindows())
        if (box->caption() == b || box->caption() == a)
            box->Button1Click();
    ASlaveFitted = !RadioButton10->checked();
    BSlaveFitted = !RadioButton11->checked();
    if (CheckBox1->checked())
        CheckBox2->setChecked(false);

    const ChannelList list = channelList(inputChoices());
    ChannelNames = list.names;
    AChannelCount = list.aChannelCount;
    const int count = int(ChannelNames.size());
    ChannelUnits.assign(std::size_t(count), probeOutput);
    ChannelUnits[0] = 0;
    if (CheckBox4->checked())
        std::fill(ChannelUnits.end() - expansionChannels, ChannelUnits.end(), 0);
    ResistanceProbe.resize(std::size_t(count), 0);
    if (SetupStrings.empty())
        SetupStrings.resize(setupStringCount);

    StringGrid1->setRowCount(count + 1);
    for (int i = 0; i < count; ++i) {
        StringGrid1->setCell(0, i + 1, ChannelNames[i]);
        StringGrid1->setCell(5, i + 1, channelLogged(i) ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    }
    StringGrid1->invalidate();
    // A channel index from the old list may name another channel, or none, in the new one.
    CurrentChannel = firstLogged(count, [this](int i) { return channelLogged(i); });
}

void TVexa7Window::RefreshBoxLists()
{
    for (ComboBox* list : {SBoxA, SBoxB}) {
        const QString shown = list->text();
        QStringList names{noBox};
        for (SwitchboxWindow* box : switchboxWindows())
            names << box->caption();
        list->setItems(names);
        list->setItemIndex(0);
        list->setText(shown);
    }
}

void TVexa7Window::SBoxAChange(QObject* sender)
{
    boxChoiceChanged(SBoxA, SBoxB, Panel6, RadioButton10, CheckBox2, sender);
}

void TVexa7Window::SBoxBChange(QObject* sender)
{
    boxChoiceChanged(SBoxB, SBoxA, Panel10, RadioButton11, CheckBox3, sender);
}

void TVexa7Window::boxChoiceChanged(ComboBox* box, ComboBox* other, Panel* slaves, RadioButton* noSlave,
                                    CheckBox* fitted, QObject* sender)
{
    const bool named = box->text() != noBox;
    if (sender) {
        if (named && box->text() == other->text())
            dialogs().information(MessageTexts[36].current);
        dialogs().information(MessageTexts[29].current);
        // A box chosen by hand has no slave until one is picked, so it brings no slave channels.
        noSlave->setChecked(true);
    }
    fitted->setChecked(named);
    slaves->setVisible(named);
}

void TVexa7Window::detachBox(const QString& boxName, Form* box)
{
    if (SBoxA->text() == boxName) {
        SBoxA->setText(noBox);
        SBoxAChange(box);
        Button1Click();
    }
    if (SBoxB->text() == boxName) {
        SBoxB->setText(noBox);
        SBoxBChange(box);
        Button1Click();
    }
}

// ---------------------------------------------------------------- user operations

void TVexa7Window::Button2Click()
{
    BuildChannelList();
    showDataPage();
}

void TVexa7Window::Button3Click()
{
    bool channelOk = false;
    bool unitOk = false;
    const int channel = ChannelLabel->caption().toInt(&channelOk);
    const int units = UnitLabel->caption().toInt(&unitOk);
    if (channelOk && unitOk && channel >= 0 && channel < int(ChannelUnits.size()) && units >= 0
        && units <= probeOutput)
        ChannelUnits[std::size_t(channel)] = units;
}

void TVexa7Window::Button6Click()
{
    ThermometerWindow::Button6Click();
    RefreshBoxLists();
}

// ---------------------------------------------------------------- the cycle

void TVexa7Window::SendCommand(const QString& text, bool replyExpected)
{
    if (!InstrumentWindow::SendCommand((text + QLatin1Char('\n')).toLatin1(), replyExpected) || !replyExpected)
        return;
    LastRequest = text;
    Timer1->setEnabled(true);
}

void TVexa7Window::logCommand(const QByteArray& command)
{
    QByteArray shown = command;
    while (shown.endsWith('\n') || shown.endsWith('\r'))
        shown.chop(1);
    trafficLog().add(QString::fromLatin1(shown));
}

void TVexa7Window::prepareStart()
{
    Timer2->setEnabled(false);
    // A start that cannot open the port leaves nothing awaited, so the reply reader rests.
    Timer1->setEnabled(false);
}

void TVexa7Window::startCycle()
{
    BuildChannelList();
    SendCommand(remoteCommand, false);
    sleepMs(500);
    SendCommand(identifyCommand, true);
}

void TVexa7Window::pollTick()
{
    if (AppClosing || SetupStrings.empty())
        return;
    InstrumentWindow::pollTick();
}

bool TVexa7Window::byteRead(char)
{
    const bool goOn = !replyEndsTick_;
    replyEndsTick_ = false;
    return goOn;
}

void TVexa7Window::parseReply(int, const QString& reply)
{
    Timer1->setEnabled(false);
    replyEndsTick_ = true;
    Label1->setCaption(reply);
    if (LastRequest.startsWith(measurePrefix))
        measured(reply, false);
    else if (LastRequest.startsWith(QLatin1String("FETCH")))
        measured(reply, true);
    else if (LastRequest.contains(QLatin1String("*IDN?")))
        identified(reply);
    else if (LastRequest.contains(QLatin1String("CONFA")))
        inputConfigured(reply, QLatin1Char('A'));
    else if (LastRequest.contains(QLatin1String("CONFB")))
        inputConfigured(reply, QLatin1Char('B'));
    else
        // A channel configuration is only acknowledged: the measurement that follows
        // the settling time reads the channel, so nothing here moves the cycle on.
        trafficLog().add(reply);
}

void TVexa7Window::identified(const QString& reply)
{
    Label16->setCaption(reply);
    trafficLog().add(reply);
    SendCommand(selectInputCommand(QStringLiteral("A0")), false);
    sleepMs(300);
    SendCommand(configurationQuery, true);
    LastRequest = QStringLiteral("CONFA");
}

void TVexa7Window::inputConfigured(const QString& reply, QChar input)
{
    const bool a = input == QLatin1Char('A');
    (a ? Label4 : Label5)->setCaption(reply);
    const InputConfiguration c = inputConfiguration(reply);
    if (c.resistanceProbe) {
        (a ? Label6 : Label7)->setCaption(c.kind);
        (a ? Label25 : Label24)->setCaption(c.detail);
        for (int i = 0; i < ChannelNames.size() && std::size_t(i) < ResistanceProbe.size(); ++i)
            if (ChannelNames[i].contains(input))
                ResistanceProbe[std::size_t(i)] = *c.resistanceProbe ? 1 : 0;
    }
    if (!a) {
        afterReading(reply);
        return;
    }
    trafficLog().add(reply);
    SendCommand(selectInputCommand(QStringLiteral("B0")), false);
    sleepMs(300);
    SendCommand(configurationQuery, true);
    LastRequest = QStringLiteral("CONFB");
}

int TVexa7Window::unitsOf(int channel) const
{
    return channel >= 0 && std::size_t(channel) < ChannelUnits.size() ? ChannelUnits[std::size_t(channel)] : 0;
}

void TVexa7Window::measured(const QString& reply, bool probeOutput)
{
    QPointer<TVexa7Window> alive(this);
    const QString value = valueField(reply);
    if (!CheckBox4->checked())
        CurrentChannel = channelNamedIn(ChannelNames, reply, CurrentChannel);
    Label2->setCaption(QString::number(CurrentChannel));
    Label3->setCaption(value);
    const int units = unitsOf(CurrentChannel);
    // A probe-output channel's measurement only precedes its probe-output request.
    if ((probeOutput || units != Vexa7Protocol::probeOutput) && CurrentChannel + 1 < StringGrid1->rowCount()) {
        storeReading(CurrentChannel + 1, storedValue(value), unitsText(units));
        handOverReadings();
        if (!alive)
            return;
        feedLinkServer(QStringLiteral("Vexa7"));
    }
    if (!probeOutput) {
        afterReading(reply);
        return;
    }
    trafficLog().add(reply);
    stepToNextLogged();
    sleepMs(300);
    SendCommand(unitsCommand(unitsOf(CurrentChannel)), false);
    Timer2->setEnabled(true);
}

void TVexa7Window::afterReading(const QString& reply)
{
    trafficLog().add(reply);
    if (unitsOf(CurrentChannel) != probeOutput) {
        stepToNextLogged();
        replyEndsTick_ = false;
        const QString command = unitsCommand(unitsOf(CurrentChannel));
        if (!command.isEmpty())
            SendCommand(command, false);
        Timer2->setEnabled(true);
        return;
    }
    const int count = int(ChannelNames.size());
    if (CheckBox4->checked() && CurrentChannel >= count - expansionChannels) {
        for (int i = std::max(count - expansionChannels, 0); i < count; ++i)
            ResistanceProbe[std::size_t(i)] = RadioButton2->checked() ? 1 : 0;
    }
    const bool resistance = std::size_t(CurrentChannel) < ResistanceProbe.size()
                            && ResistanceProbe[std::size_t(CurrentChannel)] == 1;
    SendCommand(probeOutputRequest(resistance), true);
}

void TVexa7Window::stepToNextLogged()
{
    CurrentChannel = nextLogged(CurrentChannel, int(ChannelNames.size()), [this](int i) { return channelLogged(i); });
}

void TVexa7Window::Timer2Timer()
{
    Timer2->setEnabled(false);
    if (AppClosing || SetupStrings.empty() || ChannelNames.isEmpty())
        return;
    requestMeasurement();
}

void TVexa7Window::requestMeasurement()
{
    const ChannelList list{ChannelNames, AChannelCount};
    SendCommand(measurePrefix + measuredInput(list, CurrentChannel, inputChoices()) + QLatin1Char('\n'), true);
}

void TVexa7Window::restartAfterSilence()
{
    CurrentChannel = CurrentChannel == 1 ? 0 : 1;
    SendCommand(unitsCommand(unitsOf(CurrentChannel), true), false);
    sleepMs(500);
    const bool inputA = ChannelNames.value(CurrentChannel).contains(QLatin1Char('A'));
    SendCommand(measurePrefix + (inputA ? QStringLiteral("A0") : QStringLiteral("B0")) + QLatin1Char('\n'), true);
}

// ---------------------------------------------------------------- balloon tips

std::vector<InstrumentWindow::TipTool> TVexa7Window::balloonTipTable() const
{
    std::vector<TipTool> tips = standardTips();
    tips.erase(std::remove_if(tips.begin(), tips.end(), [this](const TipTool& t) {
                   return t.control == StringGrid1 || t.control == nullptr;
               }),
               tips.end());
    tips.push_back({StringGrid1, QStringLiteral(
        "Displays data from the instrument.\r\n\r\nClick 'Set' in the 'Units' column to set each channel as "
        "follows:\r\n\r\nCelsius, Fahrenheit, Kelvin, Probe Units - Ohms for PRTs, mVolts for thermocouples\r\n\r\n"
        "Select channels by clicking in right-hand column AFTER adding switchboxes and clicking 'Start'.")});
    tips.push_back({Button6, QStringLiteral("Click here to connect thermocouple and PRT switchboxes to the instrument.")});
    return tips;
}

REGISTER_WINDOW_CLASS(TVexa7Window)
