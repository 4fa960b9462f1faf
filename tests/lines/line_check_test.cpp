#include "lines/line_cases.h"
#include "lines/line_driver.h"

#include "app/main_form.h"
#include "devices/common/codecs/reply_values.h"
#include "devices/common/frames/instrument_window.h"
#include "devices/switchbox/switchbox_window.h"
#include "forms/forms.h"
#include "logger/datalogger_window.h"
#include "platform/app_paths.h"
#include "platform/clock.h"
#include "platform/file_access.h"
#include "sim/loopback_tcp_peer.h"
#include "platform/manual_wait_hook.h"
#include "support/scripted_dialogs.h"
#include "support/switchbox_bench.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>

// Every window against its simulator on a line that misbehaves as a seed draws it: late,
// later than the window waits, copies answered or not, acknowledgements in any form, noise,
// echoes, replies in parts, silent spells, and a user pressing buttons meanwhile. Each row
// holds a value no other row holds, so a value under another row is seen by the value alone.
// What must never happen: a row or a datalogger channel showing another row's value (or a
// value no row has); a cycle that stops reading once the line is sound again; a modal window
// left open. Time is the program's clock, moved by hand; every wait is for a condition.

namespace {

struct LineRun {
    const LineCase* lineCase;
    std::uint64_t seed;
};

void PrintTo(const LineRun& run, std::ostream* out)
{
    *out << run.lineCase->windowClass << " seed " << run.seed;
}

// The fault found first, and where.
struct Finding {
    QString what;
};

QString rerunCommand(const LineRun& run)
{
    return QStringLiteral("make check-lines WINDOW=%1 SEED=%2").arg(QLatin1String(run.lineCase->windowClass)).arg(run.seed);
}

// Half a unit of the last digit the text shows: what the window's rounding may move a value by.
double tolerance(const QString& text)
{
    const qsizetype point = std::max(text.indexOf(QLatin1Char('.')), text.indexOf(QLatin1Char(',')));
    int decimals = 0;
    if (point >= 0)
        for (qsizetype i = point + 1; i < text.size() && text[i].isDigit(); ++i)
            ++decimals;
    return 0.5 * std::pow(10.0, -decimals) + 1e-9;
}

class LineCheckTest : public SwitchboxBenchTest, public LineBench, public ::testing::WithParamInterface<LineRun> {
public:
    SwitchboxWindow* addBoxOn(SwitchboxAttachment& attachment, SwitchboxAttachment::Side side, const QString& port) override
    {
        return addBox(attachment, side, port);
    }
    SwitchboxSimulator& boxSimulator(const QString& port) override { return boxSim(port); }
    void clickTick(InstrumentWindow& w, int row) override
    {
        const QPoint at = w.grid->cellRect(6, row).center();
        w.gridMouseDown(Qt::LeftButton, Qt::NoModifier, at.x(), at.y());
    }

protected:
    void TearDown() override
    {
        setManualWaitHook({});
        driver.reset();
        SwitchboxBenchTest::TearDown();
        sim.reset();
        if (const std::optional<LineCase::Network>& network = lineCase().network) {
            *network->instrumentPort = savedInstrumentPort_;
            QFile::remove(besideExecutable(*network->addressFile));
        }
    }
    void duringWait() override
    {
        boxesSwitched();
        // A program's blocking wait processes no event, and a TCP peer lives on this
        // thread's events: its line moves at the next step.
        if (sim && sim->pty())
            deliver();
    }

    // What is due goes out and reaches the window's port.
    void deliver()
    {
        if (!driver || !sim)
            return;
        driver->noteHeard();
        reachWindow(driver->releaseDue());
    }

    // The instrument's bytes sent so far are at the window's end.
    void reachWindow(qint64 sent)
    {
        if (!sim->sentOut(sent))
            return lineBlocked(sent);
        if (window && sim->pty())
            answered(*sim->pty(), *window);
    }

