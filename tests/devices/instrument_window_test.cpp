#include "app/text_tables.h"
#include "devices/common/instrument_window.h"
#include "devices/common/instrument_window_host.h"
#include "forms/forms.h"
#include "platform/clock.h"
#include "platform/port_names.h"
#include "sim/pty_simulator.h"
#include "support/scripted_dialogs.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

namespace {

// A two-step instrument with the departures the tests choose.
class TwoStepWindow : public InstrumentWindow {
public:
    TwoStepWindow(TimeoutAction action, SendStyle style = {})
        : InstrumentWindow(QStringLiteral("TTwoStepWindow"))
    {
        modelTitle_ = QStringLiteral("Two Step");
        setStepCount(2);
        watchdogPolicy_.action = action;
        sendStyle_ = style;
        portPanel->setCaption(QStringLiteral("COM9"));
        grid->setRowCount(3);
        FormCreate();
    }

protected:
    QByteArray pollCommand(int step) override { return step == 0 ? "A\r" : "B\r"; }
};

class InstrumentWindowTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        InitMessageTexts();
        for (TextEntry& e : MessageTexts)
            e.current = e.defaultText;
        instrumentWindowHost() = {};
        sim = std::make_unique<PtySimulator>("\r");
        ASSERT_TRUE(sim->isOpen());
        sim->setSilent(true);
        mapComNameForTest(QStringLiteral("COM9"), sim->devicePath());
    }
    void TearDown() override
    {
        clearTestComMappings();
        sim.reset();
    }

    std::unique_ptr<PtySimulator> sim;
};

} // namespace

TEST_F(InstrumentWindowTest, ResendLogsARestartAndSendsTheSameStepAgain)
{
    TwoStepWindow w(TimeoutAction::Resend);
    w.startClicked();
    ASSERT_TRUE(sim->waitForRequests(1));
    Clock::advanceMs(10001);
    w.pollTick();
    ASSERT_TRUE(sim->waitForRequests(2));
    EXPECT_EQ(sim->requests(), (QList<QByteArray>{"A", "A"}));
    EXPECT_EQ(w.logMemo->lines().at(1), "Restarted: 10:00:10");
}

TEST_F(InstrumentWindowTest, ARestartThatCannotOpenThePortIsReportedOncePerFailingSpell)
{
    TwoStepWindow w(TimeoutAction::Restart);
    w.startClicked();
    ASSERT_TRUE(sim->waitForRequests(1));

    mapComNameForTest(QStringLiteral("COM9"), QStringLiteral("/nonexistent/tty"));
    for (int i = 0; i < 3; ++i) {
        Clock::advanceMs(10001);
        w.pollTick();
        EXPECT_FALSE(w.running());
    }
    EXPECT_EQ(scriptedDialogs().texts("information"), QStringList{MessageTexts[14].current});

    // Back on its port the restart succeeds; a later failing spell is reported again.
    mapComNameForTest(QStringLiteral("COM9"), sim->devicePath());
    Clock::advanceMs(10001);
    w.pollTick();
    EXPECT_TRUE(w.running());
    ASSERT_TRUE(sim->waitForRequests(2));
    mapComNameForTest(QStringLiteral("COM9"), QStringLiteral("/nonexistent/tty"));
    Clock::advanceMs(10001);
    w.pollTick();
    EXPECT_EQ(scriptedDialogs().texts("information").size(), 2);

    // A failed Start clicked by the user is always reported.
    w.startClicked();
    EXPECT_EQ(scriptedDialogs().texts("information").size(), 3);
}

TEST_F(InstrumentWindowTest, WithoutAWatchdogASilentInstrumentHoldsTheCycle)
{
    TwoStepWindow w(TimeoutAction::None);
    w.startClicked();
    ASSERT_TRUE(sim->waitForRequests(1));
    Clock::advanceMs(60000);
    w.pollTick();
    EXPECT_FALSE(sim->waitForRequests(2, 50));
    EXPECT_EQ(w.pollStep(), 0);
}

TEST_F(InstrumentWindowTest, ByteByByteSendingPausesOnTheProgramsClock)
{
    SendStyle style;
    style.eachByte = true;
    style.pauseAfterByteMs = 20;
    TwoStepWindow w(TimeoutAction::MoveOn, style);
    const qint64 before = Clock::monotonicMs();
    w.startClicked();
    EXPECT_EQ(Clock::monotonicMs() - before, 40);
    ASSERT_TRUE(sim->waitForRequests(1));
    EXPECT_EQ(sim->receivedText(), QByteArray("A\r"));
}
