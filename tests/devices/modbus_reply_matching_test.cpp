#include "devices/common/frames/instrument_window.h"
#include "forms/forms.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "sim/modbus_rtu_simulator.h"
#include "support/started_program.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

// The Modbus RTU windows of the baths and controllers against a bath that misbehaves on
// the line: every reply they store must answer the request that asked for it.

namespace {

// A Modbus window, the registers its bath answers from and the texts its rows show.
struct ModbusBath {
    const char* name;
    const char* device;   // the palette name that creates the window
    std::function<void(ModbusRtuSimulator&, double setpoint, double processValue)> fill;
    std::function<QStringList(double setpoint, double processValue)> rows;
};

quint16 tenths(double value)
{
    return quint16(qint16(std::lround(value * 10)));
}

// The setpoint and the process value in tenths, in a register each.
std::function<void(ModbusRtuSimulator&, double, double)> inTenths(quint16 setpointRegister, quint16 processRegister)
{
    return [=](ModbusRtuSimulator& sim, double sp, double pv) {
        sim.setRegister(setpointRegister, tenths(sp));
        sim.setRegister(processRegister, tenths(pv));
    };
}

QStringList formatted(const QString& setpointFormat, const QString& processFormat, double sp, double pv)
{
    return {formatNumber(setpointFormat, sp), formatNumber(processFormat, pv)};
}

const ModbusBath eurotherm{
    "Eurotherm", "Eurotherm PID",
    [](ModbusRtuSimulator& sim, double sp, double pv) {
        sim.setFloat(0x8004, float(sp));
        sim.setFloat(0x8002, float(pv));
    },
    // The registers hold singles.
    [](double sp, double pv) { return formatted("0.0000000", "0.0000000", double(float(sp)), double(float(pv))); }};

const ModbusBath dravenor{
    "Dravenor", "Dravenor Liquid Bath", eurotherm.fill,
    [](double sp, double pv) { return formatted("0.00", "0.00", sp, pv); }};

const ModbusBath rkc{
    "Rkc", "RKC-FB900", inTenths(0x0003, 0x0000),
    [](double sp, double pv) { return formatted("0.0000000", "0.00", sp, pv); }};

const ModbusBath ftb{
    "Ftb", "Accurate Thermal FTB", inTenths(0x1001, 0x1000),
    [](double sp, double pv) { return formatted("0.0", "0.0", sp, pv); }};

// Setpoint 1 active, two decimal places: rows 3 and 4 show 2 and 1.
const ModbusBath wika{
    "Wika", "WIKA Calibration Bath",
    [](ModbusRtuSimulator& sim, double sp, double pv) {
        sim.setRegister(0x2801, 1);
        sim.setRegister(0x0201, 2);
        inTenths(0x2802, 0x0200)(sim, sp, pv);
    },
    [](double sp, double pv) { return formatted("0.0", "0.0", sp, pv) + QStringList{"2", "1"}; }};

class ModbusReplyMatchingTest : public StartedProgramTest {
protected:
    void TearDown() override
    {
        StartedProgramTest::TearDown();
        sims.clear();
    }
    // A bath of its own on its own port, and its window started.
    InstrumentWindow* startBath(const ModbusBath& bath, double sp, double pv, int delayMs = 0)
    {
        sims.push_back(std::make_unique<ModbusRtuSimulator>());
        ModbusRtuSimulator& sim = *sims.back();
        bath.fill(sim, sp, pv);
        sim.setReplyDelay(delayMs);
        auto* w = dynamic_cast<InstrumentWindow*>(
            place(QString::fromLatin1(bath.device), QStringLiteral("COM%1").arg(sims.size() + 2), &sim));
        if (w)
            w->startClicked();
        return w;
    }
    ModbusRtuSimulator& sim() { return *sims.back(); }
    static QStringList rows(const InstrumentWindow* w, qsizetype count)
    {
        QStringList cells;
        for (int row = 1; row <= count; ++row)
            cells << w->grid->cells(1, row);
        return cells;
    }
    // One tick of the poll timer on the program's clock, once an answer has begun to arrive.
    static void tick(InstrumentWindow* w, int waitMs = 200)
    {
        Clock::advanceMs(w->pollTimer->interval());
        waitUntil([w] { return w->port().bytesWaiting() > 0; }, waitMs);
        w->pollTick();
    }
    // Ticks until the rows show what they should, a few at most.
    static bool tickUntilRows(InstrumentWindow* w, const QStringList& expected)
    {
        for (int i = 0; i < 12 && rows(w, expected.size()) != expected; ++i)
            tick(w);
        return rows(w, expected.size()) == expected;
    }
    // The end of the traffic log, for a failure's message.
    static std::string logTail(const InstrumentWindow* w)
    {
        return w->logMemo->lines().toStringList().mid(std::max<qsizetype>(w->logMemo->lines().count() - 60, 0))
            .join(QLatin1Char('\n'))
            .toStdString();
    }
    static int logLinesStarting(const InstrumentWindow* w, const QString& start)
    {
        const QStringList lines = w->logMemo->lines().toStringList();
        return int(std::count_if(lines.begin(), lines.end(), [&](const QString& line) { return line.startsWith(start); }));
    }