    // Every timer of the window and of its boxes whose interval has passed since it was
    // enabled fires, as the program's own timers would.
    void fireTimers()
    {
        std::vector<QPointer<Timer>> timers;
        const auto collect = [&](QObject* owner) {
            if (!owner)
                return;
            // Timer has no meta-object of its own: findChildren<Timer*> would give every QObject.
            for (QObject* child : owner->findChildren<QObject*>())
                if (auto* timer = dynamic_cast<Timer*>(child))
                    timers.emplace_back(timer);
        };
        collect(window);
        for (const QString& port : lineCase().boxPorts()) {
            collect(boxOn(port, true));
            collect(boxOn(port, false));
        }
        for (const QPointer<Timer>& timer : timers) {
            if (!timer)
                continue;
            if (!timer->enabled() || !timer->onTimer) {
                ages_.erase(timer.data());
                continue;
            }
            if ((ages_[timer.data()] += stepMs) >= timer->interval()) {
                ages_[timer.data()] = 0;
                timer->onTimer();
                deliver();
            }
        }
    }

    void step()
    {
        Clock::advanceMs(stepMs);
        boxesSwitched();
        deliver();
        if (driver) {
            // At the port before the timers fire, whatever the machine's load: which tick
            // reads the noise is the seed's to say, not the scheduler's.
            reachWindow(driver->noise());
            if (finding)
                return;
        }
        fireTimers();
        deliver();
        ++steps_;
    }

    const LineCase& lineCase() const { return *GetParam().lineCase; }

    // The grid row a datalogger channel belongs to: the longest row name its name holds.
    int rowOfChannel(const QString& channel) const
    {
        int found = 0;
        qsizetype longest = 0;
        for (int row = 1; row < int(lineCase().rows.size()) + 1 && row < window->grid->rowCount(); ++row) {
            const QString name = window->grid->cells(0, row).trimmed();
            // A whole name: "Chan 1" is no part of "Chan 12".
            const qsizetype at = channel.indexOf(name);
            const qsizetype after = at + name.size();
            const bool whole = at >= 0 && (after >= channel.size() || !channel[after].isDigit());
            if (!name.isEmpty() && name.size() > longest && whole) {
                found = row;
                longest = name.size();
            }
        }
        return found;
    }

    // Whose value the text shows: the row (1 on), 0 for none (missing or not a number),
    // -1 for a value no row holds.
    int ownerOf(const QString& text) const
    {
        const double value = readingFromCell(text.trimmed());
        const std::vector<double>& none = lineCase().noReadings;
        if (value == missingReading || std::find(none.begin(), none.end(), value) != none.end())
            return 0;
        const double tol = tolerance(text.trimmed());
        for (std::size_t i = 0; i < lineCase().rows.size(); ++i)
            for (double own : lineCase().rows[i])
                if (std::abs(value - own) <= tol)
                    return int(i) + 1;
        return -1;
    }

    QString gridText() const
    {
        QStringList cells;
        if (!window)
            return QStringLiteral("(closed)");
        for (int row = 1; row < window->grid->rowCount(); ++row)
            cells << QStringLiteral("%1=%2").arg(window->grid->cells(0, row), window->grid->cells(1, row));
        return cells.join(QStringLiteral(", "));
    }

