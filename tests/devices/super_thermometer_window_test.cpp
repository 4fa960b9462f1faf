#include "devices/readouts/super_thermometer_window.h"
#include "fluke_reading_test_support.h"
#include "forms/forms.h"
#include "platform/number_text.h"
#include "support/scripted_dialogs.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

namespace {

// A Super Thermometer that keeps back its answer to one query and gives it late: once the
// test says it is due, in front of the answer to whatever it is asked next, or alone.
class LateAnsweringThermometer : public FlukeReadingSimulator {
public:
    LateAnsweringThermometer() : FlukeReadingSimulator(Kind::SuperThermometer) {}
    ~LateAnsweringThermometer() override { stop(); }

    // The next answer to `query` is kept back.
    void keepBack(const QByteArray& query)
    {
        update([&] { keptFor_ = query; });
    }
    // The answer kept back is due: it comes with the next answer.
    void makeDue()
    {
        update([&] { due_ = true; });
    }
    // Sends the answer kept back by itself unless it went already; true when it did so.
    bool sendIfOwed()
    {
        QByteArray owed;
        update([&] {
            if (due_)
                owed = std::exchange(owed_, QByteArray());
        });
        send(owed);
        return !owed.isEmpty();
    }
    bool owes()
    {
        bool owing = false;
        update([&] { owing = !owed_.isEmpty(); });
        return owing;
    }

protected:
    QByteArray answer(const QByteArray& request) override
    {
        const QByteArray reply = FlukeReadingSimulator::answer(request);
        if (!keptFor_.isEmpty() && request == keptFor_) {
            keptFor_.clear();
            owed_ = reply;
            return {};
        }
        return due_ ? std::exchange(owed_, QByteArray()) + reply : reply;
    }

private:
    // Under the harness's lock.
    QByteArray keptFor_;
    QByteArray owed_;
    bool due_ = false;
};

class SuperThermometerWindowTest : public FlukeReadingTest<TSuperThermometerWindow> {
protected:
    void SetUp() override
    {
        FlukeReadingTest::SetUp();
        placeReader(QStringLiteral("159x Super Thermometer"), Kind::SuperThermometer);
    }
    // Start with the channel set-up answered by the option at `index`.
    void startWith(int index)
    {
        scriptedDialogs().answerChoice(index);
        window->Button1Click();
    }
    QStringList flagTexts() const
    {
        QStringList texts;
        for (int row = 1; row < window->StringGrid1->rowCount(); ++row)
            texts << cell(5, row);
        return texts;
    }
};

TEST_F(SuperThermometerWindowTest, TheChannelSetUpDecidesRowsFlagsAndTheFirstChannelRead)
{
    EXPECT_EQ(window->StringGrid1->rowCount(), 5);
    const struct {
        int choice;
        int channels;
        int firstRead;
    } cases[] = {{0, 4, 1}, {1, 14, 2}, {2, 24, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channels);
        heard();
    sim->clearRecords();
        scriptedDialogs().clear();
        startWith(c.choice);
        ASSERT_EQ(scriptedDialogs().shown.size(), 1u);
        EXPECT_EQ(scriptedDialogs().shown[0].kind, QStringLiteral("choice"));
        EXPECT_EQ(scriptedDialogs().shown[0].title, QStringLiteral("Channel Setup"));
        EXPECT_EQ(window->ChannelCount, c.channels);
        ASSERT_EQ(window->StringGrid1->rowCount(), c.channels + 1);
        EXPECT_EQ(cell(0, c.channels), QStringLiteral("Ch ") + QString::number(c.channels));
        QStringList expected(c.channels, QStringLiteral("FALSE"));
        expected[c.firstRead - 1] = QStringLiteral("TRUE");
        EXPECT_EQ(flagTexts(), expected);
        pollUntil(3);
        const QByteArray query = "SENSE" + QByteArray::number(c.firstRead) + ":DATA?";
        EXPECT_EQ(sim->requests().mid(0, 3), (QList<QByteArray>{"*IDN?", query, query}));
        // Each reply is filed under the channel it answers, with no units.
        EXPECT_EQ(cell(1, c.firstRead), QString::number(20 + c.firstRead / 1000.0));
        EXPECT_EQ(cell(2, c.firstRead), QString());
        EXPECT_EQ(liveNames(), QStringList{QStringLiteral("1 Fluke 1586  Ch %1 COM5").arg(c.firstRead)});
    }
}

TEST_F(SuperThermometerWindowTest, WithAScannerChannelOneIsClearedAgainAtEveryToggle)
{
    startWith(1);
    pollUntil(2);
    clickTick(1);
    EXPECT_FALSE(window->RowLogFlags[1]);
    EXPECT_EQ(cell(5, 1), QString());
    clickTick(3);
    EXPECT_EQ(flagTexts().mid(0, 3), (QStringList{"", "TRUE", "TRUE"}));
    const int before = sim->requestCount();
    pollUntil(before + 4);
    EXPECT_FALSE(sim->requests().mid(before).contains("SENSE1:DATA?"));
    EXPECT_TRUE(sim->requests().mid(before).contains("SENSE3:DATA?"));
    EXPECT_EQ(cell(1, 3), QStringLiteral("20.003"));
}

TEST_F(SuperThermometerWindowTest, AloneWithEveryChannelOffChannelOneIsStillAskedAndBlanked)
{
    startWith(0);
    pollUntil(3);
    clickTick(1);
    const int before = sim->requestCount();
    pollUntil(before + 2);
    EXPECT_EQ(sim->requests().mid(before, 2), (QList<QByteArray>{"SENSE1:DATA?", "SENSE1:DATA?"}));
    EXPECT_EQ(cell(1, 1), QString());
    EXPECT_EQ(cell(3, 1), QString());
    EXPECT_TRUE(liveNames().isEmpty());
}

TEST_F(SuperThermometerWindowTest, AfterSilenceTheQueryNamesTheChannelOfTheRowItsReplyIsFiledUnder)
{
    startWith(1);
    pollUntil(2);
    clickTick(3);
    pollUntil(sim->requestCount() + 2);
    // The channel whose answer is awaited when the instrument falls silent.
    fallSilent();
    const QByteArray pending = sim->requests().last();
    const int asked = sim->requestCount();
    runWindow(window, 17000);
    // Asked again once the answer given up on can no longer come.
    passLateAnswerWait();
    ASSERT_TRUE(sim->waitForRequests(asked + 1));
    EXPECT_EQ(logLinesWith(QStringLiteral("Restarted: ")), 1);
    EXPECT_EQ(sim->requests().mid(asked), QList<QByteArray>{pending});
    EXPECT_EQ(cell(1, 2), QStringLiteral("-1000"));
    EXPECT_EQ(cell(1, 3), QStringLiteral("-1000"));

    sim->setSilent(false);
    const int channel = pending.mid(5, 1).toInt();
    runWindow(window, 17000);
    ASSERT_TRUE(tickUntil([&] { return cell(1, channel) != QStringLiteral("-1000"); }));
    EXPECT_EQ(cell(1, channel), QString::number(20 + channel / 1000.0));
}

class SuperThermometerLateAnswerTest : public FlukeReadingTest<TSuperThermometerWindow> {
protected:
    void SetUp() override
    {
        FlukeReadingTest::SetUp();
        auto instrument = std::make_unique<LateAnsweringThermometer>();
        late = instrument.get();
        placeInstrument(QStringLiteral("159x Super Thermometer"), std::move(instrument));
    }
    // What channel `row` reads (20 + channel / 1000), as the window shows it.
    static QString reading(int row) { return QString::number(20 + row / 1000.0); }

