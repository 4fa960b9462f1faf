/*
 * Drives the Black Stack window against a simulated instrument and checks the exact order of the
 * questions it sends. One test covers the text helpers that turn a module's reply into a number of
 * channels. The others place the window with a chosen list of modules, press Button1Click and poll
 * until enough questions have gone out. Timer1 runs while the window identifies the stack, then
 * BlockTimer takes over for the measuring cycle. A test that starts the window twice changes the
 * simulator, waits with heard() and clears the records, so that the list holds only the new run.
 */
#include "devices/readouts/black_stack_window.h"
#include "devices/readouts/fluke_reading_protocol.h"
#include "fluke_reading_test_support.h"
#include "forms/forms.h"
#include "forms/timer.h"
#include "platform/clock.h"
#include "support/late_replies.h"

#include <gtest/gtest.h>

namespace {

using namespace FlukeReadingProtocol;

TEST(FlukeReadingProtocolTest, TheBlackStackModuleTableAndModuleCount)
{
    // Neither the place in the reply nor the larger count decides between two numbers: 2566 wins
    // although it stands first, and 2565 with 2 channels wins over 2562 with 8.
    const std::pair<const char*, int> modules[] = {
        {"HART,2560,A1,1.0", 2}, {"HART,2562,A1", 8},  {"2564", 8}, {"2566", 12}, {"2567", 2},
        {"2568", 8},             {"2565", 2},          {"HART,9999,A1", 0}, {"", 0},
        // Several numbers found: the last of the table decides.
        {"2566 2560", 12},       {"2562 2565", 2},
    };
    for (const auto& [reply, channels] : modules)
        EXPECT_EQ(channelsForModule(QString::fromLatin1(reply)), channels) << reply;
    // Only a whole number counts, with blanks and line ends around it ignored. Text, a fraction or
    // nothing gives 1, while "0" stays 0.
    const std::pair<const char*, int> counts[] = {{"3", 3}, {" 8\r", 8}, {"0", 0}, {"two", 1}, {"2.5", 1}, {"", 1}};
    for (const auto& [reply, count] : counts)
        EXPECT_EQ(moduleCountOf(QString::fromLatin1(reply)), count) << reply;
    // Modules are numbered from 1, so 0 can mean that the question is not about a module.
    EXPECT_EQ(moduleAsked(QStringLiteral("SYST:CONF:MOD8:INF?")), 8);
    EXPECT_EQ(moduleAsked(QStringLiteral("SYST:CONF:MNUM?")), 0);
    EXPECT_EQ(measureQuery(12), QStringLiteral("MEAS? (@12)"));
}

class BlackStackWindowTest : public FlukeReadingTest<TBlackStackWindow> {
protected:
    // Each entry of models is one module, in stack order. With countReply left empty, the window
    // asks for as many modules as the list holds.
    void placeStack(const QList<QByteArray>& models, const QByteArray& countReply = {})
    {
        placeReader(QStringLiteral("Hart Black Stack"), Kind::BlackStack, [&](FlukeReadingInstrument& m) {
            m.modules = models;
            m.moduleCountReply = countReply;
        });
    }
    // Row 0 is left out, so an empty list means that no channel row is left.
    QStringList rowNames() const
    {
        QStringList names;
        for (int row = 1; row < window->StringGrid1->rowCount(); ++row)
            names << cell(0, row);
        return names;
    }
    // The numbers run on through the whole stack and do not start again at each module.
    QStringList chanNames(int count) const
    {
        QStringList names;
        for (int n = 1; n <= count; ++n)
            names << QStringLiteral("Chan ") + QString::number(n);
        return names;
    }
};

TEST_F(BlackStackWindowTest, OneModuleOfTwelveChannelsIsIdentifiedOnTimer1AndPolledOnBlockTimer)
{
    placeStack({"2566"});
    // These names differ from the "Chan" names given later, so the names alone show whether
    // identification has rebuilt the rows.
    EXPECT_EQ(rowNames(), (QStringList{"Ch 1", "Ch 2"}));
    window->Button1Click();
    EXPECT_TRUE(window->Timer1->enabled());
    EXPECT_FALSE(window->BlockTimer->enabled());
    // Seven questions are the three of the identification and two rounds of two channels.
    pollUntil(7);
    EXPECT_EQ(sim->requests().mid(0, 7),
              (QList<QByteArray>{"*IDN?", "SYST:CONF:MNUM?", "SYST:CONF:MOD1:INF?", "MEAS? (@1)", "MEAS? (@2)",
                                 "MEAS? (@1)", "MEAS? (@2)"}));
    EXPECT_EQ(rowNames(), chanNames(12));
    // ChannelCount is one more than the number of channels: 13 for 12, 97 for 96 and 1 for none.
    EXPECT_EQ(window->ChannelCount, 13);
    EXPECT_EQ(window->Label2->caption(), QStringLiteral("FLUKE,SIM,0001,1.00"));
    EXPECT_EQ(window->Label4->caption(), QStringLiteral("1"));
    EXPECT_TRUE(window->Memo2->lines().toStringList().contains(QStringLiteral("M1: 12")));
    EXPECT_FALSE(window->Timer1->enabled());
    EXPECT_TRUE(window->BlockTimer->enabled());
    // Each channel has a value of its own, so readings put in the wrong rows would show.
    EXPECT_EQ(cell(1, 1), QStringLiteral("20.0010"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("20.0020"));
    EXPECT_EQ(cell(2, 1), QString());
    // Channel 3 exists but is not selected, which is why the cycle above goes from channel 2 back
    // to 1.
    EXPECT_EQ(cell(5, 3), QStringLiteral("FALSE"));
    EXPECT_EQ(liveNames(), (QStringList{"1 Hart 1560  Chan 1 COM5", "2 Hart 1560  Chan 2 COM5"}));
    // Readings come, the graph stays empty.
    EXPECT_EQ(window->trendHistory().scrollCounter(), 0);
    EXPECT_EQ(window->trendHistory().rowCount(), 6);
}

TEST_F(BlackStackWindowTest, EightModulesGiveNinetySixRowsAndTheLastChannelIsRead)
{
    placeStack(QList<QByteArray>(8, "2566"));
    window->Button1Click();
    // Two general questions, eight for the modules and the first two measurements make twelve.
    pollUntil(12);
    EXPECT_EQ(sim->requests().mid(2, 8),
              (QList<QByteArray>{"SYST:CONF:MOD1:INF?", "SYST:CONF:MOD2:INF?", "SYST:CONF:MOD3:INF?",
                                 "SYST:CONF:MOD4:INF?", "SYST:CONF:MOD5:INF?", "SYST:CONF:MOD6:INF?",
                                 "SYST:CONF:MOD7:INF?", "SYST:CONF:MOD8:INF?"}));
    EXPECT_EQ(window->ChannelCount, 97);
    EXPECT_EQ(rowNames(), chanNames(96));
    // Channel 96 joins channels 1 and 2 in the cycle, so any three questions in a row from here
    // include it, wherever the cycle stands.
    clickTick(96);
    const int before = sim->requestCount();
    pollUntil(before + 3);
    EXPECT_TRUE(sim->requests().mid(before).contains("MEAS? (@96)"));
    // ChannelCount is 97 here; a loop that ran up to and including it would ask for this channel.
    EXPECT_FALSE(sim->requests().contains("MEAS? (@97)"));
}

TEST_F(BlackStackWindowTest, UnknownModulesAddNoRowsAndNoChannelThatDoesNotExistIsAsked)
{
    placeStack({"2566", "7777", "2562"});
    window->Button1Click();
    pollUntil(7);
    // 12 + 0 + 8 channels: the unknown module in the middle neither ends the identification nor
    // leaves a gap in the numbers.
    EXPECT_EQ(rowNames(), chanNames(20));
    EXPECT_TRUE(window->Memo2->lines().toStringList().contains(QStringLiteral("M2: 0")));

    // A stack of one unknown module has no channel: the rows of creation go, nothing is measured.
    sim->change([](FlukeReadingInstrument& m) { m.modules = {"7777"}; });
    // Questions still on their way must arrive before the records are cleared, or one from the old
    // run would shift the new list.
    heard();
    sim->clearRecords();
    window->Button1Click();
    pollUntil(3);
    // This leaves three seconds in which a wrong measurement could go out; the whole list is
    // compared next, not just its start.
    runWindow(window, 3000);
    EXPECT_EQ(sim->requests(), (QList<QByteArray>{"*IDN?", "SYST:CONF:MNUM?", "SYST:CONF:MOD1:INF?"}));
    EXPECT_TRUE(rowNames().isEmpty());
    EXPECT_EQ(window->ChannelCount, 1);
    EXPECT_TRUE(liveNames().isEmpty());
}

TEST_F(BlackStackWindowTest, ACountThatIsNoNumberOrZeroAsksOnlyTheFirstModule)
{
    placeStack({"2560", "2566"}, "many");
    // The parser gives 1 for "many" but 0 for "0", and both must lead to the same questions. The
    // second module's twelve channels stay unknown, so two rows remain.
    for (const QByteArray& count : {QByteArray("many"), QByteArray("0")}) {
        SCOPED_TRACE(count.toStdString());
        sim->change([&](FlukeReadingInstrument& m) { m.moduleCountReply = count; });
        heard();
    sim->clearRecords();
        window->Button1Click();
        pollUntil(5);
        EXPECT_EQ(sim->requests().mid(2, 3), (QList<QByteArray>{"SYST:CONF:MOD1:INF?", "MEAS? (@1)", "MEAS? (@2)"}));
        EXPECT_EQ(rowNames(), chanNames(2));
    }
}

TEST_F(BlackStackWindowTest, EightSecondsOfSilenceAskAgainWhileIdentifyingAndWhilePolling)
{
    placeStack({"2562"});
    sim->setSilent(true);
    window->Button1Click();
    ASSERT_TRUE(sim->waitForRequests(1));
    // With ticks at 3, 6 and 9 s, the one at 9 s is the first to find more than 8 s of silence.
    // That is why nothing new is sent by 8 s and one question is by 9 s.
    runWindow(window, 8000);
    EXPECT_EQ(sim->requestCount(), 1);
    runWindow(window, 1000);
    // The same question goes out again at once: whichever answer comes first answers it.
    ASSERT_TRUE(sim->waitForRequests(2));
    EXPECT_EQ(sim->requests(), (QList<QByteArray>{"*IDN?", "*IDN?"}));
    EXPECT_TRUE(window->Timer1->enabled());

    sim->setSilent(false);
    // Nine more seconds let the watchdog put the question once more, now to a stack that answers.
    runWindow(window, 9000);
    pollUntil(8);
    EXPECT_EQ(cell(1, 2), QStringLiteral("20.0020"));
    fallSilent();
    // Kept to show that the poll repeats the very question left open and does not move on to the
    // next channel.
    const QByteArray pending = sim->requests().last();
    EXPECT_TRUE(pending.startsWith("MEAS?"));
    const int asked = sim->requestCount();
    runWindow(window, 9000);
    ASSERT_TRUE(sim->waitForRequests(asked + 1));
    EXPECT_EQ(sim->requests().mid(asked), QList<QByteArray>{pending});
    EXPECT_TRUE(window->BlockTimer->enabled());
    EXPECT_FALSE(window->Timer1->enabled());
    // Both rows are marked missing, not just the one whose question went unanswered.
    EXPECT_EQ(cell(1, 1), QStringLiteral("-1000"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("-1000"));
}

TEST_F(BlackStackWindowTest, ASecondStartStopsThePollBeforeItIdentifiesAgain)
{
    placeStack({"2566"});
    window->Button1Click();
    pollUntil(6);
    ASSERT_TRUE(window->BlockTimer->enabled());
    sim->change([](FlukeReadingInstrument& m) { m.modules = {"2560"}; });
    heard();
    sim->clearRecords();
    window->Button1Click();
    // Checked before any tick has run: the click itself must switch the timers, or measurements
    // would mix with the identification.
    EXPECT_FALSE(window->BlockTimer->enabled());
    EXPECT_TRUE(window->Timer1->enabled());
    pollUntil(5);
    EXPECT_EQ(sim->requests().mid(0, 5), (QList<QByteArray>{"*IDN?", "SYST:CONF:MNUM?", "SYST:CONF:MOD1:INF?",
                                                             "MEAS? (@1)", "MEAS? (@2)"}));
    EXPECT_EQ(rowNames(), chanNames(2));
}

// A stack slower than its reply timer: every answer, from the identification on, comes 9 s
// after its question, inside the watchdog's wait as its 3 s ticks keep it (the first tick
// past 8 s of silence finds it waiting). Owing what may come must not make it a silent
// one: no question asked twice, no row shown missing once read, none another's value. The
// reply timer and the poll timer tick at their own intervals on the program's clock.
TEST_F(BlackStackWindowTest, AStackAnsweringInNineSecondsReadsEachRowWithinItsFirstCyclesAndNeverGoesMissing)
{
    placeStack({"2560"});
    LateReplies late{*sim};
    late.start(9000);
    const qint64 startMs = Clock::monotonicMs();
    window->Button1Click();
    heard();
    late.releaseDue();
    // Index 0 is a filler, so that these arrays are indexed by grid row.
    const QString own[] = {QString(), QStringLiteral("20.0010"), QStringLiteral("20.0020")};
    qint64 firstReadMs[3] = {-1, -1, -1};
    QString shownBefore[3];
    QStringList wrong;
    const auto keepWrong = [&wrong](const QString& seen) {
        if (!wrong.contains(seen))
            wrong << seen;
    };
    // When each of the window's timers ticks next; none while it is off.
    qint64 dueMs[2] = {-1, -1};
    Timer* const timers[2] = {window->Timer1, window->BlockTimer};
    while (Clock::monotonicMs() < startMs + 150000) {
        Clock::advanceMs(100);
        const qint64 now = Clock::monotonicMs();
        // An answer and a tick can fall due in the same 100 ms step. The answer goes out first;
        // otherwise the tick would find 9 s of silence and ask again.
        if (late.releaseDue())
            heard();
        for (int t = 0; t < 2; ++t) {
            if (!timers[t]->enabled()) {
                // Forgetting the due time makes a timer that is switched on again wait a full
                // interval before its first tick.
                dueMs[t] = -1;
                continue;
            }
            if (dueMs[t] < 0)
                dueMs[t] = now + timers[t]->interval();
            if (now < dueMs[t])
                continue;
            dueMs[t] = now + timers[t]->interval();
            window->pollTick();
            heard();
            // What the tick asked is stamped as heard now.
            late.releaseDue();
        }
        for (int row = 1; row <= 2; ++row) {
            // A text is judged only when it changes. The row's own value sets the time of its
            // first reading, -1000 is an error only after that, and any other text that is not
            // empty is an error at once.
            const QString shown = cell(1, row);
            if (shown == shownBefore[row])
                continue;
            shownBefore[row] = shown;
            if (shown == own[row] && firstReadMs[row] < 0)
                firstReadMs[row] = now - startMs;
            else if (shown == QStringLiteral("-1000") && firstReadMs[row] >= 0)
                keepWrong(QStringLiteral("Chan %1 missing at %2 s").arg(row).arg((now - startMs) / 1000.0));
            else if (!shown.isEmpty() && shown != own[row] && shown != QStringLiteral("-1000"))
                keepWrong(QStringLiteral("Chan %1: %2").arg(row).arg(shown));
        }
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QStringLiteral(", ")).toStdString();
    // Each question asked once and answered in turn: a row is read by the time its question
    // and those before it (the three of the identification, the channels before it) have
    // each had their 9 s and the 3 s tick that finds the answer, within the first cycle.
    for (int row = 1; row <= 2; ++row) {
        // A row never read keeps -1, which the upper limit alone would let pass. The limits are 4
        // × 12 = 48 s for row 1 and 5 × 12 = 60 s for row 2.
        EXPECT_GE(firstReadMs[row], 0) << "Chan " << row;
        EXPECT_LE(firstReadMs[row], (3 + row) * 12000) << "Chan " << row;
    }
    EXPECT_EQ(sim->requests().mid(0, 7), (QList<QByteArray>{"*IDN?", "SYST:CONF:MNUM?", "SYST:CONF:MOD1:INF?",
                                                             "MEAS? (@1)", "MEAS? (@2)", "MEAS? (@1)", "MEAS? (@2)"}));
    EXPECT_EQ(logLinesWith(QStringLiteral("Restarted: ")), 0);
}

}
