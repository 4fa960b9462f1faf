/*
 * Runs the thermometer as a loop driven by its answers: startCycle asks for the identity, then
 * each reply reaching parseReply is filed if a channel was being read, and the next logged channel
 * is set up and asked. channelIndex_ links the steps by telling which row the awaited reading
 * belongs to, -1 meaning none. Sensor types take effect only when the channel list is built from
 * them, while the cold junction tick is looked at before each reading.
 */
#include "devices/readouts/prema3040_window.h"

#include "devices/common/engine/command_chain.h"
#include "devices/common/codecs/reply_values.h"
#include "devices/switchbox/vexa7_protocol.h"
#include "devices/common/codecs/channel_reading_text.h"
#include "devices/window_class_registration.h"
#include "forms/button.h"
#include "forms/check_box.h"
#include "forms/combo_box.h"
#include "forms/group_box.h"
#include "forms/label.h"
#include "forms/memo.h"
#include "forms/notebook.h"
#include "forms/notebook_page.h"
#include "forms/panel.h"
#include "forms/radio_button.h"
#include "forms/string_grid.h"
#include "forms/timer.h"

#include <algorithm>

using namespace Prema3040Protocol;

namespace {

const QString expansionsPage = QStringLiteral("Expansions");
constexpr int commandGapMs = 20;
// Two fronts and 32 rear thermocouples, the longest list.
constexpr int selectionFlags = 34;

}

TPrema3040Window::TPrema3040Window()
    : ChannelListThermometer(QStringLiteral("TPrema3040Window"), QStringLiteral("Prema 3040 Precision Thermometer"))
{
    talkInLines("\n", 2, 5000);
    tipsMode_ = TipsMode::None;
    Timer1->setInterval(100);
    setupPage_ = expansionsPage;
    Button6->setCaption(QStringLiteral("Settings"));
    logStyle_.replies = TrafficLogStyle::Replies::Plain;

    Panel* labels = addStatusPanel();
    Label16 = addStatusLabel(labels, QStringLiteral("Label16"), 8, 4);
    Label1 = addStatusLabel(labels, QStringLiteral("Label1"), 224, 4);
    Label3 = addStatusLabel(labels, QStringLiteral("Label3"), 116, 26);
    buildExpansionsPage();
    FormCreate();
}

void TPrema3040Window::buildExpansionsPage()
{
    NotebookPage* page = Notebook1->addPage(expansionsPage);
    Label4 = new Label(page, QStringLiteral("Label4"), {8, 4, 390, 32},
                       QStringLiteral("Channels A and B can be set to either RTD or Thermocouple. The rear inputs "
                                      "must ALL be of the same type."));
    Label4->setWordWrap(true);
    Label5 = new Label(page, QStringLiteral("Label5"), {8, 40, 390, 16},
                       QStringLiteral("Set the Interface to be RS-232 with RTS/CTS handshake"));
    const auto group = [page](const QString& name, const QString& caption, int top) {
        auto* box = new GroupBox(page, name);
        box->setTitle(caption);
        box->setGeometry(8, top, 390, 84);
        return box;
    };
    const auto choice = [](QWidget* parent, const QString& name, const QString& caption, int left) {
        auto* button = new RadioButton(parent, name);
        button->setCaption(caption);
        button->setGeometry(left, 50, 60, 20);
        button->setEnabled(false);
        return button;
    };
    GroupBox1 = group(QStringLiteral("GroupBox1"), QStringLiteral("Front Channels"), 60);
    ComboBox1 = addChoiceList(GroupBox1, QStringLiteral("ComboBox1"), sensorTypes(), defaultFrontType);
    ComboBox1->setGeometry(8, 20, 180, 22);
    RadioButton3 = choice(GroupBox1, QStringLiteral("RadioButton3"), QStringLiteral("TC"), 8);
    RadioButton4 = choice(GroupBox1, QStringLiteral("RadioButton4"), QStringLiteral("RTD"), 72);
    CheckBox1 = new CheckBox(GroupBox1, QStringLiteral("CheckBox1"));
    CheckBox1->setCaption(QStringLiteral("CJC on B"));
    CheckBox1->setGeometry(200, 20, 100, 20);
    GroupBox2 = group(QStringLiteral("GroupBox2"), QStringLiteral("Rear Channels"), 150);
    ComboBox2 = addChoiceList(GroupBox2, QStringLiteral("ComboBox2"), sensorTypes(), defaultRearType);
    ComboBox2->setGeometry(8, 20, 180, 22);
    RadioButton1 = choice(GroupBox2, QStringLiteral("RadioButton1"), QStringLiteral("TC"), 8);
    RadioButton2 = choice(GroupBox2, QStringLiteral("RadioButton2"), QStringLiteral("RTDs"), 72);
    Label6 = new Label(page, QStringLiteral("Label6"), {8, 240, 120, 16}, QStringLiteral("Channel Strings"));
    Memo2 = new Memo(page, QStringLiteral("Memo2"));
    Memo2->setReadOnly(true);
    Memo2->setGeometry(8, 258, 180, 120);
    Button7 = new Button(page, QStringLiteral("Button7"), QStringLiteral("Apply"), {200, 258, barButtonWidth, 25},
                         [this] { Button7Click(); });
    ComboBox1->onChange = [this] { ComboBox1Change(); };
    ComboBox2->onChange = [this] { ComboBox2Change(); };
    // The default choices were made before the handlers were attached, so the buttons are brought
    // in line here: Pt100 in front and type K at the rear tick "RTD" and "TC" and enable "CJC on
    // B".
    sensorTypesChanged();
}

