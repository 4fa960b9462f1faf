#include "devices/switchbox/cropico3001_window.h"

#include "app/frame_state.h"
#include "devices/switchbox/expansion_settings_page.h"
#include "devices/switchbox/vexa7_protocol.h"
#include "devices/window_class_registration.h"
#include "forms/group_box.h"
#include "forms/label.h"
#include "forms/notebook.h"
#include "forms/notebook_page.h"
#include "forms/panel.h"
#include "forms/string_grid.h"
#include "forms/timer.h"
#include "platform/waits.h"

#include <QPointer>

using namespace Vexa7Protocol;

namespace {

constexpr int selectionFlags = 10;
const QString expansionsPage = QStringLiteral("Expansions");

}

TCropico3001Window::TCropico3001Window()
    : ChannelListThermometer(QStringLiteral("TCropico3001Window"), QStringLiteral("Cropico 3001 Precision Thermometer"),
                        frameNames(QStringLiteral("Timer1")))
{
    serialSetup_ = {.line = {9600, 8, 'N', 1}, .raiseRts = true, .setQueueSizes = true};
    setFraming({.terminator = '\n', .notStored = QByteArray("\0 ", 2), .clearAbove = LineAssembler::bufferSize - 1,
                .dropsWholeLongLine = true, .trimmedAtEnd = 2});
    watchdogPolicy_ = {.ms = 5000, .action = TimeoutAction::Own, .stampedBySends = false,
                       .silenceMarksRowsMissing = true};
    portStateTexts_ = {.open = QStringLiteral(" Port OPEN"), .closed = QStringLiteral(" Port CLOSED")};
    handOverEveryReply_ = false;
    tipsMode_ = TipsMode::None;
    gridStyle_.flagsKeptAcrossStart = true;
    localModeCommand_ = (localCommand + QLatin1Char('\n')).toLatin1();
    setupPage_ = expansionsPage;
    RowLogFlags.assign(selectionFlags + 1, false);

    Timer1 = pollTimer;
    Timer1->setInterval(500);
    Timer2 = addOwnTimer(QStringLiteral("Timer2"), 1000, [this] { Timer2Timer(); });

    buildLinkServerBox();
    Panel* labels = addStatusPanel();
    Label16 = addStatusLabel(labels, QStringLiteral("Label16"), 8, 4);
    Label1 = addStatusLabel(labels, QStringLiteral("Label1"), 224, 4);
    Label3 = addStatusLabel(labels, QStringLiteral("Label3"), 116, 26);

    Expansions = std::make_unique<ExpansionSettingsPage>(Notebook1->addPage(expansionsPage));
    CheckBox2 = Expansions->a.cardFitted;
    CheckBox3 = Expansions->b.cardFitted;
    RadioButton5 = Expansions->a.input0.prt;
    RadioButton6 = Expansions->a.input0.thermocouple;
    RadioButton1 = Expansions->a.card.prt;
    RadioButton2 = Expansions->a.card.thermocouple;
    RadioButton7 = Expansions->b.input0.prt;
    RadioButton8 = Expansions->b.input0.thermocouple;
    RadioButton3 = Expansions->b.card.prt;
    RadioButton4 = Expansions->b.card.thermocouple;
    Memo2 = Expansions->Memo2;
    StringGrid1->setRowCount(2);
    StringGrid1->setColWidth(0, 50);
    FormCreate();
}

TCropico3001Window::~TCropico3001Window() = default;

// ---------------------------------------------------------------- channel list and units

void TCropico3001Window::BuildChannelList()
{
    Channels = ExpansionSettings::channels(Expansions->settings());
    ChannelNames.clear();
    for (const ExpansionSettings::Channel& channel : Channels)
        ChannelNames << channel.name;
    const int count = int(Channels.size());
    ChannelUnits.assign(std::size_t(count), probeOutput);
    ChannelUnits[0] = 0;
    RowLogFlags.assign(selectionFlags + 1, false);
    RowLogFlags[1] = true;
    RowLogFlags[std::size_t(ChannelNames.indexOf(QStringLiteral("B0"))) + 1] = true;

    // No reading of the old list may stand under a channel name of the new one.
    for (int row = 1; row < StringGrid1->rowCount(); ++row)
        for (int col = 1; col < StringGrid1->colCount(); ++col)
            StringGrid1->setCell(col, row, QString());
    showChannelRows();
    Expansions->showChannels(Channels);
    CurrentChannel = firstLogged(count, [this](int i) { return channelSelected(i); });
}

void TCropico3001Window::Button3Click()
{
    bool channelOk = false;
    bool unitOk = false;
    const int channel = ChannelLabel->caption().toInt(&channelOk);
    const int units = UnitLabel->caption().toInt(&unitOk);
    if (channelOk && unitOk && channel >= 0 && channel < int(ChannelUnits.size()) && units >= 0
        && units <= probeOutput)
        ChannelUnits[std::size_t(channel)] = units;
}

