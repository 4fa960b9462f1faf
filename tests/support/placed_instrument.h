#pragma once

#include "devices/common/frames/instrument_window.h"
#include "forms/memo.h"
#include "platform/clock.h"
#include "support/started_program.h"
#include "support/wait_until.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

// The started program with one instrument placed on a port as the palette places
// it, talking to its simulator.
template <class Window, class Simulator>
class PlacedInstrumentTest : public StartedProgramTest {
protected:
    void placeInstrument(const QString& deviceName, std::unique_ptr<Simulator> simulator,
                         const QString& port = QStringLiteral("COM5"))
    {
        sim = std::move(simulator);
        ASSERT_TRUE(sim->isOpen());
        window = placeWindow<Window>(deviceName, port, sim.get());
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        StartedProgramTest::TearDown();
        sim.reset();
    }

    // A second of program time, then what it asked answered.
    void tick()
    {
        runWindow(window, 1000);
        settle();
    }
    // Ticks once a second of program time until the simulator has heard n requests (a
    // command the instrument leaves unanswered costs a wait and, the first time, a second).
    void pollUntilRequests(int n)
    {
        for (int i = 0; i < 120 && sim->requestCount() < n; ++i)
            tick();
    }
    // Waits until the simulator has heard everything the window wrote and its answers wait
    // in the port, whether the last thing written was a request or a command.
    void settle() { answered(*sim, *window); }
    // Polls until the simulator has heard `request` and `count` requests after it; the
    // requests that followed it (none when it never came).
    QList<QByteArray> pollPast(const QByteArray& request, int count)
    {
        for (int i = 0; i < 30; ++i) {
            const QList<QByteArray> heard = sim->requests();
            const qsizetype at = heard.indexOf(request);
            if (at >= 0 && heard.size() > at + count)
                return heard.mid(at + 1, count);
            runWindow(window, 1000);
            settle();
        }
        return {};
    }
    // The instrument falls silent; what it answered before is handled. A request is
    // counted only once its answer waits in the port, so after settle() whatever
    // came before the silence is there to read.
    void silence()
    {
        sim->setSilent(true);
        for (int i = 0; i < 5; ++i) {
            settle();
            if (window->port().bytesWaiting() <= 0)
                return;
            runWindow(window, 1000);
        }
    }
    // Whether the window sends anything in the program time after the instrument fell silent.
    bool sendsAgainAfterSilence(qint64 ms)
    {
        silence();
        const int before = sim->requestCount();
        Clock::advanceMs(ms);
        window->pollTick();
        passLateAnswerWait();
        return sim->waitForRequests(before + 1, 3000);
    }
    // The instrument fell silent and its last request stands unanswered: ten seconds on,
    // the rows it feeds read -1000, the log tells of one restart and the same request goes
    // out again.
    void expectSilenceRestartsWithTheSameRequest()
    {
        const QByteArray unanswered = sim->requests().last();
        const int before = sim->requestCount();
        Clock::advanceMs(10500);
        window->pollTick();
        passLateAnswerWait();
        ASSERT_TRUE(sim->waitForRequests(before + 1));
        EXPECT_EQ(sim->requests().last(), unanswered);
        EXPECT_EQ(window->grid->cells(1, 1), QStringLiteral("-1000"));
        EXPECT_EQ(window->grid->cells(1, 2), QStringLiteral("-1000"));
        EXPECT_EQ(logLines().filter(QStringLiteral("Restarted: ")).size(), 1);
    }
    QStringList logLines() const { return window->logMemo->lines().toStringList(); }
    // After a time-out the window waits for the answer it gave up on: the wait runs out.
    void passLateAnswerWait()
    {
        if (!window->session().holdingForLateAnswer())
            return;
        Clock::advanceMs(window->session().lateAnswerHoldMs());
        window->pollTick();
    }

    std::unique_ptr<Simulator> sim;
    Window* window = nullptr;
};
