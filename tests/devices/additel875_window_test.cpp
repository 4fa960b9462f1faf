// The Additel 875 block on "Ethernet", brought back from an interface file and talking to
// a loopback peer. The test paces the requests itself: the pacing timer's pause is made
// long and its handler called by hand.

#include "app/main_form.h"
#include "devices/blocks/additel875_window.h"
#include "forms/forms.h"
#include "interface/interface_window.h"
#include "interface/setpoint_window.h"
#include "locale_guard.h"
#include "logger/datalogger_window.h"
#include "platform/app_paths.h"
#include "platform/clock.h"
#include "services/text_tables.h"
#include "sim/additel875_simulator.h"
#include "support/calibration_run.h"
#include "support/network_window_run.h"
#include "support/scripted_dialogs.h"
#include "support/started_program.h"
#include "support/test_files.h"
#include "support/wait_until.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

class Additel875WindowTest : public StartedProgramTest {
protected:
    void SetUp() override
    {
        StartedProgramTest::SetUp();
        savedPort = TAdditel875Window::instrumentPort;
        TAdditel875Window::instrumentPort = sim.port();
        QFile::remove(besideExecutable(TAdditel875Window::addressFileName));
    }
    void TearDown() override
    {
        StartedProgramTest::TearDown();
        TAdditel875Window::instrumentPort = savedPort;
    }

    void place(const QString& deviceName)
    {
        block = placeWindow<TAdditel875Window>(deviceName, QStringLiteral("Ethernet"));
        ASSERT_NE(block, nullptr);
        block->Timer1->setInterval(3600 * 1000);
    }
    // Started, connected and identified.
    void start()
    {
        block->Button9Click();
        ASSERT_TRUE(processEventsUntil([&] { return block->connection().isOpen(); }));
        poll();
    }
    // The queries go out in turn until `query` is out, its answer held back.
    void holdTheAnswerTo(const QByteArray& query)
    {
        sim.holdReplies = true;
        for (int i = 0; i < 6; ++i) {
            sim.clear();
            ASSERT_TRUE(processEventsUntil([&] { return !block->awaitingReply() && block->Timer1->enabled(); }));
            block->Timer1Timer();
            ASSERT_TRUE(processEventsUntil([&] { return !sim.requests.isEmpty(); }));
            if (sim.requests.last() == query)
                break;
            sim.releaseHeldReplies();
        }
        ASSERT_EQ(sim.requests.last(), query);
    }
    // The next command, and its answer handled.
    void poll()
    {
        ASSERT_TRUE(block->Timer1->enabled());
        block->Timer1Timer();
        ASSERT_TRUE(processEventsUntil([&] { return !block->awaitingReply(); }));
    }
    // Polls until the command has been answered.
    void pollThrough(const QByteArray& command)
    {
        sim.clear();
        for (int i = 0; i < 6 && !sim.requests.contains(command); ++i)
            poll();
        ASSERT_TRUE(sim.requests.contains(command));
    }
    // Paces the cycle as its timers would, the program's clock moving while nothing is
    // awaited, until `done` holds or programMs have passed.
    bool cycleUntil(const std::function<bool()>& done, qint64 programMs)
    {
        qint64 moved = 0;
        for (int step = 0; step < 200; ++step) {
            processEventsUntil([&] { return done() || !block->awaitingReply(); });
            if (done())
                return true;
            if (block->Timer1->enabled()) {
                block->Timer1Timer();
                continue;
            }
            if (moved >= programMs)
                return false;
            Clock::advanceMs(500);
            moved += 500;
            block->pollTick();
        }
        return done();
    }
    QString cell(int col, int row) const { return block->StringGrid1->cells(col, row); }

    Additel875Simulator sim;
    TAdditel875Window* block = nullptr;
    int savedPort = 0;
};