void TCropico3001Window::flagCellClicked(int row)
{
    if (!Channels.empty())
        ThermometerWindow::flagCellClicked(row);
}

void TCropico3001Window::unitsCellClicked(int row)
{
    if (!Channels.empty())
        ThermometerWindow::unitsCellClicked(row);
}

// ---------------------------------------------------------------- the cycle

void TCropico3001Window::prepareStart()
{
    Timer2->setEnabled(false);
    Timer1->setEnabled(false);
}

void TCropico3001Window::startCycle()
{
    BuildChannelList();
    remoteThenIdentify(remoteCommand, identifyCommand);
}

void TCropico3001Window::parseReply(int, const QString& reply)
{
    Timer1->setEnabled(false);
    replyEndsTick_ = true;
    Label1->setCaption(reply);
    if (LastRequest.startsWith(QLatin1String("CONF:TEMP:"))) {
        // A configuration is only acknowledged: the measurement after the settling time
        // reads the channel, so nothing here moves the cycle on.
        trafficLog().add(reply);
        return;
    }
    if (LastRequest.contains(QLatin1String("*IDN?")))
        Label16->setCaption(reply);
    if (LastRequest.startsWith(QLatin1String("FETCH")))
        measured(reply, true);
    else if (LastRequest.startsWith(measurePrefix))
        measured(reply, false);
    else
        afterReply(reply);
}

void TCropico3001Window::measured(const QString& reply, bool probeOutput)
{
    QPointer<TCropico3001Window> alive(this);
    const QString value = valueField(reply);
    CurrentChannel = channelNamedIn(ChannelNames, reply, CurrentChannel);
    Label2->setCaption(QString::number(CurrentChannel));
    Label3->setCaption(value);
    const int units = unitsOf(CurrentChannel);
    // A probe-output channel's measurement only precedes its probe-output request.
    if (probeOutput || units != Vexa7Protocol::probeOutput)
        storeReading(CurrentChannel + 1, storedValue(value), unitsText(units));
    handOverReadings();
    if (!alive)
        return;
    if (!probeOutput) {
        afterReply(reply);
        return;
    }
    feedLinkServer(QStringLiteral("Crop3000"));
    trafficLog().add(reply);
    replyEndsTick_ = false;
    channelStep();
}

void TCropico3001Window::afterReply(const QString& reply)
{
    trafficLog().add(reply);
    if (unitsOf(CurrentChannel) == Vexa7Protocol::probeOutput) {
        SendCommand(probeOutputRequest(!Channels[std::size_t(CurrentChannel)].thermocouple), true);
        return;
    }
    replyEndsTick_ = false;
    channelStep();
}

void TCropico3001Window::channelStep()
{
    QPointer<TCropico3001Window> alive(this);
    const int generation = cycleGeneration();
    const auto interrupted = [&] { return !alive || generation != cycleGeneration(); };
    CurrentChannel = nextLogged(CurrentChannel, int(ChannelNames.size()), [this](int i) { return channelSelected(i); });
    const int channel = CurrentChannel;
    SendCommand(selectInputCommand(ChannelNames[channel]), false);
    pumpMessagesFor(500);
    if (interrupted())
        return;
    // The reply reader stays on while the channel settles, so an acknowledgement of the
    // configuration is read as one and never as the measurement that follows.
    SendCommand(Channels[std::size_t(channel)].configuration + QLatin1Char('\n'), true);
    pumpMessagesFor(1000);
    if (interrupted())
        return;
    const QString units = unitsCommand(unitsOf(channel));
    if (!units.isEmpty())
        SendCommand(units, false);
    Timer2->setEnabled(true);
}

QString TCropico3001Window::measureRequest() const
{
    return measurePrefix + ChannelNames.value(CurrentChannel) + QLatin1Char('\n');
}

void TCropico3001Window::Timer2Timer()
{
    Timer2->setEnabled(false);
    if (AppClosing || Channels.empty())
        return;
    SendCommand(measureRequest(), true);
}

void TCropico3001Window::restartAfterSilence()
{
    if (AppClosing || Channels.empty())
        return;
    CurrentChannel = nextLogged(CurrentChannel, int(ChannelNames.size()), [this](int i) { return channelSelected(i); });
    SendCommand(unitsCommand(unitsOf(CurrentChannel), true), false);
    sleepMs(500);
    SendCommand(measureRequest(), true);
}

REGISTER_WINDOW_CLASS(TCropico3001Window, ExpansionSettingsPage::interfaceFileOptions({QStringLiteral("Cropico 3001")}))
