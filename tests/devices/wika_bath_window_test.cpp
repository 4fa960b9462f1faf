#include "devices/baths/wika_bath_window.h"
#include "devices/common/codecs/modbus_rtu.h"
#include "logger/datalogger_window.h"
#include "modbus_register_bath_test.h"
#include "platform/port_names.h"
#include "services/text_tables.h"
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// A bath that keeps to the line's frame timing: the paced copy of a request, with its pause
// after each byte, is no request to it, and only the request after it is answered.
class FrameTimingBath : public ModbusRtuSimulator {
public:
    ~FrameTimingBath() override { stop(); }

    // From the next request on it answers both copies, as the bath behind a line that
    // stopped losing them.
    void answerEveryCopy()
    {
        change([this](ModbusRtuInstrument&) { everyCopy_ = true; });
    }

protected:
    QByteArray answer(const QByteArray& request) override
    {
        const QByteArray reply = ModbusRtuSimulator::answer(request);
        return std::exchange(pacedCopyNext_, !pacedCopyNext_) && !everyCopy_ ? QByteArray() : reply;
    }

private:
    bool pacedCopyNext_ = true;
    bool everyCopy_ = false;
};

class WIKABathTest : public ModbusRegisterBathTest {
protected:
    TWIKABathWindow* start() { return startOn<TWIKABathWindow>(QStringLiteral("WIKA Calibration Bath")); }
    // Setpoint 1 active at 20.0, the bath at 19.5, one decimal place.
    void fill() { fill(sim); }
    static void fill(ModbusRtuSimulator& bath)
    {
        bath.setRegister(0x2801, 1);
        bath.setRegister(0x2802, 200);
        bath.setRegister(0x0200, 195);
        bath.setRegister(0x0201, 1);
    }
    // Starts the window on a bath that leaves the paced copies unanswered. The paced copy is
    // owed an answer until the bath is seen to leave it unanswered, time after time (once may
    // be a reply lost on the line); from then on nothing is owed for it: each tick reads its
    // register and asks the next, two rounds of them here.
    void startUntilPacedCopiesAreOwedNothing(FrameTimingBath& bath, TWIKABathWindow*& w)
    {
        w = placeWindow<TWIKABathWindow>(QStringLiteral("WIKA Calibration Bath"), QStringLiteral("COM3"), &bath);
        ASSERT_NE(w, nullptr);
        w->Button9Click();
        int holds = 0;
        for (int i = 0; i < 12 && holds < 3; ++i) {
            tick(w, 7);
            if (w->session().holdingForLateAnswer()) {
                ++holds;
                Clock::advanceMs(w->session().lateAnswerHoldMs());
            }
        }
        ASSERT_EQ(holds, 3);
        for (int i = 0; i < 8; ++i)
            tick(w, 7);
    }
};