    std::vector<std::unique_ptr<ModbusRtuSimulator>> sims;
};

// Fragments that frame as replies (a read of a float, a read of one register), each with a bad CRC.
QByteArray noiseBurst()
{
    const QByteArray fragments = QByteArray::fromHex("010404" "41BC0000" "0000" "010302" "01F4" "0000");
    return fragments.repeated(20);
}

TEST_F(ModbusReplyMatchingTest, NoiseOnTheLineGetsOneRequestPerTickAndReadingsComeBackWhenItStops)
{
    for (const ModbusBath* bath : {&eurotherm, &dravenor, &rkc}) {
        SCOPED_TRACE(bath->name);
        InstrumentWindow* w = startBath(*bath, 50.0, 21.5);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(tickUntilRows(w, bath->rows(50.0, 21.5)));
        const QByteArray noise = noiseBurst();
        // Counted from the request already sent.
        ASSERT_TRUE(waitUntil([&] { return sim().frames().endsWith(w->lastRequest()); }));
        const qsizetype before = sim().frames().size();
        constexpr int ticks = 6;
        for (int i = 0; i < ticks; ++i) {
            const int waiting = std::max(w->port().bytesWaiting(), 0);
            sim().send(noise);
            waitUntil([&] { return w->port().bytesWaiting() >= waiting + noise.size(); }, 2000);
            tick(w);
        }
        // Whatever the window wrote has reached the bath by now.
        EXPECT_FALSE(waitUntil([&] { return sim().frames().size() > before + ticks; }, 300));
        EXPECT_LE(sim().frames().size() - before, ticks) << logTail(w);

        bath->fill(sim(), 60.0, 22.5);
        EXPECT_TRUE(tickUntilRows(w, bath->rows(60.0, 22.5)));
        w->close();
    }
}

TEST_F(ModbusReplyMatchingTest, AStrayByteCostsAReadingAtMostWhereverItFalls)
{
    for (const ModbusBath* bath : {&eurotherm, &dravenor, &rkc}) {
        for (const bool beforeTheAnswer : {false, true}) {
            SCOPED_TRACE(std::string(bath->name) + (beforeTheAnswer ? " before the answer" : " after the answer"));
            InstrumentWindow* w = startBath(*bath, 50.0, 21.5);
            ASSERT_NE(w, nullptr);
            ASSERT_TRUE(tickUntilRows(w, bath->rows(50.0, 21.5)));
            if (beforeTheAnswer) {
                // The answer to the request this tick sends comes after the stray byte.
                sim().setReplyDelay(150);
                tick(w);
                sim().send(QByteArray(1, '\0'));
                ASSERT_TRUE(sim().waitForReplies(sim().replyCount() + 1, 3000));
                sim().setReplyDelay(0);
            } else {
                ASSERT_TRUE(waitUntil([w] { return w->port().bytesWaiting() >= 7; }));
                sim().send(QByteArray(1, '\0'));
                ASSERT_TRUE(waitUntil([w] { return w->port().bytesWaiting() >= 8; }));
            }
            bath->fill(sim(), 60.0, 22.5);
            EXPECT_TRUE(tickUntilRows(w, bath->rows(60.0, 22.5)));
            w->close();
        }
    }
}

// ---------------------------------------------------------------- on the real event loop

// The windows' own timers drive them; the program's clock is the real one.
class ModbusTimingTest : public ModbusReplyMatchingTest {
protected:
    // Started in real time (a controller finds its protocol first, in four seconds) and
    // read until its rows show sp and pv; null when they never do.
    InstrumentWindow* startReading(const ModbusBath& bath, double sp, double pv, int delayMs = 0)
    {
        Clock::setReal();
        InstrumentWindow* w = startBath(bath, sp, pv);
        if (!w)
            return nullptr;
        sim().setReplyDelay(delayMs);
        const QStringList expected = bath.rows(sp, pv);
        if (processEventsUntil([&] { return rows(w, expected.size()) == expected; }, 15000))
            return w;
        ADD_FAILURE() << "never read: " << logTail(w);
        return nullptr;
    }
    // Lets the window run for ms of real time; every text a row shows meanwhile that is
    // none of the allowed ones is kept, with its row.
    static QStringList runWatchingRows(InstrumentWindow* w, const QList<QStringList>& allowed, int ms)
    {
        QStringList wrong;
        processEventsUntil(
            [&] {
                for (int row = 1; row <= allowed.first().size(); ++row) {
                    const QString text = w->grid->cells(1, row);
                    bool fits = text.isEmpty() || text == QStringLiteral("-1000");
                    for (const QStringList& values : allowed)
                        fits = fits || text == values.at(row - 1);
                    const QString seen = QStringLiteral("row %1: %2").arg(row).arg(text);
                    if (!fits && !wrong.contains(seen))
                        wrong << seen;
                }
                return false;
            },
            ms);
        return wrong;
    }
};

// A bath that answers delayMs after each request, and loses the replies to one.
struct TimingCase {
    const ModbusBath* bath;
    int delayMs;
    int repliesLost = 0;
};

void PrintTo(const TimingCase& c, std::ostream* out)
{
    *out << c.bath->name << " answering after " << c.delayMs << " ms";
}

std::string timingCaseName(const ::testing::TestParamInfo<TimingCase>& info)
{
    return std::string(info.param.bath->name) + std::to_string(info.param.delayMs) + "ms";
}

class ModbusLateReplyTest : public ModbusTimingTest, public ::testing::WithParamInterface<TimingCase> {};

// A read reply does not say which register it holds: one that comes after its request
// timed out must not be stored as the answer to the next.
TEST_P(ModbusLateReplyTest, AReplyThatComesLateIsNeverStoredUnderAnotherRow)
{
    const ModbusBath& bath = *GetParam().bath;
    const QStringList before = bath.rows(25.4, 19.5);
    InstrumentWindow* w = startReading(bath, 25.4, 19.5);
    ASSERT_NE(w, nullptr);

    sim().setReplyDelay(GetParam().delayMs);
    QStringList wrong = runWatchingRows(w, {before}, 8000);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1String(", ")).toStdString() << "\n" << logTail(w);

