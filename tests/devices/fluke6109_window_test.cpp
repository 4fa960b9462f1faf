/*
 * Checks the commands, the polling cycle and the display of one window class that serves a
 * portable bath and a furnace. The first test calls the protocol functions directly. The others
 * place the window, tick it on and compare what the simulator heard with what the grid, the log,
 * the trend and the datalogger show. The user channel boxes change the polled steps at once, while
 * the datalogger's rows wait for the next Start. Each window test calls placeBath or placeFurnace
 * before it uses the window or the simulator.
 */
#include "devices/baths/fluke6109_protocol.h"
#include "devices/baths/fluke6109_window.h"
#include "devices/baths/fluke_well_protocol.h"
#include "forms/forms.h"
#include "grid_pictures.h"
#include "locale_guard.h"
#include "logger/datalogger_window.h"
#include "platform/clock.h"
#include "services/text_tables.h"
#include "sim/fluke_well_simulator.h"
#include "support/placed_instrument.h"
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>

namespace {

TEST(Fluke6109ProtocolTest, CommandsStepsAndTheSetpointInItsBuffer)
{
    const std::tuple<int, bool, QByteArray> commands[] = {
        {0, false, "SOUR:SPO?\r\n"},   {1, false, "SOUR:SENS:DATA?\r\n"}, {2, false, "CALC1:DATA?\r\n"},
        {2, true, "SENS1:DATA?\r\n"},  {3, false, "CALC2:DATA?\r\n"},     {3, true, "SENS2:DATA?\r\n"},
    };
    // Steps 2 and 3 have two queries each: with probe false they ask CALC1 or CALC2, with true
    // SENS1 or SENS2.
    for (const auto& [step, probe, expected] : commands)
        EXPECT_EQ(Fluke6109Protocol::pollCommand(step, probe), expected) << step << probe;

    // Steps polled for the boxes (P model, reference sensor, user input).
    const std::tuple<bool, bool, bool, std::array<bool, 4>> steps[] = {
        {true, false, false, {true, true, false, false}}, {true, true, false, {true, true, true, false}},
        {true, false, true, {true, true, false, true}},   {true, true, true, {true, true, true, true}},
        {false, true, true, {true, true, false, false}},
    };
    // Steps 0 and 1 are polled in every case. Without the P model the other two boxes count for
    // nothing: {false, true, true} gives the same two steps as {true, false, false}.
    for (const auto& [pModel, reference, input, polled] : steps)
        for (int step = 0; step < 4; ++step)
            EXPECT_EQ(FlukeWellProtocol::userChannelPolled(step, pModel, reference, input), polled[std::size_t(step)])
                << pModel << reference << input << " step " << step;

    // "SOUR:SPO " + text + CR LF in a 21-byte buffer: 9 characters of setpoint.
    const auto setpoint = [](const char* text) {
        return FlukeWellProtocol::setpointCommand("SOUR:SPO ", QString::fromLatin1(text), "\r\n");
    };
    // The text -123.4567 has 9 characters and fits: 9 for the command, 9 for the number and 2 for
    // the line end make 20 bytes. The next one has 10, and the result tests false instead of
    // holding a shortened command.
    EXPECT_EQ(setpoint("-123.4567"), QByteArray("SOUR:SPO -123.4567\r\n"));
    EXPECT_FALSE(setpoint("123456.789"));
    LocaleGuard comma(QLatin1Char(','));
    EXPECT_EQ(setpoint("37,5"), QByteArray("SOUR:SPO 37.5\r\n"));
}

// The name the window is placed under decides its options: as a bath it shows Button5 and has
// CheckBox1 ticked, as a furnace neither.
class Fluke6109WindowTest : public PlacedInstrumentTest<TFluke6109WellWindow, FlukeWellSimulator> {
protected:
    // Names StartedProgramTest directly, so any SetUp of the immediate base is passed over. The
    // tests place the instrument themselves, since they choose between bath and furnace.
    void SetUp() override { StartedProgramTest::SetUp(); }
    void placeBath() { placeInstrument(bathName, std::make_unique<FlukeWellSimulator>(24.5, 25.0)); }
    void placeFurnace() { placeInstrument(furnaceName, std::make_unique<FlukeWellSimulator>(420.0, 420.0)); }
    // The queries of the last cycle heard, from its "SOUR:SPO?".
    QList<QByteArray> lastCycle() const
    {
        const QList<QByteArray> heard = sim->requests();
        const qsizetype last = heard.lastIndexOf("SOUR:SPO?");
        // The last SOUR:SPO? may open a cycle that is still running, so the one returned lies
        // between the last two. With entries at 1, 3 and 5 it starts at 3 and has two queries.
        // With fewer than two the list is empty: if the only one is at index 0, last - 1 is -1,
        // which lastIndexOf takes as the final element, and first becomes 0, so mid(0, 0) returns
        // nothing.
        const qsizetype first = heard.lastIndexOf("SOUR:SPO?", last - 1);
        return first < 0 ? QList<QByteArray>() : heard.mid(first, last - first);
    }