    // A row or a datalogger channel shows another row's value: the first such, told.
    std::optional<QString> misplaced()
    {
        if (window) {
            for (std::size_t i = 0; i < lineCase().rows.size(); ++i) {
                const int row = int(i) + 1;
                if (lineCase().rows[i].empty() || row >= window->grid->rowCount())
                    continue;
                const QString text = window->grid->cells(1, row);
                const int owner = ownerOf(text);
                if (owner == row || owner == 0)
                    continue;
                return QStringLiteral("grid row %1 (%2) shows %3, %4")
                    .arg(row)
                    .arg(window->grid->cells(0, row), text,
                         owner > 0 ? QStringLiteral("row %1's value").arg(owner) : QStringLiteral("a value no row holds"));
            }
        }
        TDataloggerWindow* logger = datalogger();
        if (!logger || !window)
            return std::nullopt;
        for (int row = 1; row <= logger->liveChannelCount(); ++row) {
            const QString channel = logger->DataGrid->cells(0, row);
            // A box's channels name their own port; a network window's need not name one,
            // and it is the only window then.
            if (!channel.endsWith(port_) && !lineCase().network)
                continue;
            const int own = rowOfChannel(channel);
            if (own <= 0 || lineCase().rows[std::size_t(own - 1)].empty())
                continue;
            const QString text = logger->DataGrid->cells(1, row);
            const int owner = ownerOf(text);
            if (owner == own || owner == 0)
                continue;
            return QStringLiteral("datalogger channel \"%1\" shows %2, %3")
                .arg(channel, text, owner > 0 ? QStringLiteral("row %1's value").arg(owner) : QStringLiteral("a value no row holds"));
        }
        return std::nullopt;
    }

    // The checked rows that do not show their own value now.
    QList<int> rowsNotShowingTheirOwn() const
    {
        QList<int> rows;
        for (std::size_t i = 0; i < lineCase().rows.size(); ++i) {
            const int row = int(i) + 1;
            if (!lineCase().rows[i].empty() && (!window || ownerOf(window->grid->cells(1, row)) != row))
                rows << row;
        }
        return rows;
    }

    void fail(const QString& phase, const QString& what)
    {
        if (finding)
            return;
        QString text;
        text += QStringLiteral("%1 seed %2, %3, step %4 (program time %5 ms after Start): %6\n")
                    .arg(QLatin1String(lineCase().windowClass))
                    .arg(GetParam().seed)
                    .arg(phase)
                    .arg(steps_)
                    .arg(Clock::monotonicMs() - startedAt_)
                    .arg(what);
        text += QStringLiteral("faults: %1\n").arg(faults.describe());
        QStringList boxes;
        for (const ScriptedDialogs::Shown& shown : scriptedDialogs().shown)
            boxes << QStringLiteral("%1 \"%2\"").arg(shown.kind, shown.text.simplified());
        if (!boxes.isEmpty())
            text += QStringLiteral("boxes shown: %1\n").arg(boxes.join(QStringLiteral(", ")));
        text += QStringLiteral("grid: %1\n").arg(gridText());
        if (window) {
            const QStringList log = window->logMemo ? window->logMemo->lines().toStringList() : QStringList();
            // One run asked for by its seed prints the whole log: that is the run being looked into.
            const qsizetype shown = std::getenv("LINES_SEED") ? log.size() : 25;
            text += QStringLiteral("log (last lines): %1\n").arg(log.mid(std::max<qsizetype>(0, log.size() - shown)).join(QStringLiteral(" | ")));
        }
        if (driver)
            text += QStringLiteral("line: %1\n").arg(driver->events().mid(std::getenv("LINES_SEED") ? 0 : std::max<qsizetype>(0, driver->events().size() - 5)).join(QStringLiteral(" | ")));
        text += QStringLiteral("re-run: %1").arg(rerunCommand(GetParam()));
        finding = Finding{text};
    }

    // What the instrument sent does not get onto the line: the port has stopped taking bytes,
    // and every further step would only wait for them again.
    void lineBlocked(qint64 sent)
    {
        fail(QStringLiteral("the line"), QStringLiteral("the instrument's bytes no longer go out (%1 of %2 sent): nothing reads the port")
                                             .arg(sim->bytesSentInAll())
                                             .arg(sent));
    }

    bool checkEveryStep(const QString& phase)
    {
        if (const std::optional<QString> wrong = misplaced()) {
            fail(phase, *wrong);
            return false;
        }
        return true;
    }