void TPrema3040Window::sensorTypesChanged()
{
    const bool frontTc = isThermocouple(ComboBox1->itemIndex());
    const bool rearTc = isThermocouple(ComboBox2->itemIndex());
    (frontTc ? RadioButton3 : RadioButton4)->setChecked(true);
    (rearTc ? RadioButton1 : RadioButton2)->setChecked(true);
    CheckBox1->setEnabled(rearTc && !frontTc);
}

// ---------------------------------------------------------------- the channel list

void TPrema3040Window::BuildPremaChannelList()
{
    // The qualifier is needed: inside this method the bare name means the method itself, not the
    // builder in the namespace.
    Channels = Prema3040Protocol::BuildPremaChannelList(ComboBox1->itemIndex(), ComboBox2->itemIndex());
    ChannelNames.clear();
    ChannelUnits.clear();
    // Flags are indexed by grid row, so entry 0 stays unused: 34 channels need 35 entries, and a
    // list with 16 rear channels (18 in all) still gets 35, leaving every row up to 34 a valid
    // index.
    RowLogFlags.assign(std::max<std::size_t>(Channels.size(), selectionFlags) + 1, false);
    for (std::size_t i = 0; i < Channels.size(); ++i) {
        ChannelNames << Channels[i].name;
        ChannelUnits.push_back(Channels[i].units);
        RowLogFlags[i + 1] = Channels[i].logged;
    }
    // No reading of the old list may stand under a channel string of the new one.
    for (int row = 1; row < StringGrid1->rowCount(); ++row)
        for (int col = 1; col < StringGrid1->colCount(); ++col)
            StringGrid1->setCell(col, row, QString());
    showChannelRows();
    Memo2->lines().setStrings(ChannelNames);
    setTrendRows(int(Channels.size()));
    channelListRebuilt();
}

void TPrema3040Window::flagCellClicked(int row)
{
    if (channelListBuilt())
        ChannelListThermometer::flagCellClicked(row);
}

void TPrema3040Window::unitsCellClicked(int row)
{
    if (channelListBuilt())
        ChannelListThermometer::unitsCellClicked(row);
}

bool TPrema3040Window::markerOnRow(int row) const
{
    return channelListBuilt() && ChannelListThermometer::markerOnRow(row);
}

// ---------------------------------------------------------------- the cycle

void TPrema3040Window::startCycle()
{
    // With -1 the identity reply is not filed as a reading, and nextLoggedChannel starts its
    // search at row 1.
    channelIndex_ = -1;
    SendCommand(QStringLiteral("*IDN?"), true);
}

// The set-up commands are not sent again and channelIndex_ stays as it is. If "*IDN?" went
// unanswered, "RD?" goes out with the index still -1: its answer is not filed but brings the cycle
// to its first logged channel.
void TPrema3040Window::restartAfterSilence()
{
    // The session has logged the restart and shown the logged rows missing. The reading
    // asked again is the one given up on: whichever of its answers comes first is taken.
    if (session().lastRequestText().startsWith(QLatin1String("RD?")))
        session().resend();
    else
        SendCommand(QStringLiteral("RD?"), true);
}

QString TPrema3040Window::replyText(const QByteArray& bytes) const
{
    return withLocaleDecimal(ChannelListThermometer::replyText(bytes));
}