    // Started with all four channels ticked, each read once.
    void startFourChannels()
    {
        scriptedDialogs().answerChoice(0);
        window->Button1Click();
        for (int row : {2, 3, 4})
            clickTick(row);
        ASSERT_TRUE(tickUntil([this] { return allShown(); }));
    }
    bool allShown()
    {
        for (int row = 1; row <= 4; ++row)
            if (cell(1, row) != reading(row))
                return false;
        return true;
    }
    // Every value a channel's row shows now that is not its own, in the grid and the datalogger.
    void noteWrongRows(QStringList& wrong)
    {
        const auto keepWrong = [&wrong](const QString& seen) {
            if (!wrong.contains(seen))
                wrong << seen;
        };
        for (int row = 1; row <= 4; ++row)
            if (const QString value = cell(1, row); !value.isEmpty() && value != QStringLiteral("-1000") && value != reading(row))
                keepWrong(QStringLiteral("Ch %1: %2").arg(row).arg(value));
        TDataloggerWindow* logger = datalogger();
        for (int row = 1; row <= logger->liveChannelCount(); ++row) {
            const QString name = logger->DataGrid->cells(0, row);
            const double value = parseNumberOr(logger->DataGrid->cells(1, row), -1000);
            for (int channel = 1; channel <= 4; ++channel)
                if (name.contains(QStringLiteral("Ch %1 ").arg(channel)) && value != -1000
                    && std::abs(value - (20 + channel / 1000.0)) > 1e-9)
                    keepWrong(name + QStringLiteral(": ") + logger->DataGrid->cells(1, row));
        }
    }

