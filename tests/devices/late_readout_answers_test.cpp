// Readouts whose instruments answer late on the program's clock: a reading that comes after
// its window gave up on it, an acknowledgement that comes after the request that followed its
// command. Whatever comes, and however late, a reading is filed under its own channel or
// nowhere, an acknowledgement is never a reading, and a channel whose instrument answers
// does not read missing for good.

#include "app/main_form.h"
#include "devices/common/frames/instrument_window.h"
#include "devices/common/codecs/reply_values.h"
#include "devices/readouts/accutemp2_window.h"
#include "devices/readouts/ctr3000_window.h"
#include "devices/readouts/f150_readout_window.h"
#include "devices/readouts/fluke_reading_window.h"
#include "devices/readouts/hart1520_window.h"
#include "devices/readouts/hart1529_window.h"
#include "devices/readouts/prema3040_window.h"
#include "devices/readouts/super_daq_window.h"
#include "devices/readouts/super_thermometer_window.h"
#include "devices/switchbox/vexa1_window.h"
#include "devices/switchbox/cropico3001_window.h"
#include "devices/switchbox/tempmaster_window.h"
#include "devices/switchbox/vexa7_window.h"
#include "forms/forms.h"
#include "forms/memo.h"
#include "forms/string_grid.h"
#include "forms/timer.h"
#include "logger/datalogger_window.h"
#include "platform/clock.h"
#include "sim/cropico3001_simulator.h"
#include "sim/fform_simulators.h"
#include "sim/fluke_reading_simulator.h"
#include "sim/program_clock_replies.h"
#include "sim/reading_units.h"
#include "sim/rform_simulators.h"
#include "sim/vexa1_simulator.h"
#include "sim/tempmaster_simulator.h"
#include "sim/vexa7_simulator.h"
#include "support/grid_clicks.h"
#include "support/program_clock_run.h"
#include "support/scripted_dialogs.h"
#include "support/started_program.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

// A reading a row may show: the value and, where given, the units text beside it.
struct Reading {
    double value;
    QString units;
};

// A row of the window's grid, the channel name the datalogger gives it, and the readings
// that are its own (a probe-output channel may show its temperature too).
struct WatchedRow {
    int row;
    QString channel;
    std::vector<Reading> own;
};

class LateReadoutTest : public StartedProgramTest {
protected:
    void TearDown() override
    {
        StartedProgramTest::TearDown();
        replies.reset();
        sim.reset();
    }

    // The window for the device on the port, talking to the simulator, whose answers come
    // as late as `lateness` says on the program's clock (and cross a line of that rate).
    template <class Window>
    Window* placeLate(const QString& device, const QString& port, std::unique_ptr<PtySimulator> simulator,
                      ProgramClockReplies::Lateness lateness, int baud = 0)
    {
        sim = std::move(simulator);
        if (!sim->isOpen())
            return nullptr;
        port_ = port;
        auto* placed = placeWindow<Window>(device, port, sim.get());
        window = placed;
        if (!placed)
            return nullptr;
        if (!datalogger())
            MainForm->Datalogger1Click();
        replies = std::make_unique<ProgramClockReplies>(*sim, std::move(lateness), baud);
        answerDuringWaits(*sim, window);
        return placed;
    }
    // The window's timers as the program runs them, the reply reader first. A timer that
    // stays enabled through its ticks keeps its beat, however long a tick takes; one that a
    // tick stops and starts again counts its interval from then.
    void runTimers(bool keepsBeat, std::vector<Timer*> others = {})
    {
        clock.runTimers(window->pollTimer, std::move(others), keepsBeat);
    }
    void run(qint64 ms) { clock.run(ms); }

    // Every wait of the program lets the instrument go on as the clock does.
    void duringWait() override { clock.catchUp(); }
    bool instrumentCaughtUp()
    {
        return !replies || !window || (replies->catchUp(window->port().bytesWritten()) && answered(*sim, *window));
    }

