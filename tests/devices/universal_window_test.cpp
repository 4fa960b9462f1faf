// The generic serial instrument window in the started program, talking to an
// instrument on a pseudo-terminal that echoes each string it hears.

#include "app/main_form.h"
#include "devices/readouts/universal_window.h"
#include "forms/forms.h"
#include "interface/interface_window.h"
#include "locale_guard.h"
#include "logger/datalogger_window.h"
#include "platform/app_paths.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "platform/port_names.h"
#include "services/text_tables.h"
#include "sim/pty_simulator.h"
#include "support/scripted_dialogs.h"
#include "support/started_program.h"
#include "support/test_files.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

// An instrument that answers every string ended by CR with the string and a CR.
class EchoSimulator : public PtySimulator {
public:
    EchoSimulator() : PtySimulator("\r")
    {
        setAnswer([this](const QByteArray& request) { return echoing_ ? request + "\r" : QByteArray(); });
    }
    ~EchoSimulator() override { stop(); }
    // A silent instrument still hears every string.
    void setEchoing(bool echoing)
    {
        update([&] { echoing_ = echoing; });
    }

private:
    bool echoing_ = true;
};

class UniversalWindowTest : public StartedProgramTest {
protected:
    void SetUp() override
    {
        StartedProgramTest::SetUp();
        ASSERT_TRUE(sim.isOpen());
        window = placeWindow<TUniversalWindow>(QStringLiteral("Quorvel Universal"), QStringLiteral("COM5"), &sim);
        ASSERT_NE(window, nullptr);
    }

    // The strings end with CR, which also ends the replies; the port is opened.
    static void prepare(TUniversalWindow* w, const QStringList& list)
    {
        w->Memo1->lines().setStrings(list);
        w->Memo4->lines().setStrings({QStringLiteral("13")});
        w->RadioButton10->setChecked(true);
        w->Button1Click();
    }
    // One tick of the reading timer, once the instrument has answered `requests` strings.
    static void readAfter(PtySimulator& s, TUniversalWindow* w, int requests)
    {
        ASSERT_TRUE(s.waitForRequests(requests));
        Clock::advanceMs(100);
        w->Timer1Timer();
    }
    void readAfter(int requests) { readAfter(sim, window, requests); }
    // With repeat on, strings "1.5" and "2.5": the first goes out and its answer does not come
    // within the window's time-out (row 1 reads missing), though it may still come.
    void firstStringTimedOut()
    {
        window->CheckBox3->setChecked(true);
        prepare(window, {"1.5", "2.5"});
        sim.setEchoing(false);
        window->Button2Click();
        ASSERT_TRUE(sim.waitForRequests(1));
        for (int t = 0; t <= TUniversalWindow::replyTimeoutMs; t += 100) {
            Clock::advanceMs(100);
            window->Timer1Timer();
        }
        ASSERT_EQ(cell(1, 1), QStringLiteral("-1000"));
    }
    // The empty list sent once, without Repeat, to an instrument that stays silent: what it
    // says from then on answers that send, line by line, each line in row 1.
    void awaitLines()
    {
        sim.setEchoing(false);
        const int asked = sim.requestsInAll();
        window->Button2Click();
        ASSERT_TRUE(sim.waitForRequests(asked + 1));
    }
    // Bytes the instrument says, then one tick.
    void receive(const QByteArray& bytes)
    {
        const int before = std::max(window->port().bytesWaiting(), 0);
        sim.send(bytes);
        ASSERT_TRUE(waitUntil([&] { return window->port().bytesWaiting() >= before + bytes.size(); }));
        Clock::advanceMs(100);
        window->Timer1Timer();
    }
    QStringList informationTexts() const { return scriptedDialogs().texts(QStringLiteral("information")); }
    QString cell(int col, int row) const { return window->StringGrid1->cells(col, row); }

    EchoSimulator sim;
    TUniversalWindow* window = nullptr;
};

TEST_F(UniversalWindowTest, IsCreatedIdleWithItsDefaults)
{
    EXPECT_EQ(window->Panel4->caption(), QStringLiteral("COM5"));
    EXPECT_EQ(window->Panel2->caption(), QStringLiteral("Universal Serial Interface"));
    EXPECT_EQ(window->Notebook1->activePage(), QStringLiteral("Strings"));
    EXPECT_EQ(window->StringGrid1->rowCount(), 3);
    EXPECT_EQ(cell(0, 1), QStringLiteral("Chan 1"));
    EXPECT_EQ(cell(0, 2), QStringLiteral("Chan 2"));
    EXPECT_EQ(cell(1, 0), QStringLiteral("Value"));
    EXPECT_EQ(cell(4, 0), QStringLiteral("Date"));
    EXPECT_EQ(cell(5, 1), QString());
    EXPECT_EQ(window->chosenLineSettings(), (LineSettings{9600, 8, 'N', 1}));
    EXPECT_EQ(window->terminatorChoice(), UniversalProtocol::Terminator::LF);
    EXPECT_FALSE(window->Button2->isEnabled());
    EXPECT_FALSE(window->Timer1->enabled());
    EXPECT_FALSE(window->port().isOpen());

    window->Button5Click();
    EXPECT_EQ(window->Notebook1->activePage(), QStringLiteral("Port Settings"));
    window->Button8Click();
    EXPECT_EQ(window->Notebook1->activePage(), QStringLiteral("Interface"));
    window->Button7Click();
    EXPECT_EQ(window->Notebook1->activePage(), QStringLiteral("Data Settings"));
}

TEST(UniversalOutStringsTest, TheLinesOfOutstringsBecomeTheSingleStrings)
{
    resetTestDoubles();
    writeFile(besideExecutable(QStringLiteral("outstrings.txt")), "*IDN?\r\nREAD?\r\n");
    TUniversalWindow window;
    EXPECT_EQ(window.ComboBox1->items(), (QStringList{"*IDN?", "READ?"}));
    EXPECT_EQ(window.ComboBox1->text(), QStringLiteral("*IDN?"));
    QFile::remove(besideExecutable(QStringLiteral("outstrings.txt")));
    TUniversalWindow without;
    EXPECT_TRUE(without.ComboBox1->items().isEmpty());
}

TEST_F(UniversalWindowTest, OpenPortAppliesTheChosenLineWithRtsAndDtr)
{
    window->ComboBox2->setItemIndex(1);   // 2400
    window->ComboBox4->setItemIndex(0);   // 7
    window->ComboBox5->setItemIndex(0);   // Even
    window->ComboBox6->setItemIndex(1);   // 1.5, applied as 2
    window->Button1Click();
    ASSERT_TRUE(window->port().isOpen());
    EXPECT_EQ(*window->port().lineSettings(), (LineSettings{2400, 7, 'E', 2}));
    EXPECT_TRUE(window->port().rtsRaised());
    EXPECT_TRUE(window->port().dtrRaised());
    EXPECT_TRUE(window->Button2->isEnabled());
    EXPECT_TRUE(window->Button4->isEnabled());
    // Nothing is read before the first send.
    EXPECT_FALSE(window->Timer1->enabled());
    EXPECT_TRUE(informationTexts().isEmpty());
}