TEST_F(WIKABathTest, EveryRequestGoesOutTwiceAndTheActiveSetpointPicksItsRegister)
{
    fill();
    sim.setRegister(0x2802, 253);
    sim.setRegister(0x0200, 0xFF83);
    sim.setRegister(0x2801, 3);
    sim.setRegister(0x2804, 300);
    const qint64 before = Clock::monotonicMs();
    TWIKABathWindow* w = start();
    ASSERT_NE(w, nullptr);
    EXPECT_GE(Clock::monotonicMs() - before, 80);
    EXPECT_EQ(*w->port().lineSettings(), (LineSettings{9600, 8, 'N', 1}));
    EXPECT_EQ(w->StringGrid1->rowCount(), 5);
    for (int i = 0; i < 4; ++i) {
        const qint64 sent = Clock::monotonicMs();
        tick(w, 14);
        EXPECT_GE(Clock::monotonicMs() - sent, 500 + 80) << i;
    }
    const QByteArray requests[] = {hex("01 03 28 02 00 01 2C 6A"), hex("01 03 02 00 00 01 85 B2"),
                                   hex("01 03 02 01 00 01 D4 72"), hex("01 03 28 01 00 01 DC 6A")};
    const QList<QByteArray> frames = sim.frames();
    ASSERT_GE(frames.size(), 8);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(frames.at(2 * i), requests[i]) << i;
        EXPECT_EQ(frames.at(2 * i + 1), requests[i]) << i;
    }
    EXPECT_EQ(row(w, 1), QStringLiteral("25.3|C"));
    EXPECT_EQ(row(w, 2), QStringLiteral("-12.5|C"));
    EXPECT_EQ(row(w, 3), QStringLiteral("1|"));
    EXPECT_EQ(row(w, 4), QStringLiteral("3|"));
    EXPECT_EQ(w->Label196->caption(), QStringLiteral("4"));
    EXPECT_TRUE(w->Label199->caption().startsWith(QStringLiteral("1   10:00:")));
    EXPECT_TRUE(w->Label197->caption().startsWith(QStringLiteral("3   10:00:")));
    EXPECT_EQ(w->setpointNumber(), 3);
    const QStringList log = logLines(w);
    EXPECT_TRUE(log.contains(QStringLiteral("SP Out:  <1> <3> <40> <2> <0> <1> <44> <106>")));
    const qsizetype answered = log.indexOf(QStringLiteral("SU Out:  <1> <3> <40> <1> <0> <1> <220> <106>")) + 1;
    ASSERT_GT(answered, 0);
    EXPECT_TRUE(log.at(answered).startsWith(QStringLiteral("In: [14]  <1> <3> <2> <0> <3>")));
    EXPECT_EQ(log.mid(answered + 1, 2), (QStringList{"3.00", "3"}));

    // Setpoint number 3 is register 2804h, for reading and for writing.
    tick(w, 14);
    EXPECT_EQ(sim.frames().at(8), ModbusRtu::readRegisters(1, 3, 0x2804, 1));
    EXPECT_EQ(row(w, 1), QStringLiteral("30.0|C"));
    typeSetpointInDialog(w, QStringLiteral("25.3"));
    tick(w, 14);
    EXPECT_TRUE(waitUntil([&] { return sim.registerValue(0x2804) == 253; }));
    EXPECT_TRUE(sim.frames().contains(ModbusRtu::writeSingleRegister(1, 0x2804, 253)));

    // All four rows reach the datalogger.
    TDataloggerWindow* logger = datalogger();
    EXPECT_EQ(logger->liveChannelCount(), 4);
    EXPECT_EQ(logger->DataGrid->cells(0, 1), QStringLiteral("1 Bath  Setpoint COM3"));
}

TEST_F(WIKABathTest, ABathThatAnswersOnlyTheSecondCopyIsReadAtEveryTick)
{
    FrameTimingBath bath;
    fill(bath);
    TWIKABathWindow* w = nullptr;
    ASSERT_NO_FATAL_FAILURE(startUntilPacedCopiesAreOwedNothing(bath, w));
    EXPECT_EQ(row(w, 1), QStringLiteral("20.0|C"));
    EXPECT_EQ(row(w, 2), QStringLiteral("19.5|C"));
    EXPECT_EQ(row(w, 3), QStringLiteral("1|"));
    EXPECT_EQ(row(w, 4), QStringLiteral("1|"));
    ASSERT_TRUE(bath.waitUntilLineHeard());
    const qsizetype framesBefore = bath.frames().size();
    for (int i = 0; i < 4; ++i)
        tick(w, 7);
    ASSERT_TRUE(bath.waitUntilLineHeard());
    EXPECT_EQ(bath.frames().size(), framesBefore + 2 * 4);
    EXPECT_TRUE(logLines(w).filter(QStringLiteral("re-started")).isEmpty());
}

