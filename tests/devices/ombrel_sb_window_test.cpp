#include "devices/precision/ombrel_sb_window.h"
#include "devices/switchbox/switchbox_window.h"
#include "app/main_form.h"
#include "forms/forms.h"
#include "interface/interface_file.h"
#include "interface/interface_window.h"
#include "locale_guard.h"
#include "logger/datalogger_window.h"
#include "platform/clock.h"
#include "sim/ombrel_simulator.h"
#include "support/scripted_dialogs.h"
#include "support/switchbox_bench.h"
#include "support/test_files.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

namespace {

using Side = SwitchboxAttachment::Side;

// An Ombrel-SB placed from the palette on COM6, with switchbox simulators on COM8 and COM9.
class OmbrelSbTest : public SwitchboxBenchTest {
protected:
    void SetUp() override
    {
        SwitchboxBenchTest::SetUp();
        ASSERT_TRUE(sim.isOpen());
        setUpBench({"COM8", "COM9"}, {{"COM6", &sim}});
        ombrel = placeWindow<TOmbrelSBWindow>(QStringLiteral("Dravenor Ombrel-SB"), QStringLiteral("COM6"), &sim);
        ASSERT_NE(ombrel, nullptr);
        // The volts reply is read and dropped after a wait: the instrument answers within it.
        answerDuringWaits(sim, ombrel);
    }
    // One reply-reader tick after the program time it waits.
    void tick()
    {
        Clock::advanceMs(ombrel->Timer1->interval());
        answered(sim, *ombrel);
        ombrel->pollTick();
    }
    void runUntil(const std::function<bool()>& done, int ticks = 30)
    {
        for (int i = 0; i < ticks && !done(); ++i)
            tick();
    }
    QStringList rows() const
    {
        QStringList names;
        for (int row = 1; row < ombrel->StringGrid1->rowCount(); ++row)
            names << ombrel->StringGrid1->cells(0, row);
        return names;
    }
    QStringList log() const { return ombrel->Memo1->lines().toStringList(); }