    LateAnsweringThermometer* late = nullptr;
};

// One answer comes 20 s late, past the watchdog's 16 s and the query asked again after it.
// A reading names no channel: none is ever shown or logged under another channel's row, in
// the grid or in the datalogger, and every channel is read again afterwards.
TEST_F(SuperThermometerLateAnswerTest, AnAnswerTwentySecondsLateIsNeverFiledUnderAnotherChannel)
{
    startFourChannels();
    if (HasFatalFailure())
        return;
    // Channel 3 answered and its answer waiting: the next query, channel 4's, goes unanswered.
    ASSERT_TRUE(tickUntil([&] { return sim->requests().endsWith("SENSE3:DATA?"); }));
    late->keepBack("SENSE4:DATA?");
    runWindow(window, 500, 500);
    heard();
    ASSERT_EQ(sim->requests().last(), QByteArray("SENSE4:DATA?"));
    const qint64 askedMs = Clock::monotonicMs();

    QStringList wrong;
    while (Clock::monotonicMs() < askedMs + 60000) {
        // The answer comes 20 s after the query: in front of the answer to whatever is asked
        // from then on, or, when nothing is, alone a second later.
        const qint64 nextTickMs = Clock::monotonicMs() + 500;
        if (nextTickMs >= askedMs + 20000)
            late->makeDue();
        if (nextTickMs > askedMs + 21000)
            late->sendIfOwed();
        heard();
        runWindow(window, 500, 500);
        noteWrongRows(wrong);
    }
    EXPECT_FALSE(late->owes());
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(tickUntil([this] { return allShown(); }));
}

// One answer late, with the delays around the window's own wait: inside the 16 s watchdog,
// just past it, past it and the query asked again, and past twice it. Every other answer
// takes a second. An instrument that answers in order holds the answers to whatever it is
// asked meanwhile (the query asked again, the next channel's) behind the late one; one
// whose late answer was held up on its way answers everything else in its second, and the
// late one comes alone, whatever is awaited then.
class SuperThermometerAnswerLateTest : public SuperThermometerLateAnswerTest,
                                       public ::testing::WithParamInterface<std::tuple<int, bool>> {};

TEST_P(SuperThermometerAnswerLateTest, NoChannelEverShowsAnotherChannelsValueAndEveryChannelReadsAgain)
{
    const auto [lateMs, inOrder] = GetParam();
    constexpr int answerMs = 1000;
    startFourChannels();
    if (HasFatalFailure())
        return;
    // Channel 3 answered: the next query, channel 4's, is the one answered late.
    ASSERT_TRUE(tickUntil([&] { return sim->requests().endsWith("SENSE3:DATA?"); }));
    sim->holdReplies(true);
    const int lateRequest = sim->requestsInAll();
    std::vector<qint64> heardAt;   // program time each request from the late one on was heard
    QByteArray lateAnswer;
    const auto answerWhatIsDue = [&] {
        heard();
        const qint64 now = Clock::monotonicMs();
        while (lateRequest + int(heardAt.size()) < sim->requestsInAll())
            heardAt.push_back(now);
        if (!inOrder && lateAnswer.isEmpty() && sim->oldestHeldReply() == lateRequest) {
            lateAnswer = sim->heldReplyText(lateRequest);
            sim->dropOldestHeldReply();
        }
        if (!lateAnswer.isEmpty() && lateAnswer != "done" && now >= heardAt[0] + lateMs) {
            // Alone: the window reads it before any other answer due now is let out, never
            // in one read with the answer it awaits.
            sim->send(std::exchange(lateAnswer, QByteArray("done")));
            waitUntil([&] { return !sim->repliesPending(); });
            heard();
            return;
        }
        int due = sim->oldestHeldReply();
        while (due >= lateRequest && due - lateRequest < int(heardAt.size())
               && now >= heardAt[std::size_t(due - lateRequest)] + (due == lateRequest ? lateMs : answerMs))
            ++due;
        if (due > sim->oldestHeldReply() && sim->oldestHeldReply() >= 0)
            sim->releaseRepliesBefore(due);
        waitUntil([&] { return !sim->repliesPending(); });
        heard();
    };
    runWindow(window, 500, 500);
    answerWhatIsDue();
    ASSERT_EQ(sim->requests().last(), QByteArray("SENSE4:DATA?"));
    const qint64 askedMs = heardAt.at(0);

    QStringList wrong;
    while (Clock::monotonicMs() < askedMs + lateMs + 60000) {
        runWindow(window, 500, 500);
        answerWhatIsDue();
        noteWrongRows(wrong);
    }
    EXPECT_EQ(lateAnswer, inOrder ? QByteArray() : QByteArray("done"));
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QStringLiteral(", ")).toStdString();
    sim->holdReplies(false);
    sim->releaseRepliesBefore(sim->requestsInAll());
    passLateAnswerWait();
    EXPECT_TRUE(tickUntil([this] { return allShown(); }));
}

INSTANTIATE_TEST_SUITE_P(AnswerLate, SuperThermometerAnswerLateTest,
                         ::testing::Combine(::testing::Values(12000, 17000, 18000, 20000, 30000, 36000), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool>>& info) {
                             return std::to_string(std::get<0>(info.param) / 1000) + "s"
                                    + (std::get<1>(info.param) ? "_InOrder" : "_Alone");
                         });

}