TEST_F(UniversalWindowTest, APortThatCannotBeOpenedIsReported)
{
    clearTestComMappings();
    mapComNameForTest(QStringLiteral("COM5"), QStringLiteral("/nonexistent/tty"));
    window->Button1Click();
    EXPECT_EQ(informationTexts(), QStringList{MessageTexts[14].current + "\n\nCOM5 (/nonexistent/tty): no such device"});
    EXPECT_FALSE(window->port().isOpen());
    EXPECT_FALSE(window->Button2->isEnabled());
    EXPECT_FALSE(window->Button4->isEnabled());
}

TEST_F(UniversalWindowTest, TheTerminatorEndsAReplyAndTheFilterCutsItsReading)
{
    struct Case {
        RadioButton* terminator;
        bool includeAll;
        bool upperE;
        bool lowerE;
        QByteArray bytes;
        const char* reading;
        const char* shown;   // Label1
    };
    prepare(window, {});
    const Case cases[] = {
        {window->RadioButton15, false, false, false, QByteArray("12.5\r\n3\0", 8), "12.53", "12.53"},
        {window->RadioButton12, false, false, false, "-4.25\r\n", "-4.25", "-4.25"},
        {window->RadioButton13, false, false, false, "7\n\r", "7", "7"},
        {window->RadioButton10, false, true, false, "+12.5E3 degC\r", "+12.5E3", "+12.5E3 degC"},
        {window->RadioButton10, false, false, false, "+12.5E3 degC\r", "+12.53", "+12.5E3 degC"},
        {window->RadioButton10, false, false, true, "+12.5E3 degC\r", "+12.53e", "+12.5E3 degC"},
        // Terminators, CR and LF never enter the reading, whatever the filter.
        {window->RadioButton10, true, false, false, "+12.5E3 degC\r", "+12.5E3 degC", "+12.5E3 degC"},
        {window->RadioButton12, true, false, false, "OK 1\r\n", "OK 1", "OK 1"},
        {window->RadioButton15, true, false, false, QByteArray("x\ry\0", 4), "xy", "xy"},
    };
    awaitLines();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        c.terminator->setChecked(true);
        (c.includeAll ? window->RadioButton16 : window->RadioButton17)->setChecked(true);
        window->CheckBox4->setChecked(c.upperE);
        window->CheckBox5->setChecked(c.lowerE);
        receive(c.bytes);
        EXPECT_EQ(cell(1, 1), QString::fromLatin1(c.reading));
        EXPECT_EQ(window->Label10->caption(), QString::fromLatin1(c.reading));
        EXPECT_EQ(window->Label1->caption(), QString::fromLatin1(c.shown));
        EXPECT_EQ(window->Label196->caption(), QStringLiteral("1"));
        EXPECT_TRUE(window->lineBuffer().isEmpty());
        // With an empty list every reply goes into the first row.
        EXPECT_EQ(window->stringIndex(), 0);
    }
    // A terminator that is not the chosen one does not end a reply.
    window->RadioButton11->setChecked(true);
    receive("55\r");
    EXPECT_EQ(cell(1, 1), QStringLiteral("xy"));
    receive("6\n");
    EXPECT_EQ(cell(1, 1), QStringLiteral("556"));
    EXPECT_EQ(window->rawText().right(6), QByteArray("55\r6\n\r"));
}

TEST_F(UniversalWindowTest, TheDecimalOptionWritesTheLocaleSeparatorIntoTheReading)
{
    LocaleGuard comma(QLatin1Char(','));
    prepare(window, {});
    window->RadioButton11->setChecked(true);
    awaitLines();
    receive("12.5\n");
    EXPECT_EQ(cell(1, 1), QStringLiteral("12.5"));
    window->CheckBox6->setChecked(true);
    receive("12.5\n");
    EXPECT_EQ(cell(1, 1), QStringLiteral("12,5"));
    EXPECT_EQ(window->Label10->caption(), QStringLiteral("12,5"));
}

