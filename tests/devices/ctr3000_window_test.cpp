/*
 * Checks the readout's protocol functions on plain strings, then its window against a simulated
 * instrument. In the window tests a stepper runs the window's two timers, their handlers write
 * commands, and the simulator records them and answers. The tests then compare that record with
 * the texts in the grid, the trend and the datalogger. Time limits are in milliseconds of stepped
 * time, and a run starts with Button1Click, after which the stepper carries the cycle on from
 * channel to channel.
 */
#include "devices/readouts/ctr3000_protocol.h"
#include "devices/readouts/ctr3000_window.h"
#include "forms/forms.h"
#include "logger/datalogger_window.h"
#include "sim/rform_simulators.h"
#include "support/placed_instrument.h"
#include "support/scripted_dialogs.h"
#include "locale_guard.h"
#include "timer_stepper.h"

#include <gtest/gtest.h>

namespace {

using namespace Ctr3000Protocol;

TEST(Ctr3000ProtocolTest, ChannelsUnitsAndTheirCommands)
{
    const std::pair<int, const char*> selections[] = {
        {1, "CONF:CHAN 1"}, {4, "CONF:CHAN 4"}, {5, "CONF:CHAN 80"}, {24, "CONF:CHAN 99"}};
    // The cases sit at the ends of both ranges: 1 and 4 go out as they are, while 5 and 24 go out
    // 75 higher, as 80 and 99.
    for (const auto& [channel, command] : selections)
        EXPECT_EQ(selectCommand(channel), QString::fromLatin1(command)) << channel;
    EXPECT_EQ(unitCommand(Celsius), QStringLiteral("CONF:CHAN:UNIT 1"));
    EXPECT_EQ(unitCommand(Fahrenheit), QStringLiteral("CONF:CHAN:UNIT 2"));
    EXPECT_EQ(unitCommand(Kelvin), QStringLiteral("CONF:CHAN:UNIT 3"));
    // Probe output has no unit command, so the result has to test false instead of holding a text
    // that could be sent.
    EXPECT_FALSE(unitCommand(ProbeOutput));
    EXPECT_EQ(channelName(4), QStringLiteral("Chan 4"));
    // The name counts the multiplexer's inputs from 1, unlike the command: channel 24 is input 24
    // - 4 = 20 here, but 99 in selectCommand.
    EXPECT_EQ(channelName(24), QStringLiteral("Chan 1.20"));
    // The units dialog opens on what a cell shows; a later letter overrides.
    EXPECT_EQ(unitsShown(QStringLiteral("\u00B0C")), Celsius);
    EXPECT_EQ(unitsShown(QStringLiteral("K")), Kelvin);
    EXPECT_EQ(unitsShown(QStringLiteral("mV")), ProbeOutput);
    EXPECT_EQ(unitsShown(QStringLiteral("R")), ProbeOutput);
    // An empty cell gives no unit at all, which is not the same as ProbeOutput.
    EXPECT_FALSE(unitsShown(QString()));
}

TEST(Ctr3000ProtocolTest, ARepliesProbeAndTemperatureFieldsByTheirMarkers)
{
    // Replies carry a decimal point whatever the locale. With a comma set here, "109.73R" has to
    // come out as "109,73", which shows that the fields are converted to the locale's separator.
    LocaleGuard comma(QLatin1Char(','));
    struct Case {
        const char* reply;   // Windows-1252: B0 is the degree sign
        const char* probe;
        const char* probeUnits;
        const char* temperature;
        const char* temperatureUnits;
    };
    // A field without its marker and a marker without a number both give -1000, but the second
    // keeps its units, as "abcR" does. A reply with the probe field alone leaves the temperature
    // empty, and an error reply gives -3600 twice without units. The literals are split after \xB0
    // because C and F are hex digits and would be read as part of the escape.
    const Case cases[] = {
        {"109.73R,25.123\xB0" "C", "109,73", "R", "25,123", "\xB0" "C"},
        {"109.73R,77.5\xB0" "F", "109,73", "R", "77,5", "\xB0" "F"},
        {"1.234mV,30.1\xB0" "C", "1,234", "mV", "30,1", "\xB0" "C"},
        {"109.73R,298.15K", "109,73", "R", "298,15", "K"},
        {"25.5\xB0" "C", "-1000", "", "25,5", "\xB0" "C"},
        {"abcR,x\xB0" "C", "-1000", "R", "-1000", "\xB0" "C"},
        {"109.73R", "109,73", "R", "", ""},
        {"E-07 open circuit", "-3600", "", "-3600", ""},
    };
    for (const Case& c : cases) {
        // Latin-1 and Windows-1252 agree on B0, so fromLatin1 yields the degree sign.
        const Reading r = parseReply(QString::fromLatin1(c.reply));
        EXPECT_EQ(r.probe, QString::fromLatin1(c.probe)) << c.reply;
        EXPECT_EQ(r.probeUnits, QString::fromLatin1(c.probeUnits)) << c.reply;
        EXPECT_EQ(r.temperature, QString::fromLatin1(c.temperature)) << c.reply;
        EXPECT_EQ(r.temperatureUnits, QString::fromLatin1(c.temperatureUnits)) << c.reply;
    }
}

// The helpers read the simulator's record of received text, which grows until clearRecords empties
// it. Positions given to requestsFrom, or used on written(), therefore count from the last
// clearing.
class Ctr3000Test : public PlacedInstrumentTest<TCTR3000Window, Ctr3000Simulator> {
protected:
    void SetUp() override
    {
        PlacedInstrumentTest::SetUp();
        placeInstrument(QStringLiteral("WIKA CTR3000"), std::make_unique<Ctr3000Simulator>());
        // The timers are read from the window right here, so the window has to exist before the
        // stepper is made.
        stepper = std::make_unique<TimerStepper>(
            window, std::vector<std::pair<Timer*, std::function<void()>>>{
                        {window->Timer1, [this] { window->Timer1Timer(); }},
                        {window->F200Timer, [this] { window->F200TimerTimer(); }}});
    }
    // Every command the window has written, once the simulator has heard it.
    QList<QByteArray> written()
    {
        answered(*sim, *window);
        // Commands end in CR LF. Splitting "A\r\nB\r\n" at LF gives "A\r", "B\r" and an empty
        // piece; the last piece is dropped, and then the CR of each command. An empty record gives
        // one empty piece and so an empty list.
        QList<QByteArray> commands = sim->receivedText().split('\n');
        commands.removeLast();
        for (QByteArray& command : commands)
            command.chop(1);
        return commands;
    }
    // Runs the cycle until the window has written n commands more.
    bool heard(int more)
    {
        // The target is fixed before stepping, so commands already in the record do not count
        // towards it.
        const qsizetype target = written().size() + more;
        return stepper->runUntil([&] { return written().size() >= target; }, 30000);
    }
    // The commands from the n-th on.
    QList<QByteArray> requestsFrom(int n) { return written().mid(n); }
    void setUnits(int row, int units)
    {
        // The window takes the channel from 0, so grid row 2 goes in as "1". Both captions have to
        // be in place before the click that applies them.
        window->ChannelLabel->setCaption(QString::number(row - 1));
        window->UnitLabel->setCaption(QString::number(units));
        window->Button7Click();
    }
    void clickFlag(int row)
    {
        // Column 5 holds the on/off flag, and a click flips it: a second click on the same row
        // puts it back.
        const QPoint at = window->StringGrid1->cellRect(5, row).center();
        window->gridMouseDown(Qt::LeftButton, Qt::NoModifier, at.x(), at.y());
    }
    QString cell(int col, int row) const { return window->StringGrid1->cells(col, row); }
    // The channel selections heard, in order.
    QList<QByteArray> selections()
    {
        QList<QByteArray> heard;
        // The space at the end of the prefix keeps out the unit commands, which begin with
        // "CONF:CHAN:".
        for (const QByteArray& request : written())
            if (request.startsWith("CONF:CHAN "))
                heard << request;
        return heard;
    }