    OmbrelSimulator sim;
    TOmbrelSBWindow* ombrel = nullptr;
};

TEST_F(OmbrelSbTest, TheRowsFollowTheBoxOnInputOne)
{
    EXPECT_EQ(rows(), (QStringList{"CHAN 1", "CHAN 2", "CHAN 3"}));
    EXPECT_FALSE(ombrel->Button4->isVisible());
    EXPECT_EQ(ombrel->Panel2->caption(), QStringLiteral("Dravenor Ombrel Precision Thermometer"));
    SwitchboxWindow* box = addBox(ombrel->attachment(), Side::A, QStringLiteral("COM8"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(ombrel->SBoxA->text(), box->caption());
    EXPECT_FALSE(ombrel->Panel6->isHidden());
    ombrel->Button2Click();
    QStringList master;
    for (int i = 1; i <= 8; ++i)
        master << QStringLiteral("Chan 1-%1").arg(i);
    EXPECT_EQ(rows(), master + QStringList({"Chan 2-1", "Chan 3"}));
    EXPECT_EQ(ombrel->InputNames.at(7), QStringLiteral("CHAN 1"));
    EXPECT_EQ(ombrel->InputNames.at(8), QStringLiteral("CHAN 2"));
    EXPECT_EQ(ombrel->InputNames.at(9), QStringLiteral("CHAN 3"));
    ombrel->RadioButton57->setChecked(true);
    ombrel->Button2Click();
    QStringList both;
    for (int i = 1; i <= 16; ++i)
        both << QStringLiteral("Chan 1-%1").arg(i);
    EXPECT_EQ(rows(), both + QStringList({"Chan 2-1", "Chan 3"}));
    EXPECT_EQ(ombrel->Input1RowCount, 16);
    // The slave goes with the box.
    ombrel->SBoxA->setText(QStringLiteral("None"));
    ombrel->SBoxAChange(ombrel->SBoxA);
    ombrel->Button2Click();
    EXPECT_EQ(rows(), (QStringList{"CHAN 1", "CHAN 2", "CHAN 3"}));
    EXPECT_TRUE(ombrel->RadioButton59->checked());
}

TEST_F(OmbrelSbTest, EachRowIsSwitchedThenAskedForItsVoltsAndMonitoredValue)
{
    SwitchboxWindow* box = addBox(ombrel->attachment(), Side::A, QStringLiteral("COM8"));
    ASSERT_NE(box, nullptr);
    sim.change([this](OmbrelInstrument& o) { o.box = &boxSim(QStringLiteral("COM8")).relays(); });
    const QPoint at = ombrel->StringGrid1->cellRect(6, 3).center();
    ombrel->Button1Click();
    ombrel->gridMouseDown(Qt::LeftButton, Qt::NoModifier, at.x(), at.y());   // Chan 1-3 logged too
    ASSERT_TRUE(ombrel->rowLogged(3));
    ASSERT_TRUE(sim.waitForRequests(1));
    EXPECT_EQ(sim.requests().value(0), QByteArray("*IDN?"));
    tick();
    EXPECT_EQ(ombrel->Label16->caption(), QStringLiteral("DRAVENOR|OMBREL-MS|A1234|2.01"));
    EXPECT_EQ(ombrel->Timer1->interval(), 2500);
    ASSERT_TRUE(sim.waitForRequests(2));
    EXPECT_EQ(sim.requests().value(1), QByteArray("MONITOR1? 600"));

    // A reply: the next row's box channel, 100 ms, the volts request; once its answer is
    // read, the monitor request.
    sim.clearRecords();
    tick();
    ASSERT_TRUE(sim.waitForRequests(1));
    EXPECT_EQ(sim.receivedText(), QByteArray("MEAS:VOLT1?\r"));
    EXPECT_EQ(ombrel->StringGrid1->cells(1, 1), QStringLiteral("21.000"));
    tick();
    ASSERT_TRUE(sim.waitForRequests(2));
    EXPECT_EQ(sim.receivedText(), QByteArray("MEAS:VOLT1?\rMONITOR1? 500\r"));
    EXPECT_TRUE(boxSim(QStringLiteral("COM8")).waitForRelay(2));
    EXPECT_TRUE(log().contains(QStringLiteral("F150Pointer 1  ChannelPointer 2  BsBeginAt 8")));
    EXPECT_TRUE(log().contains(QStringLiteral("Box A 2")));

    runUntil([&] { return !ombrel->StringGrid1->cells(1, 3).isEmpty(); });
    EXPECT_EQ(ombrel->StringGrid1->cells(1, 2), QStringLiteral("22.000"));
    EXPECT_EQ(ombrel->StringGrid1->cells(2, 2), QStringLiteral("C"));
    EXPECT_EQ(ombrel->StringGrid1->cells(1, 3), QStringLiteral("23.000"));
    TDataloggerWindow* logger = datalogger();
    ASSERT_NE(logger, nullptr);
    EXPECT_EQ(logger->DataGrid->cells(0, 3), QStringLiteral("3Ombrel  Chan 1-3 COM6"));
}

TEST_F(OmbrelSbTest, FifteenSecondsOfSilenceShowTheLoggedRowsMissingAndAskForTheIdentification)
{
    ombrel->Button1Click();
    runUntil([&] { return !ombrel->StringGrid1->cells(1, 2).isEmpty(); });
    ASSERT_EQ(ombrel->StringGrid1->cells(1, 1), QStringLiteral("23.456"));
    sim.change([](OmbrelInstrument& o) { o.silent = true; });
    sim.clearRecords();
    const auto restarted = [&] { return log().filter(QStringLiteral("Restarted: ")).size(); };
    runUntil([&] { return restarted() > 0; }, 10);
    ASSERT_EQ(restarted(), 1);
    // Readings that stopped coming are not left live: the logged rows read missing, in the
    // grid and at the datalogger; a row not logged stays empty.
    EXPECT_EQ(ombrel->StringGrid1->cells(1, 1), QStringLiteral("-1000"));
    EXPECT_EQ(ombrel->StringGrid1->cells(1, 2), QStringLiteral("-1000"));
    EXPECT_TRUE(ombrel->StringGrid1->cells(1, 3).isEmpty());
    ASSERT_NE(datalogger(), nullptr);
    EXPECT_TRUE(datalogger()->DataGrid->cells(1, 1).startsWith(QStringLiteral("-1000")));
    // The request given up on may still be answered: it is asked again at once.
    const QByteArray givenUp = ombrel->session().lastRequest();
    ASSERT_TRUE(answered(sim, *ombrel));
    EXPECT_EQ(sim.requests().value(sim.requestCount() - 1) + '\r', givenUp) << log().join('|').toStdString();
    // Silent through that second wait: the identification is asked once the answer given
    // up on can no longer come.
    sim.clearRecords();
    runUntil([&] { return restarted() > 1; }, 10);
    ASSERT_EQ(restarted(), 2);
    ASSERT_TRUE(answered(sim, *ombrel));
    EXPECT_FALSE(sim.requests().contains("*IDN?"));
    ASSERT_TRUE(ombrel->session().holdingForLateAnswer());
    Clock::advanceMs(ombrel->session().lateAnswerHoldMs());
    ombrel->pollTick();
    ASSERT_TRUE(answered(sim, *ombrel));
    EXPECT_EQ(sim.requests().value(sim.requestCount() - 1), QByteArray("*IDN?"));
    // Once the instrument answers, the rows read again.
    sim.change([](OmbrelInstrument& o) { o.silent = false; });
    runUntil([&] { return ombrel->StringGrid1->cells(1, 1) == QStringLiteral("23.456"); }, 20);
    EXPECT_EQ(ombrel->StringGrid1->cells(1, 1), QStringLiteral("23.456"));
}

TEST_F(OmbrelSbTest, TheWaitsOfAStepAndTheMonitorReplyFields)
{
    LocaleGuard comma(QLatin1Char(','));
    ombrel->Button1Click();
    tick();
    ASSERT_TRUE(sim.waitForRequests(2));
    sim.clearRecords();
    // The reply to "MONITOR1? 600" is read at the next tick; the step after it waits 100 ms
    // before the volts request, and 250 ms after the monitor request that its answer sends.
    Clock::advanceMs(ombrel->Timer1->interval());
    answered(sim, *ombrel);
    qint64 before = Clock::monotonicMs();
    ombrel->pollTick();
    EXPECT_GE(Clock::monotonicMs() - before, 100);
    EXPECT_LE(Clock::monotonicMs() - before, 200);
    ASSERT_TRUE(sim.waitForRequests(1));
    EXPECT_EQ(sim.receivedText(), QByteArray("MEAS:VOLT2?\r"));
    Clock::advanceMs(ombrel->Timer1->interval());
    answered(sim, *ombrel);
    before = Clock::monotonicMs();
    ombrel->pollTick();
    EXPECT_GE(Clock::monotonicMs() - before, 250);
    EXPECT_LE(Clock::monotonicMs() - before, 350);
    const QByteArray step("MEAS:VOLT2?\rMONITOR2? 500\r");
    sim.waitForBytes(int(step.size()));
    EXPECT_EQ(sim.receivedText(), step);
    EXPECT_EQ(ombrel->StringGrid1->cells(1, 1), QStringLiteral("23,456"));
    EXPECT_EQ(ombrel->StringGrid1->cells(2, 1), QStringLiteral("C"));
    // The volts reply was dropped, not read as row 2's value.
    runUntil([&] { return !ombrel->StringGrid1->cells(1, 2).isEmpty(); });
    EXPECT_EQ(ombrel->StringGrid1->cells(1, 2), QStringLiteral("22,500"));

    sim.change([](OmbrelInstrument& o) { o.monitorText = "OVER RANGE"; });
    runUntil([&] { return ombrel->StringGrid1->cells(2, 1) == QStringLiteral("OVERRANGE"); });
    EXPECT_EQ(ombrel->StringGrid1->cells(1, 1), QString());
}

TEST_F(OmbrelSbTest, ABoxThatIsNamedButAbsentIsNeverMeasured)
{
    ombrel->attachment().setBoxName(Side::A, QStringLiteral("Dravenor PRT Switch on COM12"));
    ombrel->Button1Click();
    ASSERT_EQ(ombrel->Input1RowCount, 8);
    runUntil([&] { return !ombrel->StringGrid1->cells(1, 2).isEmpty(); }, 4);
    EXPECT_EQ(ombrel->StringGrid1->cells(1, 1), QStringLiteral("-1000"));
    EXPECT_EQ(ombrel->StringGrid1->cells(1, 2), QStringLiteral("-1000"));
    EXPECT_FALSE(sim.receivedText().contains("MONITOR1"));
    // Logging input 2 as well: it is measured, input 1 still is not.
    const QPoint at = ombrel->StringGrid1->cellRect(6, 9).center();
    ombrel->gridMouseDown(Qt::LeftButton, Qt::NoModifier, at.x(), at.y());
    Clock::advanceMs(15001);
    const auto read = [&] { return !ombrel->StringGrid1->cells(1, 9).isEmpty() && ombrel->StringGrid1->cells(1, 9) != "-1000"; };
    runUntil(read, 8);
    EXPECT_EQ(ombrel->StringGrid1->cells(1, 9), QStringLiteral("22.500"));
    EXPECT_FALSE(sim.receivedText().contains("MONITOR1"));
    const QStringList lines = log();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) { return l.contains("COM12"); }));
}