TEST_F(Additel875WindowTest, FromAnInterfaceFileThePcBlockIdentifiesItselfOnceThenReadsItsFiveRows)
{
    place(QStringLiteral("Additel 875 PC Block"));
    ASSERT_TRUE(reloadThroughInterfaceFile(QStringLiteral("additel.int")));
    scriptedDialogs().clear();
    block = dynamic_cast<TAdditel875Window*>(MainForm->findChildByCaption(QStringLiteral("Additel 875 PC Block on Ethernet")));
    ASSERT_NE(block, nullptr);
    block->Timer1->setInterval(3600 * 1000);
    EXPECT_TRUE(block->RadioButton1->checked());
    EXPECT_EQ(block->Panel2->caption(), QStringLiteral("Additel Calibration Block"));
    EXPECT_EQ(block->Label196->caption(), QStringLiteral("100"));

    start();
    for (int i = 0; i < 5; ++i)
        poll();
    EXPECT_EQ(sim.heard, QByteArray("*IDN?\r\nTEMP:TARG?\r\nMEAS:CONT?\r\nMEAS:CH? PV\r\nMEAS:TEMP?\r\nTEMP:TARG?\r\n"));
    // Each request as its text, then the count of bytes sent.
    const QString log = block->Memo1->lines().toStringList().join(QLatin1Char('\n'));
    for (const char* request : {"\\*IDN\\?\\s*\\n7 bytes sent", "TEMP:TARG\\?\\s*\\n12 bytes sent",
                                "MEAS:CONT\\?\\s*\\n12 bytes sent", "MEAS:CH\\? PV\\s*\\n13 bytes sent"})
        EXPECT_TRUE(log.contains(QRegularExpression(QLatin1String(request)))) << request;
    EXPECT_EQ(block->Label199->caption(), QStringLiteral("Additel,ADT875-660,875A12345,1.02"));
    EXPECT_EQ(block->Label200->caption(), QStringLiteral("33°C to 660°C"));
    EXPECT_EQ(block->Label198->caption(), QStringLiteral("660"));
    const QString expected[][3] = {{"Setpoint", "25.00", "°C"},
                                   {"Proc Var", "24.98", "°C"},
                                   {"Chan 1", "25.01", "°C"},
                                   {"Chan 2", "25.02", "°C"},
                                   {"Ext Ref", "24.997", ""}};
    for (int row = 1; row <= 5; ++row) {
        EXPECT_EQ(cell(0, row), expected[row - 1][0]);
        EXPECT_EQ(cell(1, row), expected[row - 1][1]) << row;
        EXPECT_EQ(cell(2, row), expected[row - 1][2]) << row;
    }
    EXPECT_EQ(block->Label196->caption(), QStringLiteral("1"));

    TDataloggerWindow* logger = datalogger();
    ASSERT_EQ(logger->liveChannelCount(), 5);
    EXPECT_EQ(logger->DataGrid->cells(0, 1), QStringLiteral("1 ABlock  Setpoint"));
    EXPECT_EQ(logger->DataGrid->cells(0, 5), QStringLiteral("5 ABlock  Ext Ref"));
    EXPECT_TRUE(scriptedDialogs().texts().isEmpty());
}

// The setpoint dialog checks the range the identification named; what it accepts, and
// what a running test asks, goes out a quarter of a second before the next query.
TEST_F(Additel875WindowTest, SetpointsWithinTheModelRangeFromTheDialogAndARunningTestReachTheBlock)
{
    place(QStringLiteral("Additel 875 Block"));
    EXPECT_FALSE(block->RadioButton1->checked());
    start();
    // A refused value keeps the dialog open for the user to correct, so it is asked
    // without the modal wait.
    for (const char* refused : {"20", "661"}) {
        scriptedDialogs().clear();
        SetpointWindow->serve(block, QLatin1String(refused));
        SetpointWindow->Button1Click();
        EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")),
                  QStringList{QStringLiteral(" Please select a temperature in the range 33°C to 660°C")})
            << refused;
    }
    EXPECT_FALSE(block->setpointPending());
    for (const char* accepted : {"33", "660"}) {
        scriptedDialogs().clear();
        typeSetpointInDialog(block, QLatin1String(accepted));
        EXPECT_TRUE(scriptedDialogs().texts().isEmpty()) << accepted;
        EXPECT_TRUE(block->setpointPending()) << accepted;
    }
    sim.clear();
    const qint64 before = Clock::monotonicMs();
    poll();
    EXPECT_GE(Clock::monotonicMs() - before, 250);
    EXPECT_EQ(sim.setpoints, QList<QByteArray>{"660"});
    ASSERT_EQ(sim.requests.size(), 2);
    EXPECT_EQ(sim.heard.left(25), QByteArray("TEMP:STAT:CONT 660,1001\r\n"));
    EXPECT_TRUE(block->Memo1->lines().toStringList().filter(QStringLiteral("STAT")).isEmpty());

    for (int i = 0; i < 2; ++i)
        poll();
    TDataloggerWindow* logger = datalogger();
    ASSERT_EQ(logger->DataGrid->cells(0, 1), QStringLiteral("1 ABlock  Setpoint"));
    clickLiveChannel(logger, 7, 1);
    clickLiveChannel(logger, 6, 2);
    startCalibrationRun(logger, {QStringLiteral("40"), QStringLiteral("45")}, QStringLiteral("25"), QStringLiteral("Additel Run"));
    for (int i = 0; i < 3 && !sim.setpoints.contains("40"); ++i)
        poll();
    EXPECT_TRUE(sim.setpoints.contains("40"));
}