    std::unique_ptr<TimerStepper> stepper;
};

TEST_F(Ctr3000Test, TheFirstRunMeasuresWithoutAUnitAndEverySelectionAfterASetsIt)
{
    EXPECT_EQ(cell(0, 1), QStringLiteral("Channel 1"));
    EXPECT_EQ(cell(5, 1), QString());
    setUnits(2, ProbeOutput);
    window->Button1Click();
    EXPECT_EQ(*window->port().lineSettings(), (LineSettings{9600, 8, 'N', 1}));
    ASSERT_TRUE(sim->waitForRequests(2));
    EXPECT_EQ(sim->requests(), (QList<QByteArray>{"SYSTEM:REMOTE", "CONF:CHAN 1"}));
    EXPECT_EQ(cell(0, 1), QStringLiteral("Chan 1"));
    EXPECT_EQ(cell(5, 2), QStringLiteral("TRUE"));
    EXPECT_EQ(cell(5, 3), QStringLiteral("FALSE"));
    // The measurement 2.5 s after the selection, not before.
    stepper->runUntil([] { return false; }, 2400);
    EXPECT_EQ(written().size(), 2);
    ASSERT_TRUE(heard(1));
    EXPECT_EQ(written().last(), QByteArray("MEAS:CURR?"));

    // Channel 2 reads its probe output: no unit command; channel 1 is Celsius again.
    ASSERT_TRUE(heard(4));
    EXPECT_EQ(requestsFrom(3), (QList<QByteArray>{"CONF:CHAN 2", "MEAS:CURR?", "CONF:CHAN 1", "CONF:CHAN:UNIT 1"}));
    EXPECT_EQ(cell(1, 1), QStringLiteral("21.000"));
    EXPECT_EQ(cell(2, 1), QStringLiteral("\u00B0C"));
    // The reply carries both fields, 102.000R and 22.000 degrees. Channel 2 is on probe output, so
    // its row takes the first.
    EXPECT_EQ(cell(1, 2), QStringLiteral("102.000"));
    EXPECT_EQ(cell(2, 2), QStringLiteral("R"));
    EXPECT_EQ(window->Label197->caption(), QStringLiteral("102.000R,22.000\u00B0C"));
    EXPECT_EQ(window->Label196->caption(), QStringLiteral("1"));

    // Fahrenheit and Kelvin reach the instrument at the channel's next turn.
    setUnits(1, Fahrenheit);
    setUnits(2, Kelvin);
    // Channel 1 has already been sent its Celsius command for the turn in progress, so channel 2
    // shows its new unit first and channel 1 only a turn later.
    ASSERT_TRUE(stepper->runUntil([&] { return cell(2, 2) == QStringLiteral("K"); }, 30000));
    ASSERT_TRUE(stepper->runUntil([&] { return cell(2, 1) == QStringLiteral("\u00B0F"); }, 30000));
    EXPECT_TRUE(written().contains("CONF:CHAN:UNIT 2"));
    EXPECT_TRUE(written().contains("CONF:CHAN:UNIT 3"));
    // The simulated temperatures are 22 and 21 degrees Celsius: 22 + 273.15 = 295.15 K, and 21 *
    // 1.8 + 32 = 69.8 degrees Fahrenheit.
    EXPECT_EQ(cell(1, 2), QStringLiteral("295.150"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("69.800"));

    TDataloggerWindow* logger = datalogger();
    ASSERT_EQ(logger->liveChannelCount(), 2);
    EXPECT_EQ(logger->DataGrid->cells(0, 1), QStringLiteral("1 CTR3000  Chan 1 COM5"));
}

TEST_F(Ctr3000Test, TheMultiplexerNumbersItsInputsFrom80AndTheFlagsChooseTheChannels)
{
    window->CheckBox1->setChecked(true);
    window->Button1Click();
    // A heading row, channels 1 to 4 and 20 multiplexer inputs make 1 + 4 + 20 = 25 rows, so input
    // 1.1 is in row 5.
    ASSERT_EQ(window->StringGrid1->rowCount(), 25);
    EXPECT_EQ(cell(0, 5), QStringLiteral("Chan 1.1"));
    EXPECT_EQ(cell(0, 24), QStringLiteral("Chan 1.20"));
    clickFlag(24);
    ASSERT_TRUE(stepper->runUntil([&] { return selections().size() == 5; }, 60000));
    // Rows 1, 2 and 5 are on from the start and row 24 by the click. The cycle passes over the
    // rows that are off and returns to channel 1 after the last.
    EXPECT_EQ(selections(), (QList<QByteArray>{"CONF:CHAN 1", "CONF:CHAN 2", "CONF:CHAN 80", "CONF:CHAN 99", "CONF:CHAN 1"}));

    // Only channel 3 flagged: channel 3 each time; none flagged: channel 1 each time.
    for (int row : {1, 2, 5, 24})
        clickFlag(row);
    clickFlag(3);
    ASSERT_TRUE(stepper->runUntil([&] { return selections().size() == 8; }, 60000));
    // The five selections checked above stay in the record, so those made under the new flags
    // begin at index 5.
    EXPECT_EQ(selections().mid(5), (QList<QByteArray>{"CONF:CHAN 3", "CONF:CHAN 3", "CONF:CHAN 3"}));
    clickFlag(3);
    ASSERT_TRUE(stepper->runUntil([&] { return selections().size() == 10; }, 60000));
    EXPECT_EQ(selections().mid(8), (QList<QByteArray>{"CONF:CHAN 1", "CONF:CHAN 1"}));
}

TEST_F(Ctr3000Test, AnErrorReplyReadsMinus3600AndSilenceSelectsTheChannelAgain)
{
    window->Button1Click();
    ASSERT_TRUE(stepper->runUntil([&] { return !cell(1, 2).isEmpty(); }, 30000));
    sim->change([](Ctr3000Instrument& m) { m.line = "E-07 open circuit\r\n"; });
    ASSERT_TRUE(stepper->runUntil([&] { return cell(1, 1) == QStringLiteral("-3600"); }, 30000));
    EXPECT_EQ(cell(2, 1), QString());
    // An empty cell enters the trend as -3500, a reading as itself.
    const TrendHistory& trend = window->trendHistory();
    // The trend counts its channels from 0: values(2) belongs to row 3, which is off and has an
    // empty cell, and values(0) to row 1.
    EXPECT_DOUBLE_EQ(trend.values(2).back(), -3500);
    EXPECT_DOUBLE_EQ(trend.values(0).back(), -3600);

    // Silence: after 10 s the rows read -1000 and the channel is selected again.
    sim->change([](Ctr3000Instrument& m) { m.line.clear(); });
    sim->setSilent(true);
    ASSERT_TRUE(stepper->runUntil([&] { return written().last() == "MEAS:CURR?"; }, 30000));
    // Noted while a measurement is unanswered, so the next command written can only come from the
    // silence and not from the cycle moving on after a reply.
    const QByteArray selected = selections().last();
    const qsizetype before = written().size();
    ASSERT_TRUE(stepper->runUntil([&] { return written().size() > before; }, 30000));
    EXPECT_EQ(written().at(before), selected);
    EXPECT_FALSE(logLines().filter(QRegularExpression(QStringLiteral("^Restarted: \\d"))).isEmpty());
    EXPECT_EQ(cell(1, 1), QStringLiteral("-1000"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("-1000"));
    EXPECT_DOUBLE_EQ(datalogger()->DataGrid->cells(1, 2).toDouble(), -1000);

    // Start after replies opens the port again and begins at channel 1.
    sim->setSilent(false);
    // Emptied before the click, so that the record begins with the new run's commands. Unlike the
    // window's first run, this one sends channel 1's unit at once.
    sim->clearRecords();
    window->Button1Click();
    ASSERT_TRUE(heard(3));
    EXPECT_EQ(written().mid(0, 3), (QList<QByteArray>{"SYSTEM:REMOTE", "CONF:CHAN 1", "CONF:CHAN:UNIT 1"}));
    ASSERT_TRUE(stepper->runUntil([&] { return cell(1, 1) == QStringLiteral("21.000"); }, 30000));

    sim->clearRecords();
    // The answer is set up before the click because the question comes up during it.
    scriptedDialogs().answerQuestion(DialogButton::Yes);
    window->Button4Click();
    EXPECT_TRUE(waitUntil([&] { return sim->receivedText().endsWith("SYSTEM:LOCAL\r\n"); }));
}

// An instrument slower than the window waits: channel 1's measurement is given up on and
// forgotten, and the channel selected and measured again. The answer that comes a while
// after that is the first measurement's, as late as that; the second's follows as late after
// it was asked, and is never read as channel 2's.
TEST_F(Ctr3000Test, AnAnswerAsLateAsTheMeasurementBeforeItLeavesTheNextOneOwedAsLong)
{
    window->Button1Click();
    ASSERT_TRUE(stepper->runUntil([&] { return cell(1, 1) == QStringLiteral("21.000") && cell(1, 2) == QStringLiteral("22.000"); }, 30000));
    bool misfiled = false;
    // Checked at each step, and misfiled stays set once a row has shown a wrong value, since a
    // later reading could cover it. Empty, -1000 and the row's own value pass; 21.000 in row 2
    // does not.
    const auto rowsOwnOrMissing = [&] {
        for (const auto& [row, own] : {std::pair{1, "21.000"}, std::pair{2, "22.000"}})
            if (!cell(1, row).isEmpty() && cell(1, row) != QLatin1String(own) && cell(1, row) != QStringLiteral("-1000"))
                misfiled = true;
    };
    // True while the given channel is the last one selected and its measurement is the last
    // command out, whether or not a unit command went between them.
    const auto measuring = [&](const char* channel) {
        return !selections().isEmpty() && selections().last() == channel && written().last() == "MEAS:CURR?";
    };
    // Channel 1 measured, its answer held back.
    sim->holdReplies(true);
    ASSERT_TRUE(stepper->runUntil([&] { return measuring("CONF:CHAN 1"); }, 30000));
    // The wait below needs at least two commands beyond this count. Without that it would end at
    // once, as the first measurement still satisfies measuring.
    const qsizetype firstAsked = written().size();
    // Given up on, forgotten, selected and measured again.
    ASSERT_TRUE(stepper->runUntil([&] { return written().size() > firstAsked + 1 && measuring("CONF:CHAN 1"); }, 60000));
    // The second measurement is the latest request, so its index from 0 is the count less one.
    // Releasing the replies before that index lets the first answer go and keeps the second held.
    const int second = sim->requestsInAll() - 1;
    // The first answer comes 6 s after the second measurement went out.
    stepper->runUntil([] { return false; }, 6000);
    sim->releaseRepliesBefore(second);
    // The first answer is channel 1's own value, so it may be filed in row 1 although a second
    // request is out by then.
    ASSERT_TRUE(stepper->runUntil([&] { return cell(1, 1) == QStringLiteral("21.000"); }, 10000));
    // The second answer comes later still.
    stepper->runUntil([&] { rowsOwnOrMissing(); return measuring("CONF:CHAN 2"); }, 15000);
    // Releases whatever is still held, the second measurement's answer included. Taken for channel
    // 2's, it would put 21.000 in row 2.
    sim->releaseRepliesBefore(sim->requestsInAll());
    sim->holdReplies(false);
    // A misfiled value ends the wait too, so a failure shows at once instead of after the full 60
    // s.
    EXPECT_TRUE(stepper->runUntil([&] { rowsOwnOrMissing(); return misfiled || cell(1, 2) == QStringLiteral("22.000"); }, 60000));
    EXPECT_FALSE(misfiled) << cell(1, 1).toStdString() << " " << cell(1, 2).toStdString();
}

}
