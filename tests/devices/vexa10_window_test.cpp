#include "app/main_form.h"
#include "devices/precision/vexa10_window.h"
#include "devices/precision/vexa2_protocol.h"
#include "forms/forms.h"
#include "locale_guard.h"
#include "logger/datalogger_window.h"
#include "platform/clock.h"
#include "platform/port_names.h"
#include "sim/vexa10_simulator.h"
#include "support/scripted_dialogs.h"
#include "support/started_program.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

namespace {

TEST(Vexa10ProtocolTest, TheTwoChannelFieldsOfALine)
{
    struct Case {
        const char* line;   // without its LF
        QChar separator;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {" 12.345, -5.678\r", QChar('.'), "12.345", "-5.678"},
        {" 12.345, -5.678\r", QChar(','), "12,345", "-5,678"},
        // Without the CR the line's last character is left out all the same.
        {" 12.345, -5.6789", QChar('.'), "12.345", "-5.678"},
        {"1 2 3 4,0000001\r", QChar('.'), "1234", "0000001"},
        {"abc", QChar('.'), "abc", "ab"},
        {"", QChar('.'), "", ""},
    };
    for (const Case& c : cases) {
        const auto [first, second] = Vexa10Protocol::channelTexts(QString::fromLatin1(c.line), c.separator);
        EXPECT_EQ(first, QString::fromLatin1(c.first)) << c.line;
        EXPECT_EQ(second, QString::fromLatin1(c.second)) << c.line;
    }
}

class Vexa10WindowTest : public StartedProgramTest {
protected:
    void SetUp() override
    {
        StartedProgramTest::SetUp();
        ASSERT_TRUE(sim.isOpen());
        vexa = placeWindow<TVexa10Window>(QStringLiteral("Dravenor Vexa -10"), QStringLiteral("COM6"), &sim);
        ASSERT_NE(vexa, nullptr);
    }

