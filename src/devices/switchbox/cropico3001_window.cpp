/*
 * Runs a thermometer with two inputs and two optional expansion cards by joining its settings
 * page, grid and labels to a channel cycle. Each start builds the channel list from the page and
 * then begins the cycle, which calls back for a channel's configuration, kind and units and hands
 * over replies and measurements. Names, units and channels share one index, while grid rows and
 * log flags are one higher.
 */
#include "devices/switchbox/cropico3001_window.h"

#include "devices/common/codecs/channel_reading_text.h"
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
#include "services/frame_state.h"

using namespace ChannelReadingText;
using namespace Vexa7Protocol;

namespace {

// Two inputs and two cards of four channels make 10. Flags are indexed by grid row, so the vector
// gets one more and entry 0 belongs to no channel.
constexpr int selectionFlags = 10;
const QString expansionsPage = QStringLiteral("Expansions");

}

TCropico3001Window::TCropico3001Window()
    : TCropico3001Window(Model{.className = "TCropico3001Window",
                               .title = "Cropico 3001 Precision Thermometer",
                               .feedsLinkServer = true,
                               .aCardStandardOnlyExternal = false})
{
}

TCropico3001Window::TCropico3001Window(const Model& model)
    : ChannelListThermometer(QString::fromLatin1(model.className), QString::fromLatin1(model.title),
                        frameNames(QStringLiteral("Timer1"))),
      aCardStandardOnlyExternal_(model.aCardStandardOnlyExternal)
{
    // The explicit length 2 is needed because the literal starts with a NUL, at which a plain
    // conversion would stop. Spaces are dropped from replies, which the cycle allows for when it
    // compares an echo with its request.
    setFraming({.terminator = '\n', .notStored = QByteArray("\0 ", 2), .clearAbove = LineAssembler::bufferSize - 1,
                .dropsWholeLongLine = true, .trimmedAtEnd = 2});
    watchdogPolicy_ = ownRestartAfterSilence(5000);
    tipsMode_ = TipsMode::None;
    localModeCommand_ = (localCommand + QLatin1Char('\n')).toLatin1();
    setupPage_ = expansionsPage;
    RowLogFlags.assign(selectionFlags + 1, false);

    // Created without an action: the cycle's constructor installs its own, so the timer has to
    // exist first.
    Timer2 = addOwnTimer(QStringLiteral("Timer2"), 1000, {});
    // The base is private, so the conversion must happen here; make_unique could not do it from
    // *this.
    CropicoChannelCycle::Window& bindings = *this;
    channelCycle_ = std::make_unique<CropicoChannelCycle>(session(), trafficLog(), Timer2, bindings);

    if (model.feedsLinkServer)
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

// Defined here because the header only declares ExpansionSettingsPage, and unique_ptr needs the
// complete type to delete it.
TCropico3001Window::~TCropico3001Window() = default;

// ---------------------------------------------------------------- channel list and units

void TCropico3001Window::BuildChannelList()
{
    ExpansionSettings::Settings settings = Expansions->settings();
    settings.aCardStandardOnlyExternal = aCardStandardOnlyExternal_;
    Channels = ExpansionSettings::channels(settings);
    ChannelNames.clear();
    for (const ExpansionSettings::Channel& channel : Channels)
        ChannelNames << channel.name;
    const int count = int(Channels.size());
    ChannelUnits.assign(std::size_t(count), probeOutput);
    ChannelUnits[0] = 0;
    RowLogFlags.assign(selectionFlags + 1, false);
    RowLogFlags[1] = true;
    // With B0 sixth in the list, indexOf gives 5 and flag 6 is set, the one for its grid row.
    RowLogFlags[std::size_t(ChannelNames.indexOf(QStringLiteral("B0"))) + 1] = true;

    // No reading of the old list may stand under a channel name of the new one.
    for (int row = 1; row < StringGrid1->rowCount(); ++row)
        for (int col = 1; col < StringGrid1->colCount(); ++col)
            StringGrid1->setCell(col, row, QString());
    showChannelRows();
    Expansions->showChannels(Channels);
}

void TCropico3001Window::flagCellClicked(int row)
{
    if (!Channels.empty())
        ThermometerWindow::flagCellClicked(row);
}

void TCropico3001Window::unitsCellClicked(int row)
{
    // ChannelUnits has no entries until the first start, so there is nothing a click could change.
    if (!Channels.empty())
        ThermometerWindow::unitsCellClicked(row);
}

// ---------------------------------------------------------------- the cycle

void TCropico3001Window::startCycle()
{
    // The list comes first because begin() picks its first channel from these names and flags.
    BuildChannelList();
    channelCycle_->begin();
}

QString TCropico3001Window::channelConfiguration(int channel) const
{
    return Channels.at(std::size_t(channel)).configuration;
}

bool TCropico3001Window::channelIsThermocouple(int channel) const
{
    return Channels.at(std::size_t(channel)).thermocouple;
}

void TCropico3001Window::replyRead(const QString& reply)
{
    Label1->setCaption(reply);
}

void TCropico3001Window::instrumentIdentified(const QString& reply)
{
    Label16->setCaption(reply);
}

void TCropico3001Window::channelMeasured(const CropicoChannelCycle::Measurement& measurement)
{
    Label2->setCaption(QString::number(measurement.channel));
    Label3->setCaption(measurement.text);
    // On probe output the first measurement is only shown; the value stored is that of the
    // resistance or voltage answer that follows.
    if (measurement.isReading)
        storeReading(measurement.channel + 1, measurement.value, unitsText(measurement.units));
    // handOverReadings() stands first so that it runs for every measurement, not just probe-output
    // ones. The cycle checks its session guard after this call returns, before it goes on.
    if (handOverReadings() && measurement.probeOutput && IAmTheServer)
        feedLinkServer(QStringLiteral("Crop3000"));
}

REGISTER_WINDOW_CLASS(TCropico3001Window, ExpansionSettingsPage::interfaceFileOptions({QStringLiteral("Cropico 3001")}))