// Searches the rows after the current one, then wraps to the top and can come back to the current
// one. With rows 1 and 5 logged, index 0 leads to 4, and 4 back to 0. With none logged it returns
// 0, so the first channel is read all the same.
int TPrema3040Window::nextLoggedChannel() const
{
    const int count = int(Channels.size());
    for (int i = channelIndex_ + 1; i < count; ++i)
        if (rowLogged(i + 1))
            return i;
    for (int i = 0; i < count; ++i)
        if (rowLogged(i + 1))
            return i;
    return 0;
}

bool TPrema3040Window::replyFitsStep(int, const QString& reply) const
{
    // A reading is its value and "M", or an error: an "OK" answers a set-up command. One
    // that names a channel of the list is the reading of that channel, or of none asked now.
    // The name is the channel string, either from that "M" on ("MARC": the unit after it)
    // or after it ("M MAR").
    if (!session().lastRequestText().startsWith(QLatin1String("RD?")) || reply.contains(QLatin1String("ERROR")))
        return true;
    const qsizetype m = reply.indexOf(QLatin1Char('M'));
    if (m < 0)
        return false;
    // No channel is being read yet, so a name cannot be compared. The reply is let through to move
    // the cycle on, and parseReply does not file it.
    if (channelIndex_ < 0 || channelIndex_ >= int(Channels.size()))
        return true;
    const QString fromM = reply.mid(m).trimmed();
    const QString afterM = reply.mid(m + 1).trimmed();
    const auto isNamed = [&](const Channel& channel) {
        return !channel.name.isEmpty() && (fromM.startsWith(channel.name) || afterM.startsWith(channel.name));
    };
    // While MAR is read and M01T is in the list, "23.4M01T" is refused, "23.4MARC" is accepted,
    // and so is "23.4M", which names no channel.
    return std::none_of(Channels.begin(), Channels.end(), isNamed) || isNamed(Channels[std::size_t(channelIndex_)]);
}

std::optional<bool> TPrema3040Window::acknowledgementForm(const QString& reply) const
{
    // Whatever the set-up commands are acknowledged with, it is no reading: taken for one
    // owed, a reading would be dropped, and after a silence that swallowed the
    // acknowledgements every reading until they were counted off.
    if (isReading(reply))
        return false;
    return std::nullopt;
}

void TPrema3040Window::parseReply(int, const QString& reply)
{
    Label16->setCaption(reply);
    trafficLog().add(QStringLiteral("Received: ") + reply);
    if (reply.contains(QLatin1String("PREMA")))
        Label1->setCaption(reply);
    // The last request tells a reading from the reply to "*IDN?", and the index must name a row to
    // file it under.
    if (session().lastRequestText().startsWith(QLatin1String("RD?")) && channelIndex_ >= 0) {
        // The guard is taken before the reading is filed and handed over. If it is no longer valid
        // afterwards, the step stops without choosing a channel or sending anything.
        const PollSession::Guard guard = session().guard();
        fileReading(reply);
        if (!guard.valid())
            return;
    }
    // Must follow the filing, which still needs the index of the channel just read.
    channelIndex_ = nextLoggedChannel();
    replyEndsTick_ = true;
    configureAndRead();
}

void TPrema3040Window::fileReading(const QString& reply)
{
    const int row = channelIndex_ + 1;
    // An "ERROR" reply passes replyFitsStep and becomes "-1000" here, so the cycle moves on
    // instead of waiting for the silence timeout.
    const QString value = readingValue(reply);
    Label3->setCaption(value);
    // Looks up the unit noted by configureAndRead for this channel, since the current one may have
    // changed while the answer was on its way.
    storeReading(row, value, ChannelReadingText::unitsText(unitsAsked_.of(channelIndex_, unitsOf(channelIndex_))));
    handOverReadings();
}

void TPrema3040Window::configureAndRead()
{
    Channel channel = Channels.at(std::size_t(channelIndex_));
    channel.units = unitsOf(channelIndex_);
    unitsAsked_.ask(channelIndex_, channel.units);
    CommandChain chain;
    // A tick left on the disabled box does not count. A resistance thermometer on probe output
    // takes four commands, so "RD?" follows after 80 ms; a thermocouple in Celsius takes five, 100
    // ms, or six with CJA1.
    for (const QString& command : configuration(channel, CheckBox1->checked() && CheckBox1->isEnabled()))
        chain.send(command).wait(commandGapMs);
    chain.request(QStringLiteral("RD?")).run(session());
}

REGISTER_WINDOW_CLASS(TPrema3040Window)