// Rows 3 and 4 read 2 and 1, so an answer filed in the row after its own shows.
TEST_F(WIKABathTest, TheSecondAnswerToARequestSentTwiceIsNeverTakenForTheNextRegister)
{
    fill();
    sim.setRegister(0x0201, 2);
    TWIKABathWindow* w = start();
    ASSERT_NE(w, nullptr);
    // Both answers to the first request come by the first tick: this bath answers both copies.
    ASSERT_TRUE(waitUntil([w] { return w->port().bytesWaiting() >= 14; }));
    sim.holdReplies(true);
    tick(w, 14);
    ASSERT_EQ(row(w, 1), QStringLiteral("20.0|C"));
    // From now on the answer to the first copy comes by the tick, the second after it.
    for (const char* asked : {"PV", "DP", "SU"}) {
        SCOPED_TRACE(asked);
        ASSERT_TRUE(sim.waitUntilLineHeard());
        const int requests = sim.requestsInAll();
        const qsizetype frames = sim.frames().size();
        sim.releaseRepliesBefore(requests - 1);
        tick(w, 7);
        // The next register is not asked while the second answer may still come.
        ASSERT_TRUE(sim.waitUntilLineHeard());
        EXPECT_EQ(sim.frames().size(), frames);
        sim.releaseRepliesBefore(requests);
        tick(w, 7);
    }
    EXPECT_EQ(row(w, 2), QStringLiteral("19.5|C"));
    EXPECT_EQ(row(w, 3), QStringLiteral("2|"));
    EXPECT_EQ(row(w, 4), QStringLiteral("1|"));
    EXPECT_EQ(w->setpointNumber(), 1);
}

// Once the paced copies went unanswered time after time they are owed nothing; a bath that
// answers them again gives the second answer late, in front of the next request's. That
// frame names no register: the answer read behind it is the request's, and the request's own
// second answer, still to come, is awaited before the next register is asked.
TEST_F(WIKABathTest, ASecondAnswerThatComesAgainAfterCopiesWentUnansweredIsFiledInNoOtherRow)
{
    FrameTimingBath bath;
    fill(bath);
    bath.setRegister(0x0201, 2);
    TWIKABathWindow* w = nullptr;
    ASSERT_NO_FATAL_FAILURE(startUntilPacedCopiesAreOwedNothing(bath, w));
    const std::string own = "20.0|C, 19.5|C, 2|, 1|";
    const auto rows = [&] { return QStringList{row(w, 1), row(w, 2), row(w, 3), row(w, 4)}.join(QStringLiteral(", ")).toStdString(); };
    ASSERT_EQ(rows(), own);

    // Both copies answered from the next request on, each answer as the test lets it out.
    ASSERT_TRUE(waitUntil([w] { return w->port().bytesWaiting() >= 7; }));
    bath.answerEveryCopy();
    bath.holdReplies(true);
    const int before = bath.requestsInAll();
    tick(w, 7);
    ASSERT_TRUE(waitUntil([&] { return bath.requestsInAll() == before + 2; }));
    const int asked = before + 2;
    // The first request's first answer alone: read, and the next register asked.
    bath.releaseRepliesBefore(asked - 1);
    tick(w, 7);
    ASSERT_TRUE(waitUntil([&] { return bath.requestsInAll() == asked + 2; }));
    EXPECT_EQ(rows(), own);
    // Its second answer comes late, in front of the next request's first.
    bath.releaseRepliesBefore(asked + 1);
    tick(w, 14);
    EXPECT_EQ(rows(), own);
    // That request's second answer is awaited: nothing more is asked until it has come.
    ASSERT_TRUE(bath.waitUntilLineHeard());
    EXPECT_EQ(bath.requestsInAll(), asked + 2);
    bath.releaseRepliesBefore(asked + 2);
    tick(w, 7);
    EXPECT_EQ(rows(), own);
    ASSERT_TRUE(waitUntil([&] { return bath.requestsInAll() == asked + 4; }));
    bath.releaseRepliesBefore(asked + 4);
    bath.holdReplies(false);
    for (int i = 0; i < 8; ++i) {
        tick(w, 14);
        EXPECT_EQ(rows(), own) << i;
    }
}