    // What each watched row shows now, in the window's grid and in the datalogger.
    void look()
    {
        const qint64 now = Clock::monotonicMs();
        TDataloggerWindow* logger = datalogger();
        for (const WatchedRow& watched : rows) {
            const QString value = window->grid->cells(1, watched.row);
            const QString units = window->grid->cells(2, watched.row);
            see(watched, QStringLiteral("grid"), value, units, true, true, now, gridOwnAt, gridMissing);
            if (!logger)
                continue;
            const QString suffix = QLatin1Char(' ') + watched.channel + QLatin1Char(' ') + port_;
            for (int row = 1; row <= logger->liveChannelCount(); ++row)
                if (logger->DataGrid->cells(0, row).endsWith(suffix))
                    see(watched, QStringLiteral("datalogger"), logger->DataGrid->cells(1, row), QString(), false,
                        false, now, loggerOwnAt, loggerMissing);
        }
    }
    // missingBeforeFirst: -1000 counts before the row's first reading too (the datalogger
    // shows a row it was given before its first reading missing).
    void see(const WatchedRow& watched, const QString& where, const QString& value, const QString& units,
             bool withUnits, bool missingBeforeFirst, qint64 now, std::map<int, qint64>& ownAt,
             std::map<int, int>& missing)
    {
        if (value.trimmed().isEmpty())
            return;
        const double number = readingFromCell(value);
        if (number == missingReading && value.trimmed().startsWith(QLatin1String("-1000"))) {
            if (missingBeforeFirst || ownAt.count(watched.row))
                ++missing[watched.row];
            return;
        }
        for (const Reading& own : watched.own)
            if (number != missingReading && std::abs(number - own.value) < 0.01
                && (!withUnits || own.units.isEmpty() || units == own.units)) {
                ownAt[watched.row] = now;
                return;
            }
        const QString seen = QStringLiteral("%1 %2 \"%3\" \"%4\" at %5 ms")
                                 .arg(where, watched.channel, value, withUnits ? units : QString())
                                 .arg(now - startedAt);
        if (wrong.size() < 20 && !wrong.contains(seen))
            wrong << seen;
    }

    QString story() const
    {
        return QStringLiteral("\nshown under the wrong channel:\n  ") + wrong.join(QLatin1String("\n  "))
               + QStringLiteral("\ntraffic log (last lines):\n  ") + logLines().join(QLatin1String("\n  "))
               + QStringLiteral("\nheard (last): ") + QString::fromLatin1(lastOf(sim->requests(), 30).join(" | "));
    }
    QStringList logLines() const
    {
        return lastOf(window->logMemo ? window->logMemo->lines().toStringList() : QStringList(), 30);
    }
    template <class List>
    static List lastOf(const List& list, qsizetype count)
    {
        return list.mid(std::max<qsizetype>(0, list.size() - count));
    }

    // Nothing any row showed, in the grid or the datalogger, was another channel's reading,
    // an acknowledgement or a value in the wrong units.
    void expectEveryReadingUnderItsOwnChannel()
    {
        EXPECT_FALSE(clock.stuck()) << "the instrument never heard or answered what it was sent";
        EXPECT_TRUE(wrong.isEmpty()) << story().toStdString();
    }
    // Each row showed its own reading, in the grid and the datalogger, in the last `ms`.
    void expectEveryRowReadInTheLast(qint64 ms)
    {
        const qint64 since = Clock::monotonicMs() - ms;
        for (const WatchedRow& watched : rows) {
            EXPECT_GE(gridOwnAt[watched.row], since)
                << watched.channel.toStdString() << ": no reading of its own in the grid in the last " << ms << " ms"
                << story().toStdString();
            EXPECT_GE(loggerOwnAt[watched.row], since)
                << watched.channel.toStdString() << ": no reading of its own in the datalogger in the last " << ms
                << " ms" << story().toStdString();
        }
    }
    // No row ever read missing (in the datalogger, once it had its first reading).
    void expectNoRowEverMissing()
    {
        for (const WatchedRow& watched : rows) {
            EXPECT_EQ(gridMissing[watched.row], 0)
                << watched.channel.toStdString() << " read -1000 in the grid" << story().toStdString();
            EXPECT_EQ(loggerMissing[watched.row], 0)
                << watched.channel.toStdString() << " read -1000 in the datalogger" << story().toStdString();
        }
    }

    std::unique_ptr<PtySimulator> sim;
    std::unique_ptr<ProgramClockReplies> replies;
    InstrumentWindow* window = nullptr;
    ProgramClockRun clock{[this] { return instrumentCaughtUp(); }, [this] { look(); }};
    std::vector<WatchedRow> rows;
    qint64 startedAt = 0;

private:
    QString port_;
    std::map<int, qint64> gridOwnAt;
    std::map<int, qint64> loggerOwnAt;
    std::map<int, int> gridMissing;
    std::map<int, int> loggerMissing;
    QStringList wrong;
};