    Vexa10Simulator sim;
    TVexa10Window* vexa = nullptr;
};

TEST_F(Vexa10WindowTest, EachPollByteBringsBothChannelsToTheDatalogger)
{
    LocaleGuard comma(QLatin1Char(','));
    EXPECT_EQ(vexa->Panel2->caption(), QStringLiteral("Dravenor Vexa 10"));
    EXPECT_EQ(vexa->Notebook1->activePage(), QStringLiteral("User Data"));
    EXPECT_FALSE(sim.waitForBytes(1, 50));

    vexa->Button1Click();
    EXPECT_EQ(vexa->Panel2->caption(), QStringLiteral("Dravenor - Vexa 10 - Interface"));
    EXPECT_EQ(vexa->Notebook1->activePage(), QStringLiteral("User Data"));
    EXPECT_EQ(*vexa->port().lineSettings(), (LineSettings{2400, 8, 'N', 2}));
    EXPECT_TRUE(vexa->port().rtsRaised());
    ASSERT_TRUE(sim.waitForRequests(1));
    EXPECT_EQ(sim.receivedText(), QByteArray(1, char(0xFC)));
    runWindow(vexa, 1000, 500);

    EXPECT_EQ(vexa->StringGrid1->cells(0, 1), QStringLiteral("Chan 1"));
    EXPECT_EQ(vexa->StringGrid1->cells(1, 1), QStringLiteral("12,345"));
    EXPECT_EQ(vexa->StringGrid1->cells(1, 2), QStringLiteral("-5,678"));
    EXPECT_EQ(vexa->StringGrid1->cells(2, 1), QString());
    EXPECT_FALSE(vexa->StringGrid1->cells(3, 2).isEmpty());
    EXPECT_EQ(vexa->Label199->caption(), QStringLiteral("12,345"));
    EXPECT_EQ(vexa->Label196->caption(), QStringLiteral("-5,678"));
    EXPECT_TRUE(vexa->Memo1->lines().toStringList().first().startsWith(QStringLiteral(" 12.345, -5.678\r            ")));
    // Every line is answered by the next poll.
    EXPECT_TRUE(sim.waitForRequests(2));
    EXPECT_FALSE(vexa->trendHistory().values(0).empty());
    EXPECT_DOUBLE_EQ(vexa->trendHistory().values(1).back(), -5.678);

    TDataloggerWindow* logger = datalogger();
    ASSERT_NE(logger, nullptr);
    ASSERT_EQ(logger->liveChannelCount(), 2);
    EXPECT_EQ(logger->DataGrid->cells(0, 1), QStringLiteral("1 Vexa 10 Chan 1 COM6"));
    EXPECT_TRUE(logger->DataGrid->cells(1, 1).startsWith(QStringLiteral("12,345")));
    EXPECT_EQ(logger->DataGrid->cells(0, 2), QStringLiteral("2 Vexa 10 Chan 2 COM6"));
}

TEST_F(Vexa10WindowTest, ASilentOrGarbledIndicatorIsPolledAgainAndItsRowsShowMissing)
{
    vexa->Button1Click();
    runWindow(vexa, 1000, 500);
    ASSERT_EQ(vexa->StringGrid1->cells(1, 1), QStringLiteral("12.345"));
    // A line far over the buffer's size is dropped whole; nothing of it is shown.
    sim.setLine(QByteArray(250, '7') + "\r\n");
    runWindow(vexa, 2000, 500);
    EXPECT_EQ(vexa->StringGrid1->cells(1, 1), QStringLiteral("12.345"));
    const int polls = sim.requestCount();
    runWindow(vexa, 2000, 500);
    EXPECT_EQ(sim.requestCount(), polls);   // the cycle waits for a line

    sim.setSilent(true);
    sim.setLine(" 20.000, 21.000\r\n");
    const auto restarts = [&] { return vexa->Memo1->lines().toStringList().filter(QStringLiteral("Restarted: ")).size(); };
    for (int t = 0; t < 12000 && restarts() == 0; t += 500) {
        Clock::advanceMs(500);
        vexa->BlockTimerTimer();
    }
    ASSERT_EQ(restarts(), 1);
    // The same question goes out again at once: whichever answer comes first answers it.
    ASSERT_TRUE(sim.waitForRequests(polls + 1));
    EXPECT_EQ(vexa->StringGrid1->cells(1, 1), QStringLiteral("-1000"));
    EXPECT_EQ(vexa->StringGrid1->cells(1, 2), QStringLiteral("-1000"));
    EXPECT_DOUBLE_EQ(datalogger()->DataGrid->cells(1, 1).toDouble(), -1000);

    // The poll sent while it was silent is given up in its turn, and asked again once its
    // answer can no longer come.
    sim.setSilent(false);
    runWindow(vexa, 12000 + vexa->session().settings().exchange.matching.lateAnswerMs, 500);
    EXPECT_EQ(vexa->StringGrid1->cells(1, 1), QStringLiteral("20.000"));
    EXPECT_EQ(vexa->StringGrid1->cells(1, 2), QStringLiteral("21.000"));
}

// A line too short to hold both fields (the poll byte echoed, a stray line end, noise) is
// no answer: read together with the head of the answer, it must not cost the head, or the
// tail that follows alone is shown as both channels.
TEST_F(Vexa10WindowTest, AShortLineBeforeTheAnswerLeavesTheAnswerWhole)
{
    const QByteArray shortLines[] = {QByteArray(1, Vexa10Protocol::poll) + "\r\n", "\r\n", "#?~noise\r\n"};
    vexa->Button1Click();
    runWindow(vexa, 1000, 500);
    ASSERT_EQ(vexa->StringGrid1->cells(1, 1), QStringLiteral("12.345"));
    for (const QByteArray& shortLine : shortLines) {
        SCOPED_TRACE(shortLine.toPercentEncoding().toStdString());
        // The answer waiting now is read at the next tick; the poll after it brings the short
        // line with the head of the next answer, whose tail comes a tick later.
        sim.setLine(shortLine + " 31.2");
        ASSERT_TRUE(answered(sim, *vexa));
        vexa->BlockTimerTimer();
        ASSERT_TRUE(answered(sim, *vexa));
        vexa->BlockTimerTimer();
        sim.setLine(" 12.345, -5.678\r\n");
        sim.send("50, -7.125\r\n");
        ASSERT_TRUE(waitUntil([&] { return vexa->port().bytesWaiting() > 0; }));
        vexa->BlockTimerTimer();
        EXPECT_EQ(vexa->StringGrid1->cells(1, 1), QStringLiteral("31.250"));
        EXPECT_EQ(vexa->StringGrid1->cells(1, 2), QStringLiteral("-7.125"));
        EXPECT_TRUE(datalogger()->DataGrid->cells(1, 1).startsWith(QStringLiteral("31.25")));
        runWindow(vexa, 1000, 500);
        EXPECT_EQ(vexa->StringGrid1->cells(1, 1), QStringLiteral("12.345"));
    }
}

TEST_F(Vexa10WindowTest, ClosingSendsFiveNulBytes)
{
    vexa->Button1Click();
    runWindow(vexa, 1000, 500);
    sim.clearRecords();
    scriptedDialogs().answerQuestion(DialogButton::Yes);
    vexa->Button4Click();
    // A poll may still have been on its way.
    EXPECT_TRUE(waitUntil([&] { return sim.receivedText().endsWith(QByteArray(5, '\0')); }));
    EXPECT_LE(sim.receivedText().size(), 6);
    EXPECT_EQ(MainForm->findChildByCaption(QStringLiteral("Dravenor Vexa -10 on COM6")), nullptr);
}

TEST_F(Vexa10WindowTest, APortThatCannotBeOpenedIsWarned)
{
    clearTestComMappings();
    mapComNameForTest(QStringLiteral("COM6"), QStringLiteral("/nonexistent/tty"));
    vexa->Button1Click();
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("warning")),
              QStringList{"Cannot open serial port\n\nCOM6 (/nonexistent/tty): no such device"});
    EXPECT_FALSE(vexa->running());
}

}
