// A request awaited only so long: the session gives it up on its own, and tells its sender
// once its answer can no longer come, so no window keeps a clock of its own for that.

#include "devices/common/engine/poll_session.h"
#include "devices/common/widgets/traffic_log.h"
#include "platform/clock.h"
#include "support/memory_line.h"
#include "support/quiet_session_owner.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace {

constexpr int answerMs = 200;
constexpr int lateMs = 3000;

// One instrument that answers "=value" to "Q"; anything else it says is no answer to it.
class RequestOwner : public QuietSessionOwner {
public:
    explicit RequestOwner(int lateAnswerMs)
    {
        auto memory = std::make_unique<MemoryLine>();
        line = memory.get();
        session.useConnection(std::move(memory));
        session.settings().cycle.watchdog.action = TimeoutAction::None;
        session.settings().exchange.matching.lateAnswerMs = lateAnswerMs;
        session.start();
    }

    bool replyFitsRequest(const QByteArray&, const QString& reply) const override
    {
        return reply.startsWith(QLatin1Char('='));
    }

    TrafficLog& trafficLog() override { return log; }

    bool ask()
    {
        return session.ask({.bytes = "Q\r",
                            .handler = [this](const QString& reply) { answers << reply; },
                            .lateHandler = [this](const QString& reply) { lateAnswers << QStringLiteral("late ") + reply; },
                            .answerMs = answerMs,
                            .noAnswer = [this] { ++toldUnanswered; }});
    }
    // The instrument's time passes, then the window's tick reads what came.
    void tickAfter(int ms, const QByteArray& came = {})
    {
        Clock::advanceMs(ms);
        line->incoming += came;
        session.tick();
    }

    TrafficLog log;
    PollSession session{*this};
    MemoryLine* line = nullptr;
    QStringList answers;
    QStringList lateAnswers;
    int toldUnanswered = 0;
};

class UnansweredRequestTest : public ProgramTest {};

} // namespace

TEST_F(UnansweredRequestTest, TheSenderIsToldOnceWhenTheAnswerCanNoLongerCome)
{
    struct Case {
        const char* name;
        int lateAnswerMs;
        // What happens after the request went out, in order.
        std::function<void(RequestOwner&)> meanwhile;
        int toldUnanswered;
        QStringList answers;
        QStringList lateAnswers;
    };
    // Given up on, an answer is owed as long again as it was awaited, and the late time.
    const auto silence = [](RequestOwner& o) {
        o.tickAfter(answerMs);   // given up on
        o.tickAfter(answerMs + lateMs - 1);
        EXPECT_EQ(o.toldUnanswered, 0) << "told while the answer may still come";
        o.tickAfter(1);
    };
    const Case cases[] = {
        {"in time", lateMs, [](RequestOwner& o) { o.tickAfter(answerMs - 1, "=1\r\n"); }, 0, {"=1"}, {}},
        {"silent", lateMs, silence, 1, {}, {}},
        {"late", lateMs,
         [](RequestOwner& o) {
             o.tickAfter(answerMs);
             o.tickAfter(lateMs - 1, "=2\r\n");
         },
         0, {}, {"late =2"}},
        {"given up with no late time", 0, [](RequestOwner& o) { o.tickAfter(answerMs); }, 1, {}, {}},
        // A line its check refuses (an echo, noise) answers nothing: the answer is still
        // owed, and the sender is told only once it can no longer come.
        {"refused", lateMs,
         [](RequestOwner& o) {
             o.tickAfter(answerMs - 1, "?3\r\n");
             o.tickAfter(1);
             o.tickAfter(answerMs + lateMs - 1);
             EXPECT_EQ(o.toldUnanswered, 0) << "told while the answer may still come";
             o.tickAfter(1);
         },
         1, {}, {}},
        // A Start ends what its sender began: its guard tells it so.
        {"a new generation", lateMs,
         [&](RequestOwner& o) {
             o.tickAfter(answerMs);
             o.session.start();
             o.tickAfter(lateMs);
         },
         0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RequestOwner o(c.lateAnswerMs);
        ASSERT_TRUE(o.ask());
        ASSERT_EQ(o.line->written, QList<QByteArray>{"Q\r"});
        c.meanwhile(o);
        EXPECT_EQ(o.toldUnanswered, c.toldUnanswered);
        for (int i = 0; i < 3; ++i)
            o.tickAfter(lateMs);
        EXPECT_EQ(o.toldUnanswered, c.toldUnanswered) << "told again";
        EXPECT_EQ(o.answers, c.answers);
        EXPECT_EQ(o.lateAnswers, c.lateAnswers);
    }
}

// Given up on, the request holds the line until it is told: nothing else is asked while
// its answer may still come, and whatever waited goes out once it cannot.
TEST_F(UnansweredRequestTest, TheNextQuestionWaitsUntilTheSenderIsTold)
{
    RequestOwner o(lateMs);
    ASSERT_TRUE(o.ask());
    o.tickAfter(answerMs);
    int toldWhenSent = -1;
    o.line->answer = [&](const QByteArray&) {
        toldWhenSent = o.toldUnanswered;
        return QByteArray();
    };
    ASSERT_TRUE(o.session.send("R\r"));
    EXPECT_EQ(o.line->written, QList<QByteArray>{"Q\r"});
    o.tickAfter(answerMs + lateMs - 1);
    EXPECT_EQ(o.line->written, QList<QByteArray>{"Q\r"});
    o.tickAfter(1);
    EXPECT_EQ(o.line->written, (QList<QByteArray>{"Q\r", "R\r"}));
    EXPECT_EQ(toldWhenSent, 1);
}

// A request that asks again what was given up on, where a second answer must not follow the
// first (a box behind the instrument switches on once an answer has come): it goes out only
// if that answer can no longer come.
TEST_F(UnansweredRequestTest, ARequestAskedOnlyIfUnansweredIsDroppedOnceTheAnswerCame)
{
    struct Case {
        const char* name;
        bool givenUp;             // the question is owed when it is asked again
        QByteArray came;          // what comes while it is owed
        QList<QByteArray> written;
    };
    const Case cases[] = {
        {"nothing owed", false, {}, {"Q\r", "Q\r"}},
        {"the answer comes", true, "=1\r\n", {"Q\r"}},
        {"a garbled answer comes", true, "?1\r\n", {"Q\r", "Q\r"}},
        {"no answer comes", true, {}, {"Q\r", "Q\r"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RequestOwner o(lateMs);
        ASSERT_TRUE(o.ask());
        o.tickAfter(c.givenUp ? answerMs : answerMs - 1, c.givenUp ? QByteArray() : "=0\r\n");
        ASSERT_TRUE(o.session.ask({.bytes = "Q\r", .adoptable = false, .onlyIfUnanswered = true}));
        o.tickAfter(lateMs / 2, c.came);
        for (int i = 0; i < 3; ++i)
            o.tickAfter(lateMs);
        EXPECT_EQ(o.line->written, c.written);
    }
}