// ---------------------------------------------------------------- a Prema 3040 slower than its watchdog

// The Prema 3040 asks "RD?" again after 5 s of silence: an instrument that takes 6 or 8 s to
// read has two copies of the question to answer, and each reading names the channel read.
class PremaAnsweringLateTest : public LateReadoutTest, public ::testing::WithParamInterface<int> {};

TEST_P(PremaAnsweringLateTest, EveryReadingStaysUnderItsOwnChannelAndEachChannelKeepsBeingRead)
{
    const qint64 lateMs = GetParam();
    auto prema = std::make_unique<Prema3040Simulator>();
    prema->change([](Prema3040Instrument& m) {
        m.namesUnit = true;
        m.values["MAR"] = "11.0010";
        m.values["MBR"] = "22.0020";
    });
    auto* w = placeLate<TPrema3040Window>(
        QStringLiteral("Prema 3040 Precision Thermometer"), QStringLiteral("COM3"), std::move(prema),
        [lateMs](const QByteArray& request) { return request == "RD?" ? lateMs : 0; });
    ASSERT_NE(w, nullptr);
    runTimers(false);
    w->Button7Click();
    clickGridCell(*w, 6, 2);   // MBR logged beside MAR
    // MAR reads in Celsius, MBR in the default probe output.
    rows = {{1, QStringLiteral("MAR"), {{11.001, QStringLiteral("C")}}},
            {2, QStringLiteral("MBR"), {{22.002, QStringLiteral("Probe")}}}};
    startedAt = Clock::monotonicMs();
    w->Button1Click();
    run(100000);
    expectEveryReadingUnderItsOwnChannel();
    expectEveryRowReadInTheLast(40000);
}

INSTANTIATE_TEST_SUITE_P(Readouts, PremaAnsweringLateTest, ::testing::Values(6000, 8000),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Answering" + std::to_string(info.param / 1000) + "SecondsLate";
                         });

// ---------------------------------------------------------------- acknowledgements that come late

class AcknowledgedLateTest;

// A command the window sends without awaiting an answer is acknowledged "OK" this late,
// after the window asked for the reading that follows it; the reading comes behind it.
struct AcknowledgementCase {
    const char* name;
    int lateMs;
    // Places the window with its instrument; the rows to watch.
    std::function<InstrumentWindow*(AcknowledgedLateTest&, int lateMs)> place;
};

void PrintTo(const AcknowledgementCase& c, std::ostream* out)
{
    *out << c.name << " acknowledging " << c.lateMs << " ms late";
}

class AcknowledgedLateTest : public LateReadoutTest, public ::testing::WithParamInterface<AcknowledgementCase> {
public:
    // The Super-DAQ acknowledges each channel selection.
    InstrumentWindow* superDaq(int lateMs)
    {
        auto scanner = std::make_unique<FlukeReadingSimulator>(FlukeReadingInstrument::Kind::SuperDaq);
        scanner->change([](FlukeReadingInstrument& m) {
            m.slot1 = true;
            m.answersEverything = true;
            m.selectionAnswer = "OK";
        });
        auto* w = placeLate<TSuperDAQWindow>(
            QStringLiteral("1586A Super-DAQ"), QStringLiteral("COM5"), std::move(scanner),
            [lateMs](const QByteArray& request) { return request.startsWith("ROUT:SCAN") ? lateMs : 0; });
        if (!w)
            return nullptr;
        runTimers(false);
        rows = {{1, QStringLiteral("Ch 1"), {{20.001, {}}}}, {2, QStringLiteral("Ch 101"), {{20.101, {}}}}};
        return w;
    }
    // The Cropico 3001, the Accu-Temp II and the Vexa-7 acknowledge every command, those
    // that begin with lateCommand late; A0 reads in Celsius, B0 in ohms (probe output) or,
    // on the Vexa-7, in Celsius too. everyLine: every line is acknowledged, each late, the
    // empty one that the window's doubled line end makes after each command and question
    // included, so an "OK" also follows a measurement's answer while the next question waits.
    template <class Window, class Simulator>
    InstrumentWindow* cropicoConversation(const QString& device, int lateMs,
                                          const char* lateCommand = "SENSE:TEMP:UNIT", bool everyLine = false)
    {
        auto thermometer = std::make_unique<Simulator>();
        if (everyLine)
            thermometer->setAcknowledgement("OK\r\n");
        else
            thermometer->setAcknowledging(true);
        thermometer->setValue("A0", 23.456);
        thermometer->setValue("B0", 24.5);
        auto* w = placeLate<Window>(device, QStringLiteral("COM9"), std::move(thermometer),
                                    [lateMs, late = QByteArray(lateCommand), everyLine](const QByteArray& request) {
                                        const bool acknowledged = everyLine && !request.contains('?');
                                        return acknowledged || (!everyLine && request.startsWith(late)) ? lateMs : 0;
                                    });
        if (!w)
            return nullptr;
        runTimers(false, {w->Timer2});
        rows = {{1, QStringLiteral("A0"), {{23.456, QStringLiteral("C")}}},
                {2, QStringLiteral("B0"),
                 {{readingIn(ReadingUnit::Pt100Ohms, 24.5), QStringLiteral("Probe")}, {24.5, QStringLiteral("C")}}}};
        return w;
    }
};