TEST_F(Additel875WindowTest, ASetpointGoesOutWithAPointOrIsRefused)
{
    place(QStringLiteral("Additel 875 Block"));
    start();
    LocaleGuard comma(QLatin1Char(','));
    block->Edit1->setText(QStringLiteral("37,5"));
    block->Button8Click();
    poll();
    EXPECT_EQ(sim.setpoints.value(0), QByteArray("37.5"));
    const QString tooLong = QStringLiteral("1") + QString(78, QLatin1Char('0'));
    for (const QString& text : {QStringLiteral("abc"), tooLong}) {
        scriptedDialogs().clear();
        sim.clear();
        block->Edit1->setText(text);
        block->Button8Click();
        poll();
        EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")), QStringList{MessageTexts[27].current + QLatin1Char('\n') + block->caption()});
        EXPECT_TRUE(sim.setpoints.isEmpty());
        EXPECT_EQ(sim.requests.size(), 1);
    }
}

// Through the window: lines cut at LF, the unit from a whole field, sentinels, and
// numbers with the locale's separator.
TEST_F(Additel875WindowTest, RepliesAreCutAtLineEndsAndFillTheirRows)
{
    place(QStringLiteral("Additel 875 PC Block"));
    LocaleGuard comma(QLatin1Char(','));
    sim.identification = "Additel,ADT875-155,1.0";
    start();
    EXPECT_EQ(block->Label200->caption(), QStringLiteral("-40°C to 155°C"));
    EXPECT_EQ(block->Label198->caption(), QStringLiteral("155"));
    struct Case {
        QByteArray command;
        QByteArray line;
        int row;
        QString value;
        QString unit;
    };
    const Case cases[] = {
        {"TEMP:TARG?", "25.00,1001", 1, "25,00", "°C"},
        {"TEMP:TARG?", "1000.00,1001", 1, "1000,00", "°C"},
        {"TEMP:TARG?", "-INFINITY,1001", 1, "-1001,00", "°C"},
        {"MEAS:CH? PV", "CH1,nan,CH2,25.02,1001", 3, "-2001", "°C"},
        {"MEAS:TEMP?", "REF,1001,x", 5, "-2004", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        sim.overrides = {{c.command, c.line}};
        pollThrough(c.command);
        EXPECT_EQ(cell(1, c.row), c.value);
        EXPECT_EQ(cell(2, c.row), c.unit);
    }
    sim.overrides.clear();

    // A reply in two parts is one reply; a line nobody asked for is no reading.
    sim.splitAt = 4;
    pollThrough("TEMP:TARG?");
    EXPECT_EQ(cell(1, 1), QStringLiteral("25,00"));
    sim.splitAt = 0;
    const QStringList before = block->Memo1->lines().toStringList();
    sim.send("99.00,1001\r\n");
    ASSERT_TRUE(processEventsUntil([&] { return block->Memo1->lines().toStringList() != before; }));
    for (int row = 1; row <= 5; ++row)
        EXPECT_NE(cell(1, row), QStringLiteral("99,00")) << row;
}

// A block that has answered falls silent just as Start is pressed: the identification the
// Start asks goes unanswered, and so does every request while the connect watchdog's time
// runs out twice. Once the block answers again, the window identifies it and reads its
// rows within two of its waits.
TEST_F(Additel875WindowTest, ABlockSilentAcrossAStartIsIdentifiedAndReadWithinTwoWaitsOnceItAnswers)
{
    place(QStringLiteral("Additel 875 Block"));
    block->Timer1->setInterval(500);
    start();
    pollThrough("MEAS:CONT?");
    ASSERT_EQ(cell(1, 2), QStringLiteral("24.98"));
    sim.processValue = "31.50";
    sim.silent = true;
    sim.clear();
    block->Button9Click();
    NetworkWindowRun run(*block, sim);
    run.runFor(21000);
    ASSERT_FALSE(sim.requests.isEmpty());
    EXPECT_EQ(sim.requests.first(), QByteArray("*IDN?"));
    EXPECT_NE(cell(1, 2), QStringLiteral("31.50"));

    sim.silent = false;
    sim.clear();
    const qint64 waitMs = block->session().settings().cycle.watchdog.ms;
    EXPECT_TRUE(run.until(2 * waitMs, [&] { return cell(1, 2) == QStringLiteral("31.50"); }))
        << sim.requests.size() << " asked since the silence";
    ASSERT_FALSE(sim.requests.isEmpty());
    EXPECT_EQ(sim.requests.first(), QByteArray("*IDN?"));
    EXPECT_EQ(block->Label199->caption(), QStringLiteral("Additel,ADT875-660,875A12345,1.02"));
}

// While a query is awaited, a line in another query's form (a late answer) or a stray line
// answers nothing: taken for the awaited answer, every reading after it would be filed
// under the next row. The awaited answer, when it comes, fills its own row.
TEST_F(Additel875WindowTest, ALineInAnotherQuerysFormIsNeverTakenForTheAwaitedAnswer)
{
    place(QStringLiteral("Additel 875 PC Block"));
    start();
    for (int i = 0; i < 4; ++i)
        poll();
    const auto values = [&] {
        QStringList shown;
        for (int row = 1; row <= 5; ++row)
            shown << cell(1, row);
        return shown;
    };
    const QStringList own = values();
    ASSERT_EQ(own, (QStringList{"25.00", "24.98", "25.01", "25.02", "24.997"}));
    struct Case {
        QByteArray awaited;
        QByteArray stray;
    };
    const Case cases[] = {
        {"TEMP:TARG?", "PV,48.81,1001"},
        {"TEMP:TARG?", "#?~noise"},
        {"TEMP:TARG?", "Additel,ADT875-660,875A12345,1.02"},
        {"MEAS:CONT?", "45.50,1001"},
        {"MEAS:CONT?", "CH1,46.13,CH2,47.42,1001"},
        {"MEAS:CH? PV", "PV,48.81,1001"},
        {"MEAS:CH? PV", "REF,1001,44.684"},
        {"MEAS:TEMP?", "CH1,46.13,CH2,47.42,1001"},
        {"MEAS:TEMP?", "45.50,1001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stray.toStdString());
        holdTheAnswerTo(c.awaited);
        if (HasFatalFailure())
            return;
        const qsizetype logged = block->Memo1->lines().count();
        sim.send(c.stray + "\r\n");
        ASSERT_TRUE(processEventsUntil([&] { return block->Memo1->lines().count() > logged; }));
        EXPECT_TRUE(block->awaitingReply());
        EXPECT_EQ(values(), own);
        sim.holdReplies = false;
        sim.releaseHeldReplies();
        ASSERT_TRUE(processEventsUntil([&] { return !block->awaitingReply(); }));
        EXPECT_EQ(values(), own);
    }
}

// A stray byte the block sends between replies is line noise, no part of the answer it
// stands in front of: the answer behind it fills its rows and the cycle goes on. So also
// when the answer after the noise was lost: the time-out asks again, and the noise, still
// held in front of whatever comes, must not cost the new answer too.
TEST_F(Additel875WindowTest, AStrayByteInFrontOfAnAnswerCostsNeitherTheAnswerNorTheCycle)
{
    place(QStringLiteral("Additel 875 PC Block"));
    start();
    for (int i = 0; i < 4; ++i)
        poll();
    struct Case {
        const char* name;
        bool answerLost;
        QByteArray channel1;
        QByteArray setpoint;
    };
    const Case cases[] = {
        {"noise, then the answer", false, "31.25", "41.00"},
        {"noise, the answer lost, asked again at the time-out", true, "32.75", "42.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.channel1 = c.channel1;
        sim.setpoint = c.setpoint;
        holdTheAnswerTo("MEAS:CH? PV");
        if (HasFatalFailure())
            return;
        sim.send(QByteArray(1, char(0xFF)));
        ASSERT_TRUE(processEventsUntil([&] { return block->receiveBuffer().count() == 1; }));
        if (c.answerLost) {
            ASSERT_TRUE(sim.dropOldestHeldReply());
            sim.clear();
            Clock::advanceMs(10001);
            block->pollTick();
            ASSERT_TRUE(block->Memo1->lines().toStringList().join(QLatin1Char('\n')).contains(QStringLiteral("Restarted: ")));
            ASSERT_TRUE(processEventsUntil([&] { return sim.requests.contains("MEAS:CH? PV"); }));
        }
        sim.holdReplies = false;
        sim.releaseHeldReplies();
        ASSERT_TRUE(processEventsUntil([&] { return !block->awaitingReply(); }));
        EXPECT_EQ(cell(1, 3), QString::fromLatin1(c.channel1));
        EXPECT_EQ(cell(1, 4), QStringLiteral("25.02"));
        // The cycle goes on and reads every row again within twice the window's wait (a copy
        // of the channels' query asked again may hold it once for its own answer).
        EXPECT_TRUE(cycleUntil(
            [&] { return cell(1, 1) == QString::fromLatin1(c.setpoint) && cell(1, 2) == QStringLiteral("24.98"); },
            20000));
        EXPECT_EQ(cell(1, 3), QString::fromLatin1(c.channel1));
        EXPECT_EQ(cell(1, 5), QStringLiteral("24.997"));
    }
}

// A request the pacing timer sends before the connection is up goes nowhere: the log shows
// its text and that no byte of it was sent; once connected the requests go out as usual.
TEST_F(Additel875WindowTest, ARequestBeforeTheConnectionIsUpIsLoggedWithNoBytesSent)
{
    place(QStringLiteral("Additel 875 Block"));
    block->Button9Click();
    ASSERT_FALSE(block->connection().isOpen());
    block->Button11Click();
    const QStringList before = block->Memo1->lines().toStringList();
    EXPECT_TRUE(before.contains(QStringLiteral("0 bytes sent"))) << before.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(before.contains(QStringLiteral("not connected")));
    ASSERT_TRUE(processEventsUntil([&] { return block->connection().isOpen(); }));
    poll();
    EXPECT_TRUE(block->Memo1->lines().toStringList().contains(QStringLiteral("7 bytes sent")));
    EXPECT_EQ(sim.heard.left(7), QByteArray("*IDN?\r\n"));
}

// A block that answers the setpoint command with "OK": that line answers no query, so the
// setpoint row never shows -1000 for it, in the grid or the datalogger, and the reply to
// "TEMP:TARG?" that follows it lands in its row.
TEST_F(Additel875WindowTest, TheBlocksOkToASetpointIsNoReading)
{
    place(QStringLiteral("Additel 875 Block"));
    start();
    pollThrough("MEAS:CONT?");
    TDataloggerWindow* logger = datalogger();
    ASSERT_EQ(logger->DataGrid->cells(0, 1), QStringLiteral("1 ABlock  Setpoint"));
    sim.setpointAnswer = "OK";
    QStringList wrong;
    for (const char* setpoint : {"50", "51", "52", "53", "54", "55"}) {
        typeSetpointInDialog(block, QLatin1String(setpoint));
        for (int i = 0; i < 4; ++i) {
            poll();
            if (cell(1, 1) == QStringLiteral("-1000") || logger->DataGrid->cells(1, 1).toDouble() == -1000
                || cell(1, 2) != QStringLiteral("24.98"))
                wrong << cell(1, 1) + QStringLiteral(" / ") + cell(1, 2);
        }
        EXPECT_EQ(cell(1, 1), QLatin1String(setpoint) + QStringLiteral(".00"));
    }
    EXPECT_EQ(sim.setpoints.size(), 6);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1String(", ")).toStdString();
}

}