    // Answering in time again, it is read again.
    sim().setReplyDelay(0);
    bath.fill(sim(), 30.5, 20.5);
    const QStringList after = bath.rows(30.5, 20.5);
    processEventsUntil([&] { return rows(w, after.size()) == after; }, 20000);
    EXPECT_EQ(rows(w, after.size()), after);
    wrong = runWatchingRows(w, {before, after}, 1000);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1String(", ")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Baths, ModbusLateReplyTest,
                         ::testing::Values(TimingCase{&eurotherm, 700}, TimingCase{&eurotherm, 1500},
                                           TimingCase{&rkc, 700}, TimingCase{&rkc, 1500}, TimingCase{&ftb, 700},
                                           TimingCase{&ftb, 1500}, TimingCase{&wika, 700}, TimingCase{&wika, 1500}),
                         timingCaseName);

// A bath slower than the tick from its Start on: each copy of a request asked again at a
// quiet tick, or sent twice at once, is owed its answer, so no answer is ever taken for the
// request after it, and Setpoint and Proc Var never change places.
class ModbusLateFromStartTest : public ModbusLateReplyTest {};

TEST_P(ModbusLateFromStartTest, ABathLateFromItsStartNeverShowsOneRowsValueInTheOther)
{
    const ModbusBath& bath = *GetParam().bath;
    Clock::setReal();
    InstrumentWindow* w = startBath(bath, 20.0, 25.4, GetParam().delayMs);
    ASSERT_NE(w, nullptr);
    const QStringList expected = bath.rows(20.0, 25.4);
    QStringList wrong = runWatchingRows(w, {expected}, 12000);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1String(", ")).toStdString() << "\n" << logTail(w);
    // A slow bath is not a silent one: its rows show their values.
    processEventsUntil([&] { return rows(w, expected.size()) == expected; }, 20000);
    EXPECT_EQ(rows(w, expected.size()), expected) << logTail(w);
}

INSTANTIATE_TEST_SUITE_P(Baths, ModbusLateFromStartTest, ::testing::Values(TimingCase{&ftb, 700}, TimingCase{&ftb, 1500}),
                         timingCaseName);

class ModbusReplyTimerTest : public ModbusTimingTest, public ::testing::WithParamInterface<TimingCase> {};

// The reply timer starts with each request, so after a restart (its pause, the initial
// writes, a paced request) the bath still has the whole interval to answer.
TEST_P(ModbusReplyTimerTest, ASlowBathIsReadAgainAfterOneSilence)
{
    const ModbusBath& bath = *GetParam().bath;
    InstrumentWindow* w = startReading(bath, 25.0, 23.5, GetParam().delayMs);
    ASSERT_NE(w, nullptr);
    const int restartsBefore = logLinesStarting(w, QStringLiteral("Interface re-started at: "));

    sim().dropNextReplies(GetParam().repliesLost);
    bath.fill(sim(), 25.0, 31.5);
    const QStringList after = bath.rows(25.0, 31.5);
    EXPECT_TRUE(processEventsUntil([&] { return rows(w, after.size()) == after; }, 15000));
    EXPECT_LE(logLinesStarting(w, QStringLiteral("Interface re-started at: ")) - restartsBefore, 2);
}

INSTANTIATE_TEST_SUITE_P(Baths, ModbusReplyTimerTest,
                         ::testing::Values(TimingCase{&eurotherm, 350, 1}, TimingCase{&wika, 300, 2},
                                           TimingCase{&rkc, 800, 1}),
                         timingCaseName);

}