TEST_P(AcknowledgedLateTest, NoAcknowledgementIsEverAReadingAndNoRowReadsMissing)
{
    const AcknowledgementCase& c = GetParam();
    InstrumentWindow* w = c.place(*this, c.lateMs);
    ASSERT_NE(w, nullptr);
    startedAt = Clock::monotonicMs();
    w->startClicked();
    run(40000);
    expectEveryReadingUnderItsOwnChannel();
    expectNoRowEverMissing();
    expectEveryRowReadInTheLast(15000);
}

std::vector<AcknowledgementCase> acknowledgementCases()
{
    std::vector<AcknowledgementCase> cases;
    for (int lateMs : {1200, 1500, 1900}) {
        cases.push_back({"SuperDaq", lateMs, [](AcknowledgedLateTest& t, int ms) { return t.superDaq(ms); }});
        cases.push_back({"AccuTemp2", lateMs, [](AcknowledgedLateTest& t, int ms) {
                             return t.cropicoConversation<TAccuTemp2Window, AccuTemp2Simulator>(
                                 QStringLiteral("Techne Accu-Temp ll"), ms);
                         }});
        cases.push_back({"Cropico3001", lateMs, [](AcknowledgedLateTest& t, int ms) {
                             return t.cropicoConversation<TCropico3001Window, Cropico3001Simulator>(
                                 QStringLiteral("Cropico 3001"), ms);
                         }});
        // Its acknowledgement is of no form the window knows: one line owed before the answer
        // to the measurement, whatever it says.
        cases.push_back({"Vexa7", lateMs, [](AcknowledgedLateTest& t, int ms) {
                             return t.cropicoConversation<TVexa7Window, Vexa7Simulator>(
                                 QStringLiteral("Dravenor Vexa-7"), ms);
                         }});
    }
    // The configuration acknowledged after the units command went out, or after the
    // measurement was asked too.
    for (int lateMs : {1500, 2100, 3000}) {
        cases.push_back({"AccuTemp2Configuration", lateMs, [](AcknowledgedLateTest& t, int ms) {
                             return t.cropicoConversation<TAccuTemp2Window, AccuTemp2Simulator>(
                                 QStringLiteral("Techne Accu-Temp ll"), ms, "CONF:TEMP:");
                         }});
        cases.push_back({"Cropico3001Configuration", lateMs, [](AcknowledgedLateTest& t, int ms) {
                             return t.cropicoConversation<TCropico3001Window, Cropico3001Simulator>(
                                 QStringLiteral("Cropico 3001"), ms, "CONF:TEMP:");
                         }});
    }
    // Every line acknowledged, each acknowledgement that late.
    for (int lateMs : {600, 1900}) {
        cases.push_back({"AccuTemp2EveryLine", lateMs, [](AcknowledgedLateTest& t, int ms) {
                             return t.cropicoConversation<TAccuTemp2Window, AccuTemp2Simulator>(
                                 QStringLiteral("Techne Accu-Temp ll"), ms, nullptr, true);
                         }});
        cases.push_back({"Cropico3001EveryLine", lateMs, [](AcknowledgedLateTest& t, int ms) {
                             return t.cropicoConversation<TCropico3001Window, Cropico3001Simulator>(
                                 QStringLiteral("Cropico 3001"), ms, nullptr, true);
                         }});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Readouts, AcknowledgedLateTest, ::testing::ValuesIn(acknowledgementCases()),
                         [](const ::testing::TestParamInfo<AcknowledgementCase>& info) {
                             return std::string(info.param.name) + "Acknowledging" + std::to_string(info.param.lateMs)
                                    + "MsLate";
                         });

// ---------------------------------------------------------------- a Hart 1529 slower than its tick

// The Hart 1529 asks one channel each 2 s tick, the next channel's units 50 ms before its
// query; its readings name their channel, a probe output is a bare number.
struct HartCase {
    const char* name;
    // How late the answer to each query comes (a temperature query, a probe-output query).
    int measureLateMs;
    int probeLateMs;
    bool probeOutputChannel;   // CH 2 reads its probe output
};

void PrintTo(const HartCase& c, std::ostream* out)
{
    *out << c.name;
}

class Hart1529AnsweringLateTest : public LateReadoutTest, public ::testing::WithParamInterface<HartCase> {};

TEST_P(Hart1529AnsweringLateTest, EveryChannelKeepsShowingItsOwnReadings)
{
    const HartCase& c = GetParam();
    auto* w = placeLate<THART1529Window>(
        QStringLiteral("Hart 1529 Chub"), QStringLiteral("COM4"), std::make_unique<Hart1529Simulator>(),
        [c](const QByteArray& request) -> qint64 {
            if (request.startsWith("MEAS? "))
                return c.measureLateMs;
            return request.startsWith("SENS") ? c.probeLateMs : 0;
        },
        2400);
    ASSERT_NE(w, nullptr);
    // Its reader runs on, a tick every 2 s from the start, whatever a tick sends.
    runTimers(true);
    for (int n = 1; n <= 4; ++n)
        rows.push_back({n, QStringLiteral("CH %1").arg(n), {{20.0 + n, QStringLiteral("C")}}});
    startedAt = Clock::monotonicMs();
    w->Button1Click();
    if (c.probeOutputChannel) {
        chooseUnitsInDialog(w, 2, 3);
        ASSERT_EQ(w->ChannelUnits[1], 3);
        // Its probe output, or its temperature where it is asked for one.
        rows[1].own.push_back({readingIn(ReadingUnit::Pt100Ohms, 22.0), QStringLiteral("Probe")});
    }
    run(60000);
    expectEveryReadingUnderItsOwnChannel();
    expectEveryRowReadInTheLast(25000);
}

const HartCase hartCases[] = {
    {"Answering1900MsLate", 1900, 1900, false},
    {"Answering3900MsLate", 3900, 3900, false},
    {"ProbeOutputAnswering2100MsLate", 0, 2100, true},
};

INSTANTIATE_TEST_SUITE_P(Readouts, Hart1529AnsweringLateTest, ::testing::ValuesIn(hartCases),
                         [](const ::testing::TestParamInfo<HartCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- lines that answer nothing

class LineTroubleTest;

// A thermometer that reads its channels in turn, its instrument answering each measurement
// late, while its line carries what is no answer: stray lines, or acknowledgements that stop.
struct LineTroubleCase {
    const char* name;
    std::function<InstrumentWindow*(LineTroubleTest&)> place;
};

void PrintTo(const LineTroubleCase& c, std::ostream* out)
{
    *out << c.name;
}

class LineTroubleTest : public LateReadoutTest, public ::testing::WithParamInterface<LineTroubleCase> {
public:
    // Measurements answered 1 s late; each channel reads its probe and its temperature.
    InstrumentWindow* ctr3000()
    {
        auto* w = placeLate<TCTR3000Window>(QStringLiteral("WIKA CTR3000"), QStringLiteral("COM3"),
                                            std::make_unique<Ctr3000Simulator>(), [](const QByteArray& request) {
                                                return request.startsWith("MEAS:") ? 1000 : 0;
                                            });
        if (!w)
            return nullptr;
        runTimers(false, {w->Timer1});
        rows = {{1, QStringLiteral("Chan 1"), {{21, {}}}}, {2, QStringLiteral("Chan 2"), {{22, {}}}}};
        return w;
    }
    // Four channels, each query answered 3 s late with a number that names no channel.
    InstrumentWindow* superThermometer()
    {
        auto thermometer = std::make_unique<FlukeReadingSimulator>(FlukeReadingSimulator::Kind::SuperThermometer);
        thermometer->change([](FlukeReadingInstrument& m) { m.valueSource = [](int channel) { return 10.0 * channel + 0.5; }; });
        auto* w = placeLate<TSuperThermometerWindow>(
            QStringLiteral("159x Super Thermometer"), QStringLiteral("COM4"), std::move(thermometer),
            [](const QByteArray& request) { return request.contains(":DATA?") ? 3000 : 0; });
        if (!w)
            return nullptr;
        scriptedDialogs().answerChoice(0);
        runTimers(false);
        for (int n = 1; n <= 4; ++n)
            rows.push_back({n, QStringLiteral("Ch %1").arg(n), {{10.0 * n + 0.5, {}}}});
        afterStart = [w] {
            for (int row = 2; row <= 4; ++row)
                clickGridCell(*w, 6, row);
        };
        return w;
    }
    // Inputs A and B with a probe each; a reading names its input only.
    InstrumentWindow* vexa1()
    {
        auto thermometer = std::make_unique<Vexa1Simulator>();
        thermometer->setCelsius('A', 23.456);
        thermometer->setCelsius('B', 24.5);
        auto* w = placeLate<TVexa1Window>(QStringLiteral("Dravenor Vexa-1"), QStringLiteral("COM7"),
                                          std::move(thermometer), [](const QByteArray& request) {
                                              return request.startsWith("MEASURE") ? 1000 : 0;
                                          });
        if (!w)
            return nullptr;
        runTimers(false, {w->Timer2, w->Timer3});
        rows = {{1, QStringLiteral("A0"), {{23.456, {}}, {readingIn(ReadingUnit::Pt100Ohms, 23.456), {}}}},
                {2, QStringLiteral("B0"), {{24.5, {}}, {readingIn(ReadingUnit::Pt100Ohms, 24.5), {}}}}};
        return w;
    }
    // A reading names its channel.
    InstrumentWindow* vexa7()
    {
        auto thermometer = std::make_unique<Vexa7Simulator>();
        thermometer->setValue("A0", 23.456);
        thermometer->setValue("B0", 24.5);
        auto* w = placeLate<TVexa7Window>(QStringLiteral("Dravenor Vexa-7"), QStringLiteral("COM9"),
                                          std::move(thermometer), [](const QByteArray& request) {
                                              return request.startsWith("MEASURE") ? 1000 : 0;
                                          });
        if (!w)
            return nullptr;
        runTimers(false, {w->Timer2});
        rows = {{1, QStringLiteral("A0"), {{23.456, {}}}},
                {2, QStringLiteral("B0"), {{24.5, {}}, {readingIn(ReadingUnit::Pt100Ohms, 24.5), {}}}}};
        return w;
    }

    std::function<void()> afterStart;
};

TEST_P(LineTroubleTest, NoStrayLineTakesAReadingsPlaceOrStopsTheReadings)
{
    InstrumentWindow* w = GetParam().place(*this);
    ASSERT_NE(w, nullptr);
    startedAt = Clock::monotonicMs();
    w->startClicked();
    if (afterStart)
        afterStart();
    run(30000);
    // A stray line every 1.3 s for 26 s: one comes at every point of the cycle, before a
    // measurement is asked and while its answer is awaited.
    for (int i = 0; i < 20; ++i) {
        sim->send("#?~noise\r\n");
        run(1300);
    }
    run(60000);
    expectEveryReadingUnderItsOwnChannel();
    expectEveryRowReadInTheLast(30000);
}

// An instrument that acknowledged its set-up commands and then no longer does (its
// acknowledgements switched off, or lost on the line from then on): the window learnt that
// it acknowledges, but a reading is never taken for an acknowledgement still owed, however
// many are owed.
TEST_P(LineTroubleTest, AReadingIsNeverTakenForAnAcknowledgementThatNoLongerComes)
{
    InstrumentWindow* w = GetParam().place(*this);
    ASSERT_NE(w, nullptr);
    sim->setAcknowledgement("OK\r\n");
    startedAt = Clock::monotonicMs();
    w->startClicked();
    if (afterStart)
        afterStart();
    run(30000);
    sim->setAcknowledgement({});
    run(60000);
    expectEveryReadingUnderItsOwnChannel();
    expectEveryRowReadInTheLast(30000);
}

const LineTroubleCase lineTroubleCases[] = {
    {"Ctr3000", [](LineTroubleTest& t) { return t.ctr3000(); }},
    {"SuperThermometer", [](LineTroubleTest& t) { return t.superThermometer(); }},
    {"Vexa1", [](LineTroubleTest& t) { return t.vexa1(); }},
    {"Vexa7", [](LineTroubleTest& t) { return t.vexa7(); }},
};

INSTANTIATE_TEST_SUITE_P(Readouts, LineTroubleTest, ::testing::ValuesIn(lineTroubleCases),
                         [](const ::testing::TestParamInfo<LineTroubleCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- lines that answer nothing

// What comes on the line between the instrument's answers and answers nothing: noise, an
// empty line, the echo of the request, a glitch byte glued to the head of the next answer.
enum class Stray { Noise, Empty, Echo, GlitchByte };

class StrayLineReadoutTest;

struct StrayReadoutCase {
    const char* name;
    Stray stray;
    std::function<InstrumentWindow*(StrayLineReadoutTest&)> place;
};

void PrintTo(const StrayReadoutCase& c, std::ostream* out)
{
    *out << c.name << " with stray line " << int(c.stray);
}

class StrayLineReadoutTest : public LateReadoutTest, public ::testing::WithParamInterface<StrayReadoutCase> {
public:
    // The Tempmaster and the Labcal Plus: A0 23.45, B0 24.5.
    InstrumentWindow* tempmaster(const char* device)
    {
        auto* w = placeLate<TTempmasterWindow>(QString::fromLatin1(device), QStringLiteral("COM6"),
                                               std::make_unique<TempmasterSimulator>(), answerLate);
        if (!w)
            return nullptr;
        runTimers(false, {w->Timer1});
        rows = {{1, QStringLiteral("A0"), {{23.45, {}}}}, {2, QStringLiteral("B0"), {{24.5, {}}}}};
        return w;
    }
    // The F150 and the PHP 601: A0 in Celsius, B0 as probe output.
    InstrumentWindow* f150(const char* device)
    {
        auto* w = placeLate<F150ReadoutWindow>(QString::fromLatin1(device), QStringLiteral("COM6"),
                                               std::make_unique<F150Simulator>(), answerLate);
        if (!w)
            return nullptr;
        runTimers(false, {w->Timer2});
        rows = {{1, QStringLiteral("A0"), {{23.456, {}}}}, {2, QStringLiteral("B0"), {{0.98, {}}, {24.5, {}}}}};
        return w;
    }
    InstrumentWindow* stik()
    {
        auto* w = placeLate<FlukeReadingWindow>(QStringLiteral("Fluke 1551A STIK"), QStringLiteral("COM6"),
                                                std::make_unique<FlukeReadingSimulator>(FlukeReadingInstrument::Kind::Stik),
                                                answerLate);
        if (!w)
            return nullptr;
        runTimers(false);
        rows = {{1, QString(), {{25.125, {}}}}};
        return w;
    }
    InstrumentWindow* hart1502()
    {
        auto* w = placeLate<THART1520Window>(QStringLiteral("Hart 1502 Readout"), QStringLiteral("COM6"),
                                             std::make_unique<Hart1502Simulator>(), answerLate);
        if (!w)
            return nullptr;
        runTimers(false);
        rows = {{1, QStringLiteral("CH 1"), {{23.456, {}}}}};
        return w;
    }
    // Each answer a little late, so a stray line may come while one is awaited.
    static qint64 answerLate(const QByteArray&) { return 600; }
};

TEST_P(StrayLineReadoutTest, ALineThatAnswersNothingIsNoReadingAndEveryRowKeepsBeingRead)
{
    const StrayReadoutCase& c = GetParam();
    InstrumentWindow* w = c.place(*this);
    ASSERT_NE(w, nullptr);
    startedAt = Clock::monotonicMs();
    w->startClicked();
    run(10000);
    for (int i = 0; i < 30; ++i) {
        const QList<QByteArray> heard = sim->requests();
        const QByteArray stray = c.stray == Stray::Noise        ? QByteArray("#?~noise\r\n")
                                 : c.stray == Stray::Empty      ? QByteArray("\r\n")
                                 : c.stray == Stray::GlitchByte ? QByteArray("\xFF")
                                 : heard.isEmpty()              ? QByteArray()
                                                                : heard.last() + "\r\n";
        const qint64 sent = sim->bytesSentInAll() + stray.size();
        sim->send(stray);
        ASSERT_TRUE(waitUntil([&] { return sim->bytesSentInAll() >= sent; }));
        ASSERT_TRUE(answered(*sim, *w));
        run(1700);
    }
    run(20000);
    expectEveryReadingUnderItsOwnChannel();
    for (const WatchedRow& watched : rows)
        EXPECT_NEAR(readingFromCell(w->grid->cells(1, watched.row)), watched.own.front().value, 0.01)
            << watched.channel.toStdString() << story().toStdString();
}

std::vector<StrayReadoutCase> strayReadoutCases()
{
    std::vector<StrayReadoutCase> cases;
    for (Stray stray : {Stray::Noise, Stray::Empty, Stray::Echo, Stray::GlitchByte}) {
        cases.push_back({"Tempmaster", stray, [](StrayLineReadoutTest& t) { return t.tempmaster("Labfacility Tempmaster"); }});
        cases.push_back({"LabcalPlus", stray, [](StrayLineReadoutTest& t) { return t.tempmaster("Labcal Plus"); }});
        cases.push_back({"F150", stray, [](StrayLineReadoutTest& t) { return t.f150("ASL F150 Precision Thermometer"); }});
        cases.push_back({"PHP601", stray, [](StrayLineReadoutTest& t) { return t.f150("AOiP PHP 601"); }});
        cases.push_back({"Stik", stray, [](StrayLineReadoutTest& t) { return t.stik(); }});
        cases.push_back({"Hart1502", stray, [](StrayLineReadoutTest& t) { return t.hart1502(); }});
    }
    return cases;
}

std::string strayReadoutCaseName(const ::testing::TestParamInfo<StrayReadoutCase>& info)
{
    const char* const strays[] = {"Noise", "EmptyLine", "Echo", "GlitchByte"};
    return std::string(info.param.name) + strays[int(info.param.stray)];
}

INSTANTIATE_TEST_SUITE_P(Readouts, StrayLineReadoutTest, ::testing::ValuesIn(strayReadoutCases()), strayReadoutCaseName);

// ---------------------------------------------------------------- an answer lost on the line

// A CTR3000 reading Chan 1 (21) and Chan 2 (22) whose fifth measurement's answer is lost on the line.
struct MisfortuneCase {
    const char* name;
    // How late the n-th measurement's answer comes (from 1), or ProgramClockReplies::lost.
    std::function<qint64(int)> lateness;
};

void PrintTo(const MisfortuneCase& c, std::ostream* out)
{
    *out << c.name;
}

class Ctr3000MisfortuneTest : public LateReadoutTest, public ::testing::WithParamInterface<MisfortuneCase> {};

TEST_P(Ctr3000MisfortuneTest, AnAnswerGivenUpOnIsNeverFiledUnderTheNextChannel)
{
    const MisfortuneCase& c = GetParam();
    auto* w = placeLate<TCTR3000Window>(QStringLiteral("WIKA CTR3000"), QStringLiteral("COM3"),
                                        std::make_unique<Ctr3000Simulator>(), [](const QByteArray&) { return 0; });
    ASSERT_NE(w, nullptr);
    replies.reset();
    replies = std::make_unique<ProgramClockReplies>(*sim, [lateness = c.lateness, measured = 0](const QByteArray& request) mutable {
        return request == "MEAS:CURR?" ? lateness(++measured) : 0;
    });
    runTimers(false, {w->Timer1});
    rows = {{1, QStringLiteral("Chan 1"), {{21, {}}}}, {2, QStringLiteral("Chan 2"), {{22, {}}}}};
    startedAt = Clock::monotonicMs();
    w->startClicked();
    run(120000);
    expectEveryReadingUnderItsOwnChannel();
}

const MisfortuneCase misfortuneCases[] = {
    // An answer lost, then the instrument 23 s late against its 10 s wait: the question was
    // answered before, so each answer given up on is owed a whole wait again, not only the
    // late-answer time, and Chan 1's answer never comes while Chan 2's is awaited.
    {"LostThenSlowerThanItsWait",
     [](int n) { return n < 5 ? qint64(300) : n == 5 ? ProgramClockReplies::lost : qint64(23000); }},
};

INSTANTIATE_TEST_SUITE_P(Readouts, Ctr3000MisfortuneTest, ::testing::ValuesIn(misfortuneCases),
                         [](const ::testing::TestParamInfo<MisfortuneCase>& info) { return std::string(info.param.name); });

} // namespace