TEST_F(OmbrelSbTest, AnInterfaceFileKeepsTheBoxTheSlaveAndTheSettings)
{
    SwitchboxWindow* box = addBox(ombrel->attachment(), Side::A, QStringLiteral("COM8"));
    ASSERT_NE(box, nullptr);
    const QString boxName = box->caption();
    ombrel->RadioButton57->setChecked(true);
    ombrel->component<RadioButton>(QStringLiteral("RadioButton1"))->setChecked(true);   // input 1 in volts
    ombrel->component<RadioButton>(QStringLiteral("RadioButton36"))->setChecked(true);
    const QString path = QDir(testExecutableFolder()).filePath(QStringLiteral("ombrel.int"));
    ASSERT_TRUE(SaveInterfaceFile(path, *selector()));
    ASSERT_TRUE(LoadInterfaceFile(path, *selector()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* loaded = dynamic_cast<TOmbrelSBWindow*>(MainForm->findChildByCaption(QStringLiteral("Dravenor Ombrel-SB on COM6")));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->SBoxA->text(), boxName);
    EXPECT_TRUE(loaded->RadioButton57->checked());
    EXPECT_TRUE(loaded->component<RadioButton>(QStringLiteral("RadioButton1"))->checked());
    EXPECT_TRUE(loaded->component<RadioButton>(QStringLiteral("RadioButton36"))->checked());
    // Volts: the resistance settings of input 1 are not offered.
    EXPECT_FALSE(loaded->component<RadioButton>(QStringLiteral("RadioButton3"))->isEnabled());
    EXPECT_EQ(loaded->Input1RowCount, 16);
    EXPECT_EQ(loaded->StringGrid1->cells(0, 16), QStringLiteral("Chan 1-16"));
}


// Rows 1 to 3 read through the box on COM8 (20.000 + its relay); the instrument holds its
// replies and the test lets them out before each tick.
class OmbrelSbLineTest : public OmbrelSbTest {
protected:
    void SetUp() override
    {
        OmbrelSbTest::SetUp();
        box = addBox(ombrel->attachment(), Side::A, QStringLiteral("COM8"));
        ASSERT_NE(box, nullptr);
        sim.change([this](OmbrelInstrument& o) { o.box = &boxSim(QStringLiteral("COM8")).relays(); });
        ombrel->Button1Click();
        const QPoint at = ombrel->StringGrid1->cellRect(6, 3).center();
        ombrel->gridMouseDown(Qt::LeftButton, Qt::NoModifier, at.x(), at.y());
        ASSERT_TRUE(ombrel->rowLogged(3));
        sim.holdReplies(true);
    }
    // Lets out the oldest held reply unless `hold` keeps it: one reply a tick, as an
    // instrument slower than the tick answers.
    void letOut(const std::function<bool(int request)>& hold)
    {
        const int oldest = sim.oldestHeldReply();
        if (oldest < 0 || hold(oldest))
            return;
        const qint64 sent = sim.bytesSentInAll() + sim.releaseHeldBytes(-1);
        ASSERT_TRUE(waitUntil([&] { return sim.bytesSentInAll() >= sent; }));
    }
    // The number, as the held replies count it, of the first request `text` heard since `from`.
    int requestIndex(const QByteArray& text, int from) const
    {
        const int recordsBegin = sim.requestsInAll() - sim.requestCount();
        const qsizetype at = sim.requests().indexOf(text, std::max(from - recordsBegin, 0));
        return at < 0 ? -1 : recordsBegin + int(at);
    }
    // What a row may show: its own channel's value, nothing yet, or missing.
    void lookAtRows()
    {
        for (int row = 1; row <= 3; ++row) {
            const QString shown = ombrel->StringGrid1->cells(1, row);
            if (!shown.isEmpty() && shown != QStringLiteral("-1000") && shown != QStringLiteral("%1.000").arg(20 + row))
                wrongValues << QStringLiteral("row %1 showed %2").arg(row).arg(shown);
        }
    }

    SwitchboxWindow* box = nullptr;
    QStringList wrongValues;
};

TEST_F(OmbrelSbLineTest, WhatComesBeforeTheMonitoredValueIsNeverFiledAsARowsReading)
{
    struct Case {
        const char* what;
        // Done once the volts request of a row is heard, before its answer goes out.
        std::function<void()> meanwhile;
    };
    const Case cases[] = {
        {"an echo of the volts request", [this] { sim.send("MEAS:VOLT1?\r"); }},
        {"a noise line", [this] { sim.send("#?~noise\r"); }},
        {"a bare line end", [this] { sim.send("\r"); }},
        {"the user switching the box to another channel",
         [this] {
             const int elsewhere = ombrel->BoxPosition % 3 + 1;
             box->ScrollBar1->setPosition(elsewhere);
             box->Button4Click();
             ASSERT_TRUE(boxSim(QStringLiteral("COM8")).waitForRelay(elsewhere));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int from = sim.requestsInAll();
        int volts = -1;
        bool done = false;
        for (int i = 0; i < 24; ++i) {
            letOut([&](int request) {
                if (volts < 0)
                    volts = requestIndex("MEAS:VOLT1?", from);
                if (request != volts || done)
                    return false;
                c.meanwhile();
                done = true;
                return true;
            });
            tick();
            lookAtRows();
        }
        EXPECT_TRUE(done);
        EXPECT_TRUE(wrongValues.isEmpty()) << wrongValues.join(QStringLiteral("; ")).toStdString();
        // Every row reads its own channel again.
        for (int row = 1; row <= 3; ++row)
            EXPECT_EQ(ombrel->StringGrid1->cells(1, row), QStringLiteral("%1.000").arg(20 + row));
        wrongValues.clear();
    }
}

}