    const QString bathName = QStringLiteral("Fluke 6109A/7109A Portable Bath");
    const QString furnaceName = QStringLiteral("Fluke 9118A Furnace");
};

TEST_F(Fluke6109WindowTest, StartSwitchesTheOutputOnAndThenPollsSetpointAndProcessValue)
{
    placeBath();
    EXPECT_EQ(window->Panel2->caption(), bathName);
    EXPECT_TRUE(window->Button5->visible());
    EXPECT_TRUE(window->CheckBox1->checked());
    window->Button5Click();
    EXPECT_EQ(window->Panel2->caption(), bathName + QStringLiteral(" - User Channels"));
    const qint64 before = Clock::monotonicMs();
    window->Button1Click();
    // Start does not return until at least 1000 ms have passed on the program's clock, so the time
    // is measured around the click alone.
    EXPECT_GE(Clock::monotonicMs() - before, 1000);
    EXPECT_EQ(*window->port().lineSettings(), (LineSettings{2400, 8, 'N', 1}));
    EXPECT_FALSE(window->port().rtsRaised());
    pollUntilRequests(4);
    // The switch-on command goes out once; from the second request on only the two queries
    // alternate.
    EXPECT_EQ(sim->requests().mid(0, 4),
              (QList<QByteArray>{"OUTP:STAT 1", "SOUR:SPO?", "SOUR:SENS:DATA?", "SOUR:SPO?"}));
    EXPECT_TRUE(sim->outputOn());
    EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("25.000"));
    EXPECT_EQ(window->StringGrid1->cells(1, 2), QStringLiteral("24.500"));
    EXPECT_EQ(window->Label199->caption(), QStringLiteral("24.500"));
    // Commands as sent, without a time; replies with their line end and the time after it.
    const QStringList lines = logLines();
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.mid(0, 2), (QStringList{QStringLiteral("OUTP:STAT 1\r\n"), QStringLiteral("SOUR:SPO?\r\n")}));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("25.000\n")) && lines[2].contains(QLatin1Char(':')))
        << lines[2].toStdString();

    TDataloggerWindow* logger = datalogger();
    // No user channel was ticked, so only the setpoint and process value rows are live. Their
    // names are made of the channel number, the row's label and the port.
    ASSERT_EQ(logger->liveChannelCount(), 2);
    EXPECT_EQ(logger->DataGrid->cells(0, 1), QStringLiteral("1 Block  Setpoint COM5"));
    EXPECT_EQ(logger->DataGrid->cells(0, 2), QStringLiteral("2 Block  Proc Var COM5"));
}