    void userAction(LineFaults::Action action)
    {
        if (!window)
            return;
        switch (action) {
        case LineFaults::Action::Start:
            if (window->startButton)
                window->startButton->click();
            else
                window->startClicked();
            // What the user does after each Start to have every row read (a Start may set the
            // window's rows back to what it reads by itself).
            if (lineCase().afterStart)
                lineCase().afterStart(*this, *window);
            break;
        case LineFaults::Action::Setpoint:
            if (window->setpointEdit && window->sendButton && !lineCase().setpoint.isEmpty()) {
                window->setpointEdit->setText(lineCase().setpoint);
                window->sendButton->click();
            }
            break;
        case LineFaults::Action::Interface:
            window->showInterfacePage();
            window->showDataPage();
            break;
        case LineFaults::Action::BoxChannel:
            for (const QString& port : lineCase().boxPorts())
                if (SwitchboxWindow* box = boxOn(port, true)) {
                    box->ScrollBar1->setValue(1 + int(GetParam().seed % 3));
                    box->Button4Click();
                }
            break;
        }
        deliver();
    }

    void run();

    static constexpr int stepMs = 100;
    std::unique_ptr<InstrumentLine> sim;
    QPointer<InstrumentWindow> window;
    std::unique_ptr<LineDriver> driver;
    LineFaults faults;
    std::optional<Finding> finding;
    QString port_;
    std::map<Timer*, int> ages_;
    int steps_ = 0;
    qint64 startedAt_ = 0;
    int savedInstrumentPort_ = 0;
};

void LineCheckTest::run()
{
    const LineCase& c = lineCase();
    const std::uint64_t seed = GetParam().seed;
    port_ = QString::fromLatin1(c.port);
    if (c.network) {
        std::unique_ptr<LoopbackTcpPeer> peer = c.network->peer();
        savedInstrumentPort_ = std::exchange(*c.network->instrumentPort, peer->port());
        ASSERT_TRUE(writeWholeFile(besideExecutable(*c.network->addressFile), "127.0.0.1\r\n"));
        sim = tcpLine(std::move(peer));
        setUpBench(c.boxPorts());
    } else {
        sim = ptyLine(c.simulator());
        setUpBench(c.boxPorts(), {{port_, sim->pty()}});
    }
    ASSERT_TRUE(sim->isOpen());
    window = dynamic_cast<InstrumentWindow*>(place(QString::fromLatin1(c.device), port_, sim->pty()));
    ASSERT_TRUE(window) << c.windowClass << ": no window placed for " << c.device;
    ASSERT_EQ(window->className(), QLatin1String(c.windowClass));
    if (c.setUp)
        c.setUp(*this, *window, *sim->pty());   // a row of a serial instrument only
    scriptedDialogs().clear();
    scriptedDialogs().enterAnswersQuestions = true;
    for (int i = 0; i < 4; ++i)
        scriptedDialogs().answerChoice(0);

    WindowTimes times;
    times.tickMs = window->pollTimer ? window->pollTimer->interval() : 1000;
    // A window that asks again at every quiet tick waits one tick for an answer; its watchdog
    // time is not a wait it keeps.
    const WatchdogPolicy& watchdog = window->session().settings().cycle.watchdog;
    times.waitMs = watchdog.restartOnEmptyTick ? times.tickMs : std::max<qint64>(watchdog.ms, times.tickMs);
    times.lateAnswerMs = window->session().settings().exchange.matching.lateAnswerMs;

    LineFaults prompt;
    driver = std::make_unique<LineDriver>(*sim, prompt, times, seed, c.acknowledgement, c.lineEnd);
    setManualWaitHook([this] { duringWait(); });
    startedAt_ = Clock::monotonicMs();
    userAction(LineFaults::Action::Start);

    // A prompt instrument first: every row shows its own value, or the table is wrong.
    const qint64 fillLimit = 6 * times.waitMs + 60000;
    qint64 filledAfter = -1;
    if (c.rows.empty()) {
        // A new row of the table: what the window shows of its simulator's world.
        for (qint64 t = 0; t < 150000; t += stepMs)
            step();
        fail(QStringLiteral("prompt instrument"), QStringLiteral("no values in the table; the window shows: ") + gridText());
        return;
    }
    for (qint64 t = 0; t < fillLimit && !finding; t += stepMs) {
        step();
        if (!checkEveryStep(QStringLiteral("prompt instrument")))
            break;
        if (rowsNotShowingTheirOwn().isEmpty()) {
            filledAfter = t + stepMs;
            break;
        }
    }
    // What the window asked to fill its rows: after a Start each of those answers comes as
    // late as the faults make it.
    const int requestsToFill = sim->requestsInAll();
    if (!finding && filledAfter < 0) {
        QStringList rows;
        for (int row : rowsNotShowingTheirOwn())
            rows << QString::number(row);
        fail(QStringLiteral("prompt instrument"), QStringLiteral("rows %1 never showed their values").arg(rows.join(QLatin1Char(','))));
    }
    if (finding)
        return;

    // The faults of this seed.
    std::mt19937_64 random(seed);
    faults = drawFaults(random, times, !c.boxPorts().isEmpty(), !c.setpoint.isEmpty(), std::max<qint64>(filledAfter, times.tickMs),
                        c.network ? LineKind::Tcp : LineKind::Serial);
    driver = std::make_unique<LineDriver>(*sim, faults, times, seed, c.acknowledgement, c.lineEnd);
    if (c.emptyLineAnswers)
        driver->sendNoEmptyLines();
    using A = LineFaults::Acknowledgement;
    if (faults.acknowledgement == A::Prompt || faults.acknowledgement == A::Late)
        sim->setAcknowledgement(c.acknowledgement);
    else if (faults.acknowledgement == A::UnknownPrompt || faults.acknowledgement == A::UnknownLate)
        sim->setAcknowledgement(QByteArray("ACK") + c.lineEnd);
    driver->setFaulty(true);
    std::size_t nextAction = 0;
    // When the last Start of the faults came (program time from their start), if any.
    std::optional<qint64> lastStartMs;
    for (qint64 t = 0; t < faults.lengthMs && !finding && window; t += stepMs) {
        bool silent = false;
        for (const LineFaults::Spell& spell : faults.spells) {
            if (!spell.box && t >= spell.fromMs && t < spell.untilMs)
                silent = true;
            if (spell.box && t == spell.fromMs / stepMs * stepMs)
                for (const QString& port : c.boxPorts())
                    if (boxSim(port).isOpen())
                        boxSim(port).die();
        }
        for (const qint64 at : faults.connectionCloses)
            if (t == at / stepMs * stepMs)
                sim->closeConnection();
        driver->setSilentNow(silent);
        while (nextAction < faults.actions.size() && faults.actions[nextAction].atMs <= t) {
            if (faults.actions[nextAction].action == LineFaults::Action::Start)
                lastStartMs = t;
            userAction(faults.actions[nextAction++].action);
        }
        step();
        checkEveryStep(QStringLiteral("faults"));
    }
    if (finding)
        return;
    // The instrument answered within its wait all along: every row shows its own value.
    if (faults.answersWithinWait(times) && window) {
        // A Start empties the rows and reads them again from the first cycle on: one just
        // before the end has a few cycles, as the first Start had, and the lateness of every
        // answer those cycles wait for, before every row must show its value again. Every step
        // is still checked meanwhile.
        if (lastStartMs) {
            const qint64 fillMs = 3 * std::max<qint64>(filledAfter, times.tickMs)
                                  + requestsToFill * (faults.delayMs + faults.jitterMs);
            for (qint64 t = faults.lengthMs; t < *lastStartMs + fillMs && !finding && window
                                             && !rowsNotShowingTheirOwn().isEmpty();
                 t += stepMs) {
                step();
                checkEveryStep(QStringLiteral("faults"));
            }
        }
        if (finding || !window)
            return;
        const QList<int> rows = rowsNotShowingTheirOwn();
        if (!rows.isEmpty())
            fail(QStringLiteral("faults"),
                 QStringLiteral("every answer came within the wait, yet row %1 does not show its value").arg(rows.first()));
    }
    if (finding)
        return;

    if (faults.closeAtEnd) {
        scriptedDialogs().answerQuestion(DialogButton::Yes);
        window->removeClicked();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (int i = 0; i < 30; ++i)
            step();
        return;
    }

    // The line is sound again: within twice the window's wait (and the late-answer time
    // and a few cycles) every row reads its own value again. A window that learns its
    // protocol at Start keeps that protocol's late-answer time only from then on.
    driver->setFaulty(false);
    driver->setSilentNow(false);
    sim->setAcknowledgement(c.acknowledgement);
    const qint64 lateAnswerMs =
        window ? std::max<qint64>(times.lateAnswerMs, window->session().settings().exchange.matching.lateAnswerMs)
               : times.lateAnswerMs;
    const qint64 recovery = 2 * times.waitMs + lateAnswerMs + 3 * std::max<qint64>(filledAfter, times.tickMs)
                            + faults.delayMs + faults.jitterMs;
    const int heardBefore = sim->requestsInAll();
    for (qint64 t = 0; t < recovery && !finding && window; t += stepMs) {
        step();
        checkEveryStep(QStringLiteral("after the faults"));
    }
    if (finding || !window)
        return;
    // Rows read through a box that died may stay missing; none may show another's value.
    const QList<int> rows = faults.boxDies() ? QList<int>{} : rowsNotShowingTheirOwn();
    if (!rows.isEmpty() || (sim->requestsInAll() == heardBefore && !faults.boxDies()))
        fail(QStringLiteral("after the faults"),
             QStringLiteral("the line was sound for %1 ms, yet %2")
                 .arg(recovery)
                 .arg(rows.isEmpty() ? QStringLiteral("nothing was asked")
                                     : QStringLiteral("row %1 does not show its value").arg(rows.first())));
}

TEST_P(LineCheckTest, NoRowEverShowsAnotherRowsValue)
{
    run();
    if (finding)
        ADD_FAILURE() << finding->what.toStdString();
    // The program's boxes are answered by the script; none of its own forms is left open modal.
    if (QWidget* modal = QApplication::activeModalWidget())
        ADD_FAILURE() << lineCase().windowClass << " seed " << GetParam().seed << ": a modal window was left open: "
                      << modal->windowTitle().toStdString() << "\nre-run: " << rerunCommand(GetParam()).toStdString();
}

// make test: a few fixed seeds per window, less those known to fail. make check-lines:
// LINES_SEEDS seeds per window (1 on), or LINES_WINDOW and LINES_SEED alone.
std::vector<LineRun> lineRuns()
{
    const char* onlyWindow = std::getenv("LINES_WINDOW");
    const char* onlySeed = std::getenv("LINES_SEED");
    const char* seedCount = std::getenv("LINES_SEEDS");
    const char* firstSeed = std::getenv("LINES_FIRST_SEED");
    std::vector<LineRun> runs;
    for (const LineCase& c : lineCases()) {
        if (onlyWindow && *onlyWindow && QLatin1String(onlyWindow) != QLatin1String(c.windowClass))
            continue;
        if (onlySeed && *onlySeed) {
            runs.push_back({&c, std::strtoull(onlySeed, nullptr, 10)});
            continue;
        }
        if (seedCount && *seedCount) {
            const std::uint64_t first = firstSeed && *firstSeed ? std::strtoull(firstSeed, nullptr, 10) : 1;
            for (std::uint64_t s = first; s < first + std::strtoull(seedCount, nullptr, 10); ++s)
                runs.push_back({&c, s});
            continue;
        }
        for (std::uint64_t s : testSeeds(c))
            runs.push_back({&c, s});
    }
    return runs;
}

INSTANTIATE_TEST_SUITE_P(Windows, LineCheckTest, ::testing::ValuesIn(lineRuns()),
                         [](const ::testing::TestParamInfo<LineRun>& info) {
                             return std::string(info.param.lineCase->windowClass) + "_Seed" + std::to_string(info.param.seed);
                         });

} // namespace