TEST_F(UniversalWindowTest, RepeatSendsTheListStringByStringAndFillsOneRowPerString)
{
    window->Edit1->setText(QStringLiteral("Bench"));
    window->CheckBox3->setChecked(true);
    prepare(window, {"10.5", "20.5", "30.5"});
    window->Button2Click();
    EXPECT_EQ(window->StringGrid1->rowCount(), 4);
    for (int row = 1; row <= 3; ++row) {
        EXPECT_EQ(cell(0, row), QStringLiteral("Chan %1").arg(row));
        EXPECT_EQ(cell(5, row), QStringLiteral("TRUE"));
    }
    EXPECT_TRUE(window->Timer1->enabled());
    EXPECT_FALSE(window->Button2->isEnabled());

    QStringList currentRows;
    for (int reply = 1; reply <= 4; ++reply) {
        readAfter(reply);
        currentRows << window->Label196->caption();
    }
    EXPECT_EQ(currentRows, (QStringList{"1", "2", "3", "1"}));
    ASSERT_TRUE(sim.waitForRequests(5));
    EXPECT_EQ(sim.requests().mid(0, 5), (QList<QByteArray>{"10.5", "20.5", "30.5", "10.5", "20.5"}));
    EXPECT_EQ(cell(1, 1), QStringLiteral("10.5"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("20.5"));
    EXPECT_EQ(cell(1, 3), QStringLiteral("30.5"));
    EXPECT_FALSE(cell(3, 3).isEmpty());
    EXPECT_FALSE(cell(4, 3).isEmpty());
    EXPECT_TRUE(window->Memo2->lines().toStringList().contains(QStringLiteral("OUT: 20.5")));
    EXPECT_TRUE(window->Memo2->lines().toStringList().contains(QStringLiteral(" <50> <48> <46> <53>")));
    EXPECT_TRUE(window->Memo2->lines().toStringList().contains(QStringLiteral("IN: 30.5<13>")));
    EXPECT_EQ(window->Memo5->lines().toStringList().mid(0, 3), (QStringList{"10.5", "20.5", "30.5"}));

    // The datalogger names each row by number, instrument name, row name and port, and
    // marks the row the window stored last.
    TDataloggerWindow* logger = datalogger();
    ASSERT_EQ(logger->liveChannelCount(), 3);
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(logger->DataGrid->cells(0, row), QStringLiteral("%1 Bench Chan %1 COM5").arg(row));
    EXPECT_EQ(logger->DataGrid->cells(5, 1), QStringLiteral("*"));
    EXPECT_EQ(logger->DataGrid->cells(5, 2), QString());
    EXPECT_EQ(logger->DataGrid->cells(6, 2), QStringLiteral("TRUE"));
    EXPECT_EQ(logger->DataGrid->cells(7, 2), QStringLiteral("FALSE"));
    EXPECT_DOUBLE_EQ(logger->DataGrid->cells(1, 3).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(), 30.5);
}

TEST_F(UniversalWindowTest, WithoutRepeatOnlyTheFirstStringGoesAndFurtherRepliesTakeTheNextRows)
{
    prepare(window, {"1", "2"});
    window->Button2Click();
    EXPECT_FALSE(window->Button2->isEnabled());
    readAfter(1);
    EXPECT_TRUE(window->Button2->isEnabled());
    EXPECT_FALSE(sim.waitForRequests(2, 100));
    receive("7\r");
    EXPECT_EQ(cell(1, 1), QStringLiteral("1"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("7"));
    EXPECT_EQ(window->stringIndex(), 0);

    // The single string's reply goes into the row of the string index.
    window->ComboBox1->setText(QStringLiteral("8"));
    window->Button4Click();
    readAfter(2);
    EXPECT_EQ(cell(1, 1), QStringLiteral("8"));
    EXPECT_EQ(window->ComboBox1->items(), QStringList{"8"});
    EXPECT_TRUE(window->CheckBox8->checked());
    EXPECT_FALSE(window->CheckBox7->checked());
}

// What holds nothing of a reading (line noise, a lone line end, a stray byte) answers no
// string, and a line that comes while no string awaits its answer (in a repeat delay) is
// owed to none: neither takes a row, and each string's own answer still reaches its row.
TEST_F(UniversalWindowTest, ALineThatIsNoAnswerTakesNoRow)
{
    struct Case {
        const char* name;
        int repeatDelay;       // item of the delay choice
        bool beforeAnswer;     // the stray line comes while "1.5" awaits its answer
        QByteArray stray;
    } cases[] = {
        {"noise", 0, true, "#?~noise\r"},
        {"a lone line end", 0, true, "\r"},
        {"a stray byte", 0, true, "\xff\r"},
        {"a reading nothing asked for", 2, false, "9.5\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->Button1Click();
        window->CheckBox3->setChecked(true);
        window->ComboBox3->setItemIndex(c.repeatDelay);
        prepare(window, {"1.5", "2.5"});
        const int asked = sim.requestsInAll();
        sim.holdReplies(c.beforeAnswer);
        window->Button2Click();
        ASSERT_TRUE(sim.waitForRequests(asked + 1));
        if (!c.beforeAnswer) {
            // The whole answer at the port, not its first bytes: on a loaded machine the
            // tick could read "1." alone.
            ASSERT_TRUE(answered(sim, *window));
            Clock::advanceMs(100);
            window->Timer1Timer();
            ASSERT_EQ(cell(1, 1), QStringLiteral("1.5"));
        }
        receive(c.stray);
        // Nothing filed: the row awaited (or the next one) has no time yet.
        EXPECT_EQ(cell(3, c.beforeAnswer ? 1 : 2), QString());
        if (c.beforeAnswer) {
            sim.releaseRepliesBefore(sim.requestsInAll());
            sim.holdReplies(false);
        }
        for (int t = 0; t < 3000 && cell(1, 2) != QStringLiteral("2.5"); t += 100) {
            waitUntil([&] { return window->port().bytesWaiting() > 0; }, 200);
            Clock::advanceMs(100);
            window->Timer1Timer();
            window->Timer2Timer();
            EXPECT_NE(cell(1, 2), QStringLiteral("1.5"));
            EXPECT_NE(cell(1, 2), QStringLiteral("9.5"));
        }
        EXPECT_EQ(cell(1, 1), QStringLiteral("1.5"));
        EXPECT_EQ(cell(1, 2), QStringLiteral("2.5"));
        // Stopped before the next case: the list is not sent again. A string already sent
        // again is answered and read here, or the next case would take its answer (and its
        // count of strings heard) for its own.
        window->CheckBox3->setChecked(false);
        ASSERT_TRUE(answered(sim, *window));
        Clock::advanceMs(100);
        window->Timer1Timer();
        for (int row = 1; row <= 2; ++row)
            for (int col : {1, 3})
                window->StringGrid1->setCell(col, row, QString());
    }
}

TEST_F(UniversalWindowTest, AReplySplitOverTwoTicksTriggersOneRepeat)
{
    sim.setEchoing(false);
    window->CheckBox3->setChecked(true);
    prepare(window, {"A", "B"});
    window->Button2Click();
    ASSERT_TRUE(sim.waitForRequests(1));
    receive("12.");
    EXPECT_FALSE(sim.waitForRequests(2, 100));
    EXPECT_EQ(window->lineBuffer(), QByteArray("12."));
    receive("5\r");
    ASSERT_TRUE(sim.waitForRequests(2));
    EXPECT_EQ(sim.requests().last(), QByteArray("B"));
    EXPECT_FALSE(sim.waitForRequests(3, 100));
    EXPECT_EQ(cell(1, 1), QStringLiteral("12.5"));
}

TEST_F(UniversalWindowTest, AListenerSendsTheListAgainAtEachCompleteReply)
{
    sim.setEchoing(false);
    window->CheckBox1->setChecked(true);
    prepare(window, {"A", "B"});
    window->Button2Click();
    ASSERT_TRUE(sim.waitForRequests(1));
    receive("1.");
    EXPECT_FALSE(sim.waitForRequests(2, 100));
    receive("5\r");
    ASSERT_TRUE(sim.waitForRequests(2));
    // The list starts again from its first string.
    EXPECT_EQ(sim.requests(), (QList<QByteArray>{"A", "A"}));
    EXPECT_EQ(window->stringIndex(), 0);
    EXPECT_EQ(cell(1, 1), QStringLiteral("1.5"));
}

TEST_F(UniversalWindowTest, ARepeatDelayCountsDownBeforeTheNextString)
{
    window->CheckBox3->setChecked(true);
    window->ComboBox3->setItemIndex(2);   // 1 sec
    prepare(window, {"1", "2"});
    window->Button2Click();
    readAfter(1);
    EXPECT_TRUE(window->Timer2->enabled());
    QStringList countdown;
    while (window->Timer2->enabled() && countdown.size() < 10) {
        EXPECT_FALSE(sim.waitForRequests(2, 20));
        Clock::advanceMs(200);
        window->Timer2Timer();
        countdown << window->Label13->caption();
    }
    EXPECT_EQ(countdown, (QStringList{"0.80", "0.60", "0.40", "0.20", ""}));
    ASSERT_TRUE(sim.waitForRequests(2));
    EXPECT_EQ(sim.requests().last(), QByteArray("2"));

    // A string the user sends while a delay counts takes the delayed one's place, so
    // only one string at a time waits for its reply.
    readAfter(2);
    Clock::advanceMs(400);
    window->Timer2Timer();
    EXPECT_EQ(window->Label13->caption(), QStringLiteral("0.60"));
    window->ComboBox1->setText(QStringLiteral("9"));
    window->Button4Click();
    EXPECT_FALSE(window->Timer2->enabled());
    EXPECT_EQ(window->Label13->caption(), QString());
    ASSERT_TRUE(sim.waitForRequests(3));
    EXPECT_EQ(sim.requests().last(), QByteArray("9"));
}

TEST_F(UniversalWindowTest, AnEmptyListLeavesTheGridAndStillSendsTheBeforeAndAfterBytes)
{
    prepare(window, {});
    window->Memo3->lines().setStrings({QStringLiteral("2")});
    window->Memo4->lines().setStrings({QStringLiteral("3")});
    window->Button2Click();
    ASSERT_TRUE(sim.waitForBytes(2));
    EXPECT_EQ(sim.receivedText(), QByteArray("\x02\x03"));
    EXPECT_EQ(window->StringGrid1->rowCount(), 3);
    EXPECT_EQ(cell(5, 1), QString());
    EXPECT_EQ(window->Memo2->lines().toStringList(), (QStringList{"OUT: ", " <2>"}));
}

TEST_F(UniversalWindowTest, BeforeAndAfterValuesThatAreNoByteAreReportedAndNotSent)
{
    prepare(window, {"Q"});
    window->Memo3->lines().setStrings({"256", "-1", "x", " 7 "});
    window->Button2Click();
    ASSERT_TRUE(sim.waitForRequests(1));
    EXPECT_EQ(sim.receivedText(), QByteArray("\x07Q\r"));
    ASSERT_EQ(informationTexts().size(), 1);
    EXPECT_TRUE(informationTexts().first().contains(QStringLiteral("256, -1"))) << informationTexts().first().toStdString();
    EXPECT_EQ(window->Memo2->lines().toStringList(), (QStringList{"OUT: Q", " <7> <81>"}));
    // Reported once, not at every send.
    window->Button2Click();
    ASSERT_TRUE(sim.waitForRequests(2));
    EXPECT_EQ(informationTexts().size(), 1);
}

TEST_F(UniversalWindowTest, ASingleStringOverOneHundredCharactersIsRefused)
{
    prepare(window, {});
    window->ComboBox1->setText(QString(150, QLatin1Char('x')));
    window->Button4Click();
    ASSERT_EQ(informationTexts().size(), 1);
    EXPECT_TRUE(informationTexts().first().contains(QStringLiteral("100 characters")));
    EXPECT_FALSE(sim.waitForBytes(1, 100));
    EXPECT_TRUE(window->ComboBox1->items().isEmpty());
    EXPECT_FALSE(window->Timer1->enabled());

    window->ComboBox1->setText(QString(100, QLatin1Char('y')));
    window->Button4Click();
    ASSERT_TRUE(sim.waitForRequests(1));
    EXPECT_EQ(sim.requests().first(), QByteArray(100, 'y'));
}

TEST_F(UniversalWindowTest, WithRepeatASilentInstrumentShowsMissingRowsAndGetsTheNextString)
{
    window->CheckBox3->setChecked(true);
    prepare(window, {"1.5", "2.5"});
    window->Button2Click();
    ASSERT_TRUE(sim.waitForRequests(1));
    sim.setEchoing(false);
    readAfter(1);
    // "2.5" went out and is never answered.
    ASSERT_TRUE(sim.waitForRequests(2));
    const int heard = 2;
    for (int t = 0; t < 9800; t += 100) {
        Clock::advanceMs(100);
        window->Timer1Timer();
    }
    EXPECT_FALSE(sim.waitForRequests(heard + 1, 100));
    EXPECT_EQ(cell(1, 1), QStringLiteral("1.5"));
    // The time-out, then the wait for an answer that may still come.
    // (As long again as the window waited for it, and the late-answer time.)
    const int holdMs = 2 * TUniversalWindow::replyTimeoutMs + window->session().settings().exchange.matching.lateAnswerMs;
    // The clock stops once the next string is out: the instrument hears it in its own
    // (real) time, and ticks meanwhile would count towards that string's time-out.
    const auto nextStringOut = [&] {
        return window->session().awaitingReply()
               && !window->Memo2->lines().toStringList().filter(QStringLiteral("Restarted: ")).isEmpty();
    };
    for (int t = 0; t < holdMs + 500 && !nextStringOut(); t += 100) {
        Clock::advanceMs(100);
        window->Timer1Timer();
    }
    ASSERT_TRUE(sim.waitForRequests(heard + 1));
    EXPECT_EQ(sim.requests().last(), QByteArray("1.5"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("-1000"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("-1000"));
    EXPECT_EQ(window->Memo2->lines().toStringList().filter(QStringLiteral("Restarted: ")).size(), 1);
    EXPECT_DOUBLE_EQ(datalogger()->DataGrid->cells(1, 1).toDouble(), -1000);

    // Without Repeat the window waits for the user.
    window->CheckBox3->setChecked(false);
    const int now = sim.requestCount();
    for (int t = 0; t < 25000; t += 1000) {
        Clock::advanceMs(1000);
        window->Timer1Timer();
    }
    EXPECT_FALSE(sim.waitForRequests(now + 1, 100));
}

TEST_F(UniversalWindowTest, WithRepeatAnAnswerAfterTheTimeOutIsNeverFiledUnderTheNextString)
{
    window->CheckBox3->setChecked(true);
    prepare(window, {"1.5", "2.5"});
    // The echoes wait until the test lets them go, however fast the machine.
    sim.holdReplies(true);
    window->Button2Click();
    ASSERT_TRUE(sim.waitForRequests(1));
    // The ten seconds pass before "1.5" is echoed.
    for (int t = 0; t <= 10000; t += 100) {
        Clock::advanceMs(100);
        window->Timer1Timer();
    }
    EXPECT_EQ(cell(1, 1), QStringLiteral("-1000"));
    ASSERT_TRUE(sim.waitUntilLineHeard());
    sim.releaseRepliesBefore(sim.requestsInAll());
    sim.holdReplies(false);
    ASSERT_TRUE(sim.waitForReplies(1));
    ASSERT_TRUE(waitUntil([&] { return window->port().bytesWaiting() > 0; }));
    // Well inside the next string's own time-out; a loaded machine may be slow to hear it
    // and to echo it, so each tick gives the simulator a moment of real time.
    for (int t = 0; t < 8000 && cell(1, 2) != QStringLiteral("2.5"); t += 100) {
        Clock::advanceMs(100);
        window->Timer1Timer();
        EXPECT_NE(cell(1, 2), QStringLiteral("1.5"));
        if (sim.waitForRequests(2, 50))
            waitUntil([&] { return window->port().bytesWaiting() > 0; }, 1000);
    }
    EXPECT_EQ(cell(1, 2), QStringLiteral("2.5"));
    EXPECT_EQ(sim.requests().mid(0, 2), (QList<QByteArray>{"1.5", "2.5"}));
}

// An instrument that echoes every string late, by the program's clock: 13 s (past the
// time-out and the first seconds after it) or 20 s (twice the time-out). Its answers say
// nothing of the string they answer; round after round, none is ever shown or handed to the
// datalogger under another string's row, and each string's own answer does reach its row.
class UniversalLateAnswerTest : public UniversalWindowTest, public ::testing::WithParamInterface<int> {};

TEST_P(UniversalLateAnswerTest, WithRepeatAnAnswerUpToTwiceTheTimeOutLateIsNeverFiledUnderAnotherString)
{
    const qint64 lateMs = GetParam();
    const QStringList strings{"1.5", "2.5"};
    window->CheckBox3->setChecked(true);
    prepare(window, strings);
    sim.setEchoing(false);
    window->Button2Click();
    ASSERT_TRUE(sim.waitForRequests(1));
    // The program time each string went out at, and whether its echo was sent.
    struct Sent {
        QByteArray string;
        qint64 atMs;
        bool answered = false;
    };
    std::vector<Sent> sent{{sim.requests().last(), Clock::monotonicMs()}};

    QStringList wrong;
    const auto keepWrong = [&wrong](const QString& seen) {
        if (!wrong.contains(seen))
            wrong << seen;
    };
    std::vector<int> shown(std::size_t(strings.size()) + 1, 0);   // times each row came to show its own answer
    const qint64 endMs = Clock::monotonicMs() + 7 * (lateMs + 1000);
    constexpr int tickMs = 250;
    while (Clock::monotonicMs() < endMs) {
        Clock::advanceMs(tickMs);
        // Each answer comes once its time has come.
        for (Sent& s : sent)
            if (!s.answered && Clock::monotonicMs() >= s.atMs + lateMs) {
                s.answered = true;
                const int before = std::max(window->port().bytesWaiting(), 0);
                sim.send(s.string + "\r");
                ASSERT_TRUE(waitUntil([&] { return window->port().bytesWaiting() >= before + s.string.size() + 1; }));
            }
        std::vector<QString> was;
        for (int row = 1; row <= strings.size(); ++row)
            was.push_back(cell(1, row));
        window->Timer1Timer();
        // The Send button stays grey from a send until the next tick.
        if (!window->Button2->isEnabled()) {
            ASSERT_TRUE(sim.waitForRequests(int(sent.size()) + 1));
            sent.push_back({sim.requests().last(), Clock::monotonicMs()});
        }
        for (int row = 1; row <= strings.size(); ++row) {
            const QString value = cell(1, row);
            if (value == strings[row - 1] && was[std::size_t(row - 1)] != value)
                ++shown[std::size_t(row)];
            if (!value.isEmpty() && value != QStringLiteral("-1000") && value != strings[row - 1])
                keepWrong(QStringLiteral("Chan %1: %2").arg(row).arg(value));
        }
        TDataloggerWindow* logger = datalogger();
        for (int row = 1; row <= logger->liveChannelCount(); ++row) {
            const QString name = logger->DataGrid->cells(0, row);
            const double value = parseNumberOr(logger->DataGrid->cells(1, row), -1000);
            for (int channel = 1; channel <= strings.size(); ++channel)
                if (name.contains(QStringLiteral("Chan %1 ").arg(channel)) && value != -1000
                    && value != strings[channel - 1].toDouble())
                    keepWrong(name + QStringLiteral(": ") + logger->DataGrid->cells(1, row));
        }
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QStringLiteral(", ")).toStdString();
    // Every string went out again and again, each in turn, and its answers were its row's.
    ASSERT_GE(sent.size(), 6u);
    for (std::size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ(sent[i].string, strings[qsizetype(i % 2)].toLatin1()) << i;
    EXPECT_GE(shown[1], 2);
    EXPECT_GE(shown[2], 2);
}

INSTANTIATE_TEST_SUITE_P(Late, UniversalLateAnswerTest, ::testing::Values(13000, 20000),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param / 1000) + "s"; });

// While the answer to a string given up on may still come, a string the user sends waits in
// the place of the one the repeat would send: once the late answer came (filed in its own
// row, and logged before anything goes out), only the user's string goes, and its answer
// takes the row of the string index.
TEST_F(UniversalWindowTest, AStringSentWhileALateAnswerMayComeTakesTheWaitingStringsPlace)
{
    firstStringTimedOut();
    if (HasFatalFailure())
        return;
    window->ComboBox1->setText(QStringLiteral("9"));
    window->Button4Click();
    EXPECT_FALSE(sim.waitForRequests(2, 100));

    receive("1.5\r");
    Clock::advanceMs(100);
    window->Timer1Timer();
    ASSERT_TRUE(sim.waitForRequests(2));
    EXPECT_FALSE(sim.waitForRequests(3, 200));
    EXPECT_EQ(sim.requests(), (QList<QByteArray>{"1.5", "9"}));
    EXPECT_EQ(cell(1, 1), QStringLiteral("1.5"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("-1000"));
    const QStringList log = window->Memo2->lines().toStringList();
    ASSERT_TRUE(log.contains(QStringLiteral("OUT: 9"))) << log.join(QLatin1Char('|')).toStdString();
    EXPECT_LT(log.indexOf(QStringLiteral("IN: 1.5<13>")), log.indexOf(QStringLiteral("OUT: 9")));

    receive("9\r");
    EXPECT_EQ(cell(1, 2), QStringLiteral("9"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("1.5"));
}

// The answer to a string given up on at a time-out is filed in that string's row; one to a
// string sent before the port was opened again belongs to no row of the new start, however
// a time-out since left it owed.
TEST_F(UniversalWindowTest, AnAnswerToAStringSentBeforeTheStartIsNeverFiledAfterIt)
{
    prepare(window, {"1.5", "2.5"});
    sim.setEchoing(false);
    window->Button2Click();
    ASSERT_TRUE(sim.waitForRequests(1));
    window->Button1Click();
    ASSERT_TRUE(window->port().isOpen());
    // Its answer comes within the time it is owed.
    Clock::advanceMs(1000);
    receive("7.5\r");
    for (int t = 0; t < 1000; t += 100) {
        Clock::advanceMs(100);
        window->Timer1Timer();
    }
    EXPECT_EQ(cell(1, 1), QString());
    EXPECT_EQ(cell(1, 2), QString());

    // The strings sent after the start are answered in their own rows.
    sim.setEchoing(true);
    window->Button2Click();
    ASSERT_TRUE(sim.waitForRequests(2));
    ASSERT_TRUE(waitUntil([&] { return window->port().bytesWaiting() >= 4; }));
    Clock::advanceMs(100);
    window->Timer1Timer();
    EXPECT_EQ(cell(1, 1), QStringLiteral("1.5"));
    EXPECT_EQ(cell(1, 2), QString());
}

// A late answer longer than the window keeps of a reply still incomplete at a tick is kept
// while it is owed, and filed whole in its own string's row when its end comes.
TEST_F(UniversalWindowTest, ALongAnswerOwedAfterTheTimeOutIsKeptOverTicksAndFiledInItsRow)
{
    firstStringTimedOut();
    if (HasFatalFailure())
        return;
    const QByteArray head(TUniversalWindow::longestIncompleteReply + 1, '7');
    receive(head);
    EXPECT_EQ(window->lineBuffer().size(), head.size());
    receive("\r");
    EXPECT_EQ(cell(1, 1), QString::fromLatin1(head));
    EXPECT_EQ(cell(1, 2), QStringLiteral("-1000"));
}

TEST_F(UniversalWindowTest, ReceivedTextStaysWithinItsBuffersAndAnOverlongReplyIsDroppedWhole)
{
    prepare(window, {});
    window->RadioButton11->setChecked(true);
    awaitLines();
    // Too long for the line buffer within one tick: nothing of it is a reading.
    receive(QByteArray(150, '7') + "8\n");
    EXPECT_EQ(cell(1, 1), QString());
    EXPECT_TRUE(window->lineBuffer().isEmpty());
    // An incomplete reply of more than 98 bytes at the end of a tick is dropped, its end too.
    receive(QByteArray(99, '1'));
    EXPECT_TRUE(window->lineBuffer().isEmpty());
    receive("5\n");
    EXPECT_EQ(cell(1, 1), QString());
    receive("9.5\n");
    EXPECT_EQ(cell(1, 1), QStringLiteral("9.5"));
    // A reply of 98 bytes spread over ticks is kept.
    receive(QByteArray(97, '2'));
    receive("3\n");
    EXPECT_EQ(cell(1, 1), QString(97, QLatin1Char('2')) + QLatin1Char('3'));

    for (int chunk = 0; chunk < 6; ++chunk)
        receive(QByteArray(2000, char('a' + chunk)));
    EXPECT_EQ(window->rawText().size(), TUniversalWindow::rawTextCapacity);
    EXPECT_TRUE(window->rawText().endsWith(QByteArray(2000, 'f')));
}

TEST_F(UniversalWindowTest, TheLogIsClearedWithTheRawTextPastFortyLines)
{
    prepare(window, {});
    window->RadioButton11->setChecked(true);
    for (int i = 0; i < 41; ++i)
        receive("1\n");
    EXPECT_EQ(window->Memo2->lines().count(), 41);
    receive("2\n");
    EXPECT_EQ(window->Memo2->lines().toStringList(), QStringList{"IN: 2<10>"});
    EXPECT_EQ(window->rawText(), QByteArray("2\n\r"));
    window->Memo5->onDblClick();
    EXPECT_TRUE(window->rawText().isEmpty());
    EXPECT_EQ(window->Memo2->lines().count(), 0);
}

TEST_F(UniversalWindowTest, TypingInTheListKeepsItsLinesShortAndEnterSendsIt)
{
    window->Button1Click();
    window->Memo4->lines().setStrings({QStringLiteral("13")});
    const auto type = [&](int key, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(window->Memo1, &press);
    };
    for (int i = 0; i < 25; ++i)
        type(Qt::Key_A, QStringLiteral("a"));
    EXPECT_EQ(window->Memo1->lines().toStringList(), (QStringList{QString(20, 'a'), QString(4, 'a')}));
    type(Qt::Key_Return, QStringLiteral("\r"));
    ASSERT_TRUE(sim.waitForRequests(1));
    EXPECT_EQ(sim.requests().first(), QByteArray(20, 'a'));
    EXPECT_EQ(window->StringGrid1->rowCount(), 3);
    EXPECT_EQ(window->Memo1->lines().count(), 3);
    window->Memo1->onDblClick();
    EXPECT_EQ(window->Memo1->lines().count(), 0);
}

TEST_F(UniversalWindowTest, TwoWindowsKeepTheirOwnPortsRowsAndStringIndexes)
{
    EchoSimulator other;
    ASSERT_TRUE(other.isOpen());
    auto* second = placeWindow<TUniversalWindow>(QStringLiteral("Quorvel Universal"), QStringLiteral("COM6"), &other);
    ASSERT_NE(second, nullptr);
    window->Edit1->setText(QStringLiteral("One"));
    second->Edit1->setText(QStringLiteral("Two"));
    prepare(window, {"1", "2", "3"});
    prepare(second, {"7", "8"});
    window->Button2Click();
    second->Button2Click();
    readAfter(1);
    readAfter(other, second, 1);
    window->ComboBox1->setText(QStringLiteral("5"));
    window->Button4Click();   // the single string: the first window's index stays
    readAfter(2);

    EXPECT_EQ(sim.requests(), (QList<QByteArray>{"1", "5"}));
    EXPECT_EQ(other.requests(), QList<QByteArray>{"7"});
    EXPECT_EQ(window->StringGrid1->rowCount(), 4);
    EXPECT_EQ(second->StringGrid1->rowCount(), 3);
    EXPECT_EQ(window->stringIndex(), 2);
    EXPECT_EQ(second->stringIndex(), 1);
    EXPECT_EQ(second->StringGrid1->cells(1, 1), QStringLiteral("7"));
    EXPECT_EQ(second->StringGrid1->cells(1, 2), QString());
    EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("1"));

    // Opening one port again leaves the other open.
    second->Button1Click();
    EXPECT_TRUE(window->port().isOpen());
    EXPECT_NE(window->port().devicePath(), second->port().devicePath());

    TDataloggerWindow* logger = datalogger();
    ASSERT_EQ(logger->liveChannelCount(), 5);
    EXPECT_EQ(logger->DataGrid->cells(0, 4), QStringLiteral("4 Two Chan 1 COM6"));
    EXPECT_EQ(logger->DataGrid->cells(5, 4), QStringLiteral("*"));
    EXPECT_EQ(logger->DataGrid->cells(5, 2), QStringLiteral("*"));
}

// ---------------------------------------------------------------- the setup file

class UniversalSetupFileTest : public UniversalWindowTest {
protected:
    QString path(const QString& name) const { return besideExecutable(name); }
    void saveTo(const QString& file)
    {
        scriptedDialogs().answerText(file);
        window->Button10MouseUp(Qt::LeftButton, Qt::NoModifier);
    }
    void loadFrom(const QString& file)
    {
        scriptedDialogs().answerText(file);
        window->Button9MouseUp(Qt::LeftButton, Qt::NoModifier);
    }
};

TEST_F(UniversalSetupFileTest, TheDefaultsNamedXAreSavedAsTheseBytes)
{
    window->Edit1->setText(QStringLiteral("X"));
    saveTo(path(QStringLiteral("x.cfg")));
    ASSERT_EQ(scriptedDialogs().shown.size(), 1u);
    EXPECT_EQ(scriptedDialogs().shown[0].kind, QStringLiteral("save"));
    EXPECT_EQ(scriptedDialogs().shown[0].text, QStringLiteral("Interface Config File (*.cfg)"));
    const QByteArray bytes = readFile(path(QStringLiteral("x.cfg")));
    ASSERT_EQ(bytes.size(), 6628);
    EXPECT_EQ(bytes.mid(4, 4), QByteArray::fromHex("80250000"));
    EXPECT_EQ(bytes.mid(18, 3), QByteArray::fromHex("080000"));
    EXPECT_EQ(bytes.mid(28, 2), QByteArray::fromHex("0158"));
    EXPECT_EQ(bytes.mid(100, 4), QByteArray::fromHex("02000000"));

    // "1.5" stop bits are kept as code 1 (and applied as 2).
    window->ComboBox6->setItemIndex(1);
    saveTo(path(QStringLiteral("x.cfg")));
    EXPECT_EQ(readFile(path(QStringLiteral("x.cfg"))).at(20), '\x01');
}

TEST_F(UniversalSetupFileTest, ASetupComesBackAsTheRecordKeepsIt)
{
    window->ComboBox2->setItemIndex(4);   // 19200
    window->ComboBox4->setItemIndex(0);   // 7
    window->ComboBox5->setItemIndex(1);   // Odd
    window->ComboBox6->setItemIndex(2);   // 2
    window->Edit1->setText(QStringLiteral("Readout"));
    // Eleven integer lines: ten are kept; "x" takes no slot and 0 marks an empty one.
    window->Memo3->lines().setStrings({"0", "x", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
    window->Memo4->lines().setStrings({"300", "13", "10"});
    QStringList list{QString(101, QLatin1Char('L')), QString()};
    for (int i = 2; i < 22; ++i)
        list << QStringLiteral("s%1").arg(i);
    window->Memo1->lines().setStrings(list);
    window->ComboBox1->addItems({"a", "", "b"});
    window->RadioButton13->setChecked(true);
    window->CheckBox4->setChecked(true);
    window->CheckBox6->setChecked(true);
    window->CheckBox3->setChecked(true);
    window->CheckBox1->setChecked(true);
    window->ComboBox3->setItemIndex(4);
    saveTo(path(QStringLiteral("setup.cfg")));
    // 300 is no byte: reported, and not kept wrapped.
    ASSERT_EQ(informationTexts().size(), 1);
    EXPECT_TRUE(informationTexts().first().contains(QStringLiteral("300")));
    EXPECT_EQ(readFile(path(QStringLiteral("setup.cfg"))).mid(89, 3), QByteArray("\x0d\x0a\x00", 3));

    // A new window, its setup loaded.
    scriptedDialogs().clear();
    auto* other = placeWindow<TUniversalWindow>(QStringLiteral("Quorvel Universal"), QStringLiteral("COM6"));
    ASSERT_NE(other, nullptr);
    scriptedDialogs().answerText(path(QStringLiteral("setup.cfg")));
    other->Button9MouseUp(Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")), QStringList());
    EXPECT_EQ(other->chosenLineSettings(), (LineSettings{19200, 7, 'O', 2}));
    EXPECT_EQ(other->ComboBox6->itemIndex(), 2);
    EXPECT_EQ(other->Edit1->text(), QStringLiteral("Readout"));
    EXPECT_EQ(other->Memo3->lines().toStringList(), (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    EXPECT_EQ(other->Memo4->lines().toStringList(), (QStringList{"13", "10"}));
    QStringList restored{QString(100, QLatin1Char('L'))};
    for (int i = 2; i < 21; ++i)
        restored << QStringLiteral("s%1").arg(i);
    EXPECT_EQ(other->Memo1->lines().toStringList(), restored);
    EXPECT_EQ(other->ComboBox1->items(), (QStringList{"a", "b"}));
    EXPECT_EQ(other->ComboBox1->text(), QStringLiteral("a"));
    EXPECT_EQ(other->terminatorChoice(), UniversalProtocol::Terminator::LFCR);
    EXPECT_TRUE(other->CheckBox4->checked());
    EXPECT_FALSE(other->CheckBox5->checked());
    EXPECT_TRUE(other->CheckBox6->checked());
    EXPECT_TRUE(other->CheckBox3->checked());
    EXPECT_TRUE(other->CheckBox1->checked());
    EXPECT_EQ(other->ComboBox3->text(), QStringLiteral("5 sec"));
}

TEST_F(UniversalSetupFileTest, AFileThatCannotBeReadLeavesTheWindowAsItWas)
{
    window->Edit1->setText(QStringLiteral("Before"));
    window->Memo1->lines().setStrings({"A"});
    SerialSetupRecord setup;
    setup.baudRate = 2400;
    setup.dataBits = 7;
    setup.name = QStringLiteral("After");
    writeFile(path(QStringLiteral("short.cfg")), writeSerialSetupRecord(setup).left(6627));
    loadFrom(path(QStringLiteral("short.cfg")));
    EXPECT_EQ(informationTexts(), QStringList{"Cannot open file"});
    EXPECT_EQ(window->Edit1->text(), QStringLiteral("Before"));
    EXPECT_EQ(window->Memo1->lines().toStringList(), QStringList{"A"});
    EXPECT_EQ(window->chosenLineSettings().baud, 9600);

    // Missing files are ignored silently, by the dialog or as the default.
    scriptedDialogs().clear();
    loadFrom(path(QStringLiteral("missing.cfg")));
    window->Button9MouseUp(Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(scriptedDialogs().texts(), QStringList{"Interface Config File (*.cfg)"});
    EXPECT_EQ(window->Edit1->text(), QStringLiteral("Before"));
}

TEST_F(UniversalSetupFileTest, AStoredValueThatMatchesNoChoiceLeavesThatChoice)
{
    struct Case {
        qint32 baud;
        quint8 parity;
        quint8 stopBits;
        qint32 terminator;
        qint32 delay;
    };
    const Case cases[] = {{600, 3, 3, 5, 6}, {-1, 255, 255, -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.baud);
        window->ComboBox2->setItemIndex(1);
        window->ComboBox5->setItemIndex(1);
        window->ComboBox6->setItemIndex(1);
        window->RadioButton12->setChecked(true);
        window->ComboBox3->setItemIndex(3);
        SerialSetupRecord setup;
        setup.baudRate = c.baud;
        setup.dataBits = 7;
        setup.parity = c.parity;
        setup.stopBits = c.stopBits;
        setup.terminator = c.terminator;
        setup.repeatDelay = c.delay;
        writeFile(path(QStringLiteral("odd.cfg")), writeSerialSetupRecord(setup));
        loadFrom(path(QStringLiteral("odd.cfg")));
        EXPECT_EQ(window->chosenLineSettings(), (LineSettings{2400, 7, 'O', 2}));
        EXPECT_EQ(window->ComboBox6->itemIndex(), 1);
        EXPECT_EQ(window->terminatorChoice(), UniversalProtocol::Terminator::CRLF);
        EXPECT_EQ(window->ComboBox3->itemIndex(), 3);
    }
}

TEST_F(UniversalSetupFileTest, ShiftKeepsTheSetupInComsCfgAskingBeforeOverwriting)
{
    const QString coms = TUniversalWindow::defaultSetupPath();
    EXPECT_EQ(coms, path(QStringLiteral("Coms.cfg")));
    window->Edit1->setText(QStringLiteral("First"));
    window->Button10MouseUp(Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_TRUE(scriptedDialogs().shown.empty());
    const QByteArray first = readFile(coms);
    ASSERT_EQ(first.size(), 6628);

    window->Edit1->setText(QStringLiteral("Second"));
    scriptedDialogs().answerQuestion(DialogButton::No);
    window->Button10MouseUp(Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("question")), QStringList{"Overwrite existing default interface ?"});
    EXPECT_EQ(readFile(coms), first);

    scriptedDialogs().answerQuestion(DialogButton::Yes);
    window->Button10MouseUp(Qt::LeftButton, Qt::ShiftModifier);
    window->Edit1->setText(QStringLiteral("Third"));
    window->Button9MouseUp(Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(window->Edit1->text(), QStringLiteral("Second"));
    // A right-button release does nothing.
    window->Edit1->setText(QStringLiteral("Fourth"));
    window->Button9MouseUp(Qt::RightButton, Qt::ShiftModifier);
    EXPECT_EQ(window->Edit1->text(), QStringLiteral("Fourth"));
}

TEST_F(UniversalSetupFileTest, ASaveThatCannotBeWrittenIsReported)
{
    saveTo(path(QStringLiteral("no-such-folder/setup.cfg")));
    EXPECT_EQ(informationTexts(), QStringList{"Cannot save port settings file"});
    // A cancelled dialog writes and reports nothing.
    scriptedDialogs().clear();
    window->Button10MouseUp(Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(scriptedDialogs().texts(), QStringList{"Interface Config File (*.cfg)"});
}

// ---------------------------------------------------------------- end to end

// The window as a user meets it: dragged from the palette onto a serial port node,
// its port opened, a list cycled by Repeat against the instrument, its rows in the
// datalogger, and its setup kept in a file and loaded again through the dialogs.
class UniversalEndToEndTest : public StartedProgramTest {
protected:
    void beforeStart() override
    {
        ASSERT_TRUE(sim.isOpen());
        mapComNameForTest(QStringLiteral("COM5"), sim.devicePath());
    }

    TreeNode* portNode(const QString& text) const
    {
        for (int i = 0; i < selector()->root()->count(); ++i)
            if (selector()->root()->item(i)->text() == text)
                return selector()->root()->item(i);
        return nullptr;
    }

    EchoSimulator sim;
};

TEST_F(UniversalEndToEndTest, PlacedFromThePaletteItCyclesItsListIntoTheDataloggerAndKeepsItsSetup)
{
    TInterfaceWindow* tree = selector();
    Image* icon = tree->paletteIcon(QStringLiteral("Quorvel Universal"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->hint(), QStringLiteral("Quorvel Interface"));
    TreeNode* com5 = portNode(QStringLiteral("COM5"));
    ASSERT_NE(com5, nullptr);
    tree->PaletteIconStartDrag(icon);
    const QRect row = tree->TreeView1->visualItemRect(com5);
    tree->TreeView1->onDragDrop(icon, QStringLiteral("Quorvel Universal"),
                                row.left() + tree->TreeView1->iconSize().width() + 6, row.center().y());
    auto* window = dynamic_cast<TUniversalWindow*>(MainForm->findChildByCaption(QStringLiteral("Quorvel Universal on COM5")));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Panel4->caption(), QStringLiteral("COM5"));

    window->Edit1->setText(QStringLiteral("Probe"));
    window->Memo1->lines().setStrings({"21.50", "-3.25"});
    window->Memo3->lines().setStrings({"2"});
    window->Memo4->lines().setStrings({"13"});
    window->RadioButton10->setChecked(true);
    window->CheckBox3->setChecked(true);
    window->Button1Click();
    ASSERT_TRUE(window->port().isOpen());
    window->Button2Click();
    for (int reply = 1; reply <= 3; ++reply) {
        ASSERT_TRUE(sim.waitForRequests(reply));
        Clock::advanceMs(100);
        window->Timer1Timer();
    }
    EXPECT_EQ(sim.requests().mid(0, 3), (QList<QByteArray>{"\x02" "21.50", "\x02-3.25", "\x02" "21.50"}));

    TDataloggerWindow* logger = datalogger();
    ASSERT_NE(logger, nullptr);
    ASSERT_EQ(logger->liveChannelCount(), 2);
    EXPECT_EQ(logger->DataGrid->cells(0, 1), QStringLiteral("1 Probe Chan 1 COM5"));
    EXPECT_EQ(logger->DataGrid->cells(0, 2), QStringLiteral("2 Probe Chan 2 COM5"));
    EXPECT_DOUBLE_EQ(parseNumberOr(logger->DataGrid->cells(1, 1), 0), 21.5);
    EXPECT_DOUBLE_EQ(parseNumberOr(logger->DataGrid->cells(1, 2), 0), -3.25);
    EXPECT_EQ(logger->DataGrid->cells(5, 1), QStringLiteral("*"));

    const QString file = besideExecutable(QStringLiteral("probe.cfg"));
    scriptedDialogs().answerText(file);
    window->Button10MouseUp(Qt::LeftButton, Qt::NoModifier);
    ASSERT_EQ(readFile(file).size(), 6628);
    window->Edit1->setText(QString());
    window->Memo1->lines().clear();
    window->CheckBox3->setChecked(false);
    scriptedDialogs().answerText(file);
    window->Button9MouseUp(Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(window->Edit1->text(), QStringLiteral("Probe"));
    EXPECT_EQ(window->Memo1->lines().toStringList(), (QStringList{"21.50", "-3.25"}));
    EXPECT_EQ(window->Memo3->lines().toStringList(), QStringList{"2"});
    EXPECT_TRUE(window->CheckBox3->checked());
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")), QStringList());

    // Closing the window takes its node off the tree and closes its port.
    window->close();
    EXPECT_EQ(com5->count(), 0);
}

}