TEST_F(Fluke6109WindowTest, UserChannelBoxesAddTheirStepsAtOnceAndTheirRowsAtTheNextStart)
{
    placeBath();
    window->Button1Click();
    // Six requests are the switch-on command and five queries, so SOUR:SPO? stands at 1, 3 and 5
    // and a whole cycle lies between the last two.
    pollUntilRequests(6);
    EXPECT_EQ(lastCycle(), (QList<QByteArray>{"SOUR:SPO?", "SOUR:SENS:DATA?"}));

    window->CheckBox2->setChecked(true);
    EXPECT_TRUE(window->RadioButton2->isEnabled());
    window->CheckBox3->setChecked(true);
    // RadioButton4 makes the second user channel ask SENS2, while the first, left as it was, asks
    // CALC1.
    window->RadioButton4->setChecked(true);
    // Eight requests are two cycles of four, enough for the last two SOUR:SPO? to come after the
    // boxes changed.
    pollUntilRequests(sim->requestCount() + 8);
    EXPECT_EQ(lastCycle(), (QList<QByteArray>{"SOUR:SPO?", "SOUR:SENS:DATA?", "CALC1:DATA?", "SENS2:DATA?"}));
    EXPECT_EQ(window->StringGrid1->cells(1, 3), QStringLiteral("24.625"));
    EXPECT_EQ(window->StringGrid1->cells(1, 4), QStringLiteral("109.730"));
    // The datalogger reads column 5, which follows the boxes at the next Start.
    EXPECT_EQ(datalogger()->liveChannelCount(), 2);
    // A query was awaited: the new cycle ("OUTP:STAT 1", then the queries) begins once its
    // answer can no longer come, and the first reading after it reaches the datalogger.
    window->Button1Click();
    pollUntilRequests(sim->requestCount() + 3);
    EXPECT_EQ(window->StringGrid1->cells(5, 3), QStringLiteral("TRUE"));
    EXPECT_EQ(datalogger()->liveChannelCount(), 4);
    EXPECT_EQ(datalogger()->DataGrid->cells(0, 3), QStringLiteral("3 Block  Ref Sens COM5"));

    window->CheckBox2->setChecked(false);
    EXPECT_FALSE(window->RadioButton1->isEnabled());
    // Only step 2 drops out and step 3 keeps its place, so a cycle is now three queries and six
    // requests hold two of them.
    pollUntilRequests(sim->requestCount() + 6);
    EXPECT_EQ(lastCycle(), (QList<QByteArray>{"SOUR:SPO?", "SOUR:SENS:DATA?", "SENS2:DATA?"}));
}

TEST_F(Fluke6109WindowTest, TheFurnacePollsOnlySetpointAndProcessValue)
{
    placeFurnace();
    EXPECT_EQ(window->Panel2->caption(), furnaceName);
    EXPECT_FALSE(window->Button5->visible());
    EXPECT_FALSE(window->CheckBox1->checked());
    // The furnace has CheckBox1 clear, so this tick must add no query, no trend row and no
    // datalogger channel.
    window->CheckBox2->setChecked(true);
    window->Button1Click();
    pollUntilRequests(7);
    EXPECT_EQ(lastCycle(), (QList<QByteArray>{"SOUR:SPO?", "SOUR:SENS:DATA?"}));
    EXPECT_EQ(window->trendHistory().rowCount(), 2);
    EXPECT_EQ(datalogger()->liveChannelCount(), 2);
    EXPECT_EQ(datalogger()->DataGrid->cells(0, 2), QStringLiteral("2 Block  Proc Var COM5"));
}