TEST_F(WIKABathTest, ASilentBathIsRestartedAndItsPendingSetpointIsWrittenWhenItAnswers)
{
    fill();
    TWIKABathWindow* w = start();
    ASSERT_TRUE(waitUntil([w] { return w->port().bytesWaiting() >= 14; }));
    sim.setSilent(true);
    tick(w, 14);
    ASSERT_EQ(row(w, 1), QStringLiteral("20.0|C"));
    typeSetpointInDialog(w, QStringLiteral("25.3"));
    for (int i = 0; i < 3; ++i)
        tick(w, 0);
    EXPECT_EQ(logLines(w).last().left(25), QStringLiteral("Interface re-started at: "));
    EXPECT_TRUE(w->setpointPending());
    // The restart's request goes once the unanswered one can no longer be answered.
    const QByteArray readSetpoint = hex("01 03 28 02 00 01 2C 6A");
    for (int i = 0; i < 10 && sim.frames().size() < 6; ++i)
        tick(w, 0);
    ASSERT_TRUE(waitUntil([&] { return sim.frames().size() >= 6; }));
    EXPECT_EQ(sim.frames().mid(4, 2), QList<QByteArray>(2, readSetpoint));
    for (const QByteArray& frame : sim.frames())
        EXPECT_EQ(frame.at(1), ModbusRtu::ReadHoldingRegisters);
    EXPECT_EQ(row(w, 1), QStringLiteral("20.0|C"));

    // Once it answers again, the setpoint goes out before the next read.
    sim.setSilent(false);
    const QByteArray write = hex("01 06 28 02 00 FD E0 2B");
    for (int i = 0; i < 16 && !sim.frames().contains(write); ++i) {
        waitUntil([w] { return w->port().bytesWaiting() >= 14; }, 200);
        tick(w, 0);
    }
    EXPECT_TRUE(waitUntil([&] { return sim.frames().contains(write); }));
    EXPECT_EQ(sim.registerValue(0x2802), 253);
    EXPECT_TRUE(logLines(w).contains(QStringLiteral("New setpoint: 25.3   <1> <6> <40> <2> <0> <253> <224> <43>")));
}

TEST_F(WIKABathTest, APortThatCannotBeOpenedIsReportedOnceAndTriedAtEveryTick)
{
    fill();
    auto* w = placeWindow<TWIKABathWindow>(QStringLiteral("WIKA Calibration Bath"), QStringLiteral("COM3"), &sim);
    ASSERT_NE(w, nullptr);
    mapComNameForTest(QStringLiteral("COM3"), QStringLiteral("/nonexistent/tty"));
    w->Button9Click();
    for (int i = 0; i < 3; ++i)
        tick(w, 0);
    EXPECT_EQ(scriptedDialogs().texts(), QStringList{MessageTexts[14].current + "\n\nCOM3 (/nonexistent/tty): no such device"});
    EXPECT_FALSE(w->running());
    mapComNameForTest(QStringLiteral("COM3"), sim.devicePath());
    tick(w, 0);
    EXPECT_TRUE(w->running());
    tick(w, 14);
    EXPECT_EQ(row(w, 1), QStringLiteral("20.0|C"));
}

TEST_F(WIKABathTest, AnExceptionReplyStoresNothingAndTheCycleGoesOn)
{
    fill();
    TWIKABathWindow* w = start();
    tick(w, 14);
    ASSERT_TRUE(waitUntil([w] { return w->port().bytesWaiting() >= 14; }));
    sim.setReadException(0x02);
    for (int i = 0; i < 4; ++i)
        tick(w, 10);
    // Its CRC bytes would have read as a process value, a decimal point and a setpoint number.
    EXPECT_EQ(row(w, 1), QStringLiteral("20.0|C"));
    EXPECT_EQ(row(w, 2), QStringLiteral("19.5|C"));
    EXPECT_EQ(row(w, 3), QStringLiteral("|"));
    EXPECT_EQ(w->setpointNumber(), 1);
    EXPECT_TRUE(w->running());
}

TEST_F(WIKABathTest, TheTrendAdvancesOncePerCycle)
{
    fill();
    TWIKABathWindow* w = start();
    tick(w, 14);
    EXPECT_EQ(w->trendHistory().times().back(), 0);
    tick(w, 14);
    const double first = w->trendHistory().times().back();
    EXPECT_NE(first, 0);
    EXPECT_DOUBLE_EQ(w->trendHistory().values(0).back(), 20.0);
    EXPECT_DOUBLE_EQ(w->trendHistory().values(1).back(), 19.5);
    for (int i = 0; i < 3; ++i)
        tick(w, 14);
    EXPECT_EQ(w->trendHistory().times().back(), first);
    tick(w, 14);
    EXPECT_GT(w->trendHistory().times().back(), first);
}

}
