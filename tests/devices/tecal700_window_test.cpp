/*
 * Runs the block's window against its simulator and checks the order of the frames, the rows, the
 * log and the handling of setpoints. Ticks are made by the test and the simulator answers between
 * them, so a test advances by asking for a number of requests. The six start bytes count as
 * requests too: the first query is the seventh.
 */
#include "devices/blocks/tecal700_protocol.h"
#include "devices/blocks/tecal700_window.h"
#include "forms/forms.h"
#include "locale_guard.h"
#include "platform/clock.h"
#include "platform/manual_wait_hook.h"
#include "sim/tecal700_simulator.h"
#include "support/placed_instrument.h"
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>

namespace {

using namespace Tecal700Protocol;

class Tecal700WindowTest : public PlacedInstrumentTest<TTecal700Window, Tecal700Simulator> {
protected:
    void SetUp() override
    {
        StartedProgramTest::SetUp();
        placeInstrument(QStringLiteral("Techne Tecal 700"), std::make_unique<Tecal700Simulator>(37.12, 45));
    }
    // Frames end in ETX, which the harness's settle does not know: ticks until the block
    // has heard n requests.
    void pollUntilRequests(int n)
    {
        // Stops after 30 rounds even if the block has heard too few requests, so a stuck window
        // fails in the caller's checks instead of hanging the test.
        for (int i = 0; i < 30 && sim->requestCount() < n; ++i) {
            runWindow(window, 1000);
            answered(*sim, *window);
        }
    }
    QList<QByteArray> frames() const
    {
        QList<QByteArray> heard;
        // The bare ETX bytes of the start are left out. Of a frame the letter and its eight
        // characters are kept, without STX and ETX.
        for (const QByteArray& request : sim->requests())
            if (request.startsWith(Stx))
                heard << request.mid(1, 9);
        return heard;
    }
};

TEST_F(Tecal700WindowTest, SixEtxThenTheIdentificationThenSetpointAndTemperatureInTurn)
{
    LocaleGuard comma(QLatin1Char(','));
    window->Button1Click();
    EXPECT_EQ(*window->port().lineSettings(), (LineSettings{9600, 8, 'N', 1}));
    // Six start bytes and five frames make eleven.
    pollUntilRequests(11);
    EXPECT_TRUE(sim->receivedText().startsWith(startBytes() + queryFrame(0)));
    EXPECT_EQ(frames().mid(0, 5), (QList<QByteArray>{"I00000000", "s00000000", "A00000000", "s00000000", "A00000000"}));
    EXPECT_EQ(window->Label2->caption(), QString::fromLatin1(Tecal700Simulator::identification));
    // The reply "s=4500" is 45 and is shown with the locale's comma, while the log keeps the
    // block's own text.
    EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("45,00"));
    EXPECT_EQ(window->StringGrid1->cells(1, 2), QStringLiteral("37,12"));
    EXPECT_EQ(window->StringGrid1->cells(2, 2), QString(QChar(0xB0)) + QLatin1Char('C'));
    EXPECT_TRUE(logLines().contains(QStringLiteral("A=3712")));
}

TEST_F(Tecal700WindowTest, ASetpointGoesOutAfterTheNextReplyAndItsAnswerIsNoReading)
{
    sim->setAcknowledges(true);
    // The program's waits let the block answer and the window's enabled timers tick, as
    // the wait's real second would.
    setManualWaitHook([this] {
        answered(*sim, *window);
        if (window->BlockTimer->enabled())
            window->BlockTimerTimer();
    });
    window->Button1Click();
    pollUntilRequests(9);
    typeSetpointInDialog(window, QStringLiteral("10.03"));
    // 10.03 is 1003 hundredths, 0x03EB, so the low byte EB comes first.
    EXPECT_EQ(window->Label4->caption(), QStringLiteral("EB030000"));
    pollUntilRequests(sim->requestCount() + 3);
    // The hook holds `this`, so it is taken off before the fixture goes away.
    setManualWaitHook({});
    const QList<QByteArray> heard = frames();
    const qsizetype at = heard.indexOf("SEB030000");
    // A frame that was never sent gives -1. The test also needs one frame before the setpoint and
    // two after it, which the next check covers.
    ASSERT_GE(at, 1);
    ASSERT_GE(heard.size(), at + 3);
    // The step after the one answered before it; then the cycle goes on in turn.
    const QByteArray before = heard[at - 1];
    // If "s" came before the setpoint, "A" must follow it and then "s" again: the setpoint goes in
    // between without using up a turn.
    EXPECT_EQ(heard[at + 1], before == "s00000000" ? QByteArray("A00000000") : QByteArray("s00000000"));
    EXPECT_NE(heard[at + 2], heard[at + 1]);
    EXPECT_DOUBLE_EQ(sim->setpoint(), 10.03);
    // The answer "S=1003" never reached a row.
    EXPECT_NE(window->StringGrid1->cells(1, 2), QStringLiteral("10.03"));
    EXPECT_TRUE(logLines().filter(QStringLiteral("S=1003")).isEmpty());
}

TEST_F(Tecal700WindowTest, SetpointsOutsideTheRangeAreRefusedWithTheBlocksOwnMessages)
{
    window->Button1Click();
    pollUntilRequests(8);
    window->Edit1->setText(QStringLiteral("50"));
    window->Button8Click();
    for (const QString& text : {QStringLiteral("9.99"), QStringLiteral("abc")}) {
        window->Edit1->setText(text);
        window->Button8Click();
    }
    // Just two messages: the accepted 50 shows none.
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")),
              (QStringList{QStringLiteral("Please enter values between 0\u00B0C and 700\u00B0C"),
                           QStringLiteral("Invalid Temeperature")}));
    // The earlier setpoint is still the one that goes out.
    pollUntilRequests(sim->requestCount() + 2);
    // 50 is 5000 hundredths, 0x1388, sent as 88 13 00 00. Neither refused text has replaced it.
    EXPECT_TRUE(frames().contains("S88130000"));
    EXPECT_DOUBLE_EQ(sim->setpoint(), 50);
}

TEST_F(Tecal700WindowTest, TenSecondsOfSilenceShowMissingRowsAndSendTheSameFrameAgain)
{
    window->Button1Click();
    // Nine requests are the six start bytes and one each of "I", "s" and "A", so the silence falls
    // in the running cycle and not in the start.
    pollUntilRequests(9);
    sim->setSilent(true);
    answered(*sim, *window);
    runWindow(window, 1000);
    answered(*sim, *window);
    expectSilenceRestartsWithTheSameRequest();
}

}