TEST_F(Fluke6109WindowTest, ASetpointGoesOutWithAPointJustBeforeTheNextPollAndALongOneIsRefused)
{
    LocaleGuard comma(QLatin1Char(','));
    placeBath();
    window->Button1Click();
    pollUntilRequests(3);
    typeSetpointInDialog(window, QStringLiteral("37,5"));
    const QList<QByteArray> after = pollPast("SOUR:SPO 37.5", 1);
    ASSERT_EQ(after.size(), 1);
    // Either query may follow, depending on which one was due when the setpoint was typed.
    EXPECT_TRUE(after[0].endsWith("DATA?") || after[0] == "SOUR:SPO?");
    EXPECT_DOUBLE_EQ(sim->setpoint(), 37.5);
    // Unlike the queries, the setpoint command leaves no line in the log.
    EXPECT_FALSE(logLines().join(QLatin1Char('|')).contains(QStringLiteral("SOUR:SPO 37")));

    // Refused in the dialog, which says why; typed in the window's own setpoint box, the
    // window refuses it as it sends.
    EXPECT_FALSE(typeSetpointInDialog(window, QStringLiteral("123456,789")));
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")),
              QStringList{QStringLiteral("123456,789 cannot be sent: the setpoint command of ") + window->caption()
                          + QStringLiteral(" has no room for it.")});
    // Emptied so that the second refusal, with its different message, is compared on its own.
    scriptedDialogs().clear();
    window->Edit1->setText(QStringLiteral("123456,789"));
    window->Button8Click();
    const int later = sim->requestCount();
    // Three further requests show that polling goes on after the refusal, and give a wrongly sent
    // setpoint time to arrive.
    pollUntilRequests(later + 3);
    EXPECT_GE(sim->requestCount(), later + 3);
    EXPECT_DOUBLE_EQ(sim->setpoint(), 37.5);
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")), QStringList{MessageTexts[27].current + QLatin1Char('\n') + window->caption()});
}

TEST_F(Fluke6109WindowTest, RepliesShowAsReceivedAndTheTrendMovesEveryFifth)
{
    LocaleGuard comma(QLatin1Char(','));
    placeBath();
    sim->setUnit("C");
    window->Button1Click();
    const int counter = window->trendHistory().scrollCounter();
    for (int reply = 1; reply <= 10; ++reply) {
        // One reply is taken in per round, so the counter can be compared after every single
        // reply.
        ASSERT_TRUE(sim->waitForReplies(reply, 2000));
        runWindow(window, 1000);
        // The scroll counter wraps at 20, and adding 20 keeps the difference from going negative:
        // from 18 to 0 it is (0 - 18 + 20) % 20 = 2. The integer division expects 0 for replies 1
        // to 4, 1 for 5 to 9 and 2 at 10.
        EXPECT_EQ((window->trendHistory().scrollCounter() - counter + 20) % 20, reply / 5) << "after reply " << reply;
    }
    EXPECT_EQ(window->StringGrid1->cells(1, 2), QStringLiteral("24,500C"));
    // The grid shows the text with its unit, but the newest trend value at index 1 is -1000 and
    // not 24.5.
    EXPECT_DOUBLE_EQ(window->trendHistory().values(1).back(), -1000);
}

TEST_F(Fluke6109WindowTest, TheMarkerIsOnThePolledRowAndAFlagClickWritesColumnSix)
{
    placeBath();
    window->Button1Click();
    pollUntilRequests(3);
    // Step 0 belongs to row 1 and step 1 to row 2, so 3 - polled below is the other row of the
    // two.
    const int polled = window->pollStep() + 1;
    EXPECT_TRUE(cellShowsPicture(*window, 5, polled));
    EXPECT_FALSE(cellShowsPicture(*window, 5, 3 - polled));
    EXPECT_TRUE(cellShowsPicture(*window, 6, 1));
    EXPECT_FALSE(cellShowsPicture(*window, 6, 3));

    // A click writes the row's flag into column 6 and empties the rows not logged.
    window->StringGrid1->setCell(1, 3, QStringLiteral("stale"));
    // The handler takes pixel positions, so the click is aimed at the centre of the cell.
    const QPoint at = window->StringGrid1->cellRect(6, 1).center();
    window->gridMouseDown(Qt::LeftButton, Qt::NoModifier, at.x(), at.y());
    EXPECT_EQ(window->StringGrid1->cells(6, 1), QStringLiteral("TRUE"));
    EXPECT_EQ(window->StringGrid1->cells(5, 1), QStringLiteral("TRUE"));
    EXPECT_FALSE(window->StringGrid1->cells(1, 1).isEmpty());
    EXPECT_TRUE(window->StringGrid1->cells(1, 3).isEmpty());
}

}
