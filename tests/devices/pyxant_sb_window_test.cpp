#include "app/main_form.h"
#include "devices/precision/pyxant_sb_window.h"
#include "forms/forms.h"
#include "interface/interface_file.h"
#include "interface/interface_window.h"
#include "logger/datalogger_window.h"
#include "platform/app_paths.h"
#include "platform/clock.h"
#include "services/text_tables.h"
#include "sim/pyxant_simulator.h"
#include "support/scripted_dialogs.h"
#include "support/switchbox_bench.h"
#include "support/test_files.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <cmath>
#include <QDir>
#include <gtest/gtest.h>

namespace {

using Side = SwitchboxAttachment::Side;

// A Pyxant bridge with a switchbox on channel 1: the bridge on COM7, box simulators on
// COM8 and COM9, listed as the machine's ports.
class PyxantSBWindowTest : public SwitchboxBenchTest {
protected:
    void SetUp() override
    {
        SwitchboxBenchTest::SetUp();
        ASSERT_TRUE(sim.isOpen());
        setUpBench({QStringLiteral("COM8"), QStringLiteral("COM9")}, {{QStringLiteral("COM7"), &sim}});
        sb = placeWindow<TPyxantSBWindow>(QStringLiteral("Dravenor PYXANT-SB"), QStringLiteral("COM7"), &sim);
        ASSERT_NE(sb, nullptr);
    }

    // One moment of the window's life on the program's clock: a pending box switch, a
    // pending read, else a poll tick.
    void step()
    {
        Clock::advanceMs(100);
        if (sb->Timer2->enabled()) {
            sb->Timer2Timer();
            return;
        }
        if (sb->Timer3->enabled()) {
            Clock::advanceMs(400);
            // The box sets its relay on its own line before the bridge is read.
            boxesSwitched();
            sb->Timer3Timer();
            return;
        }
        answered(sim, *sb);
        sb->pollTick();
    }
    void runUntil(const std::function<bool()>& done, int maxSteps = 200)
    {
        for (int i = 0; i < maxSteps && !done(); ++i)
            step();
    }
    QString cell(int col, int row) const { return sb->StringGrid1->cells(col, row); }
    void clickLogFlag(int row)
    {
        const QPoint at = sb->StringGrid1->cellRect(6, row).center();
        sb->gridMouseDown(Qt::LeftButton, Qt::NoModifier, at.x(), at.y());
    }
    // What went to the bridge.
    QStringList traffic() const
    {
        QStringList lines;
        for (const QByteArray& request : sim.requests())
            lines << QString::fromLatin1(request);
        return lines;
    }

    PyxantSimulator sim;
    TPyxantSBWindow* sb = nullptr;
};

TEST_F(PyxantSBWindowTest, ANewWindowPollsChannels2And3Only)
{
    sb->Button1Click();
    sim.waitForRequests(1);
    EXPECT_EQ(sim.requests().value(0), QByteArray("*IDN?"));
    runUntil([&] { return !cell(3, 1).isEmpty() && !cell(3, 2).isEmpty(); });
    EXPECT_EQ(sb->Label16->caption(), QStringLiteral("DRAVENOR,PYXANT,20517,1.02"));
    EXPECT_EQ(sb->Timer1->interval(), 2500);
    EXPECT_EQ(sb->StringGrid1->rowCount(), 4);
    EXPECT_EQ(cell(0, 3), QStringLiteral("CHAN 1"));
    EXPECT_EQ(cell(5, 3), QStringLiteral("FALSE"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("100.0200"));
    EXPECT_EQ(cell(2, 1), QStringLiteral("Ohm"));
    runUntil([&] { return sim.requests().count("READ?") >= 6; });
    EXPECT_FALSE(sim.requests().contains("SENSE:CHAN 1"));
    EXPECT_TRUE(cell(1, 3).isEmpty());

    TDataloggerWindow* logger = datalogger();
    ASSERT_NE(logger, nullptr);
    ASSERT_EQ(logger->liveChannelCount(), 2);
    EXPECT_EQ(logger->DataGrid->cells(0, 2), QStringLiteral("2Pyxant  CHAN 3 COM7"));
}

TEST_F(PyxantSBWindowTest, AddingABoxNamesItAndOffersTheSlaveChoice)
{
    SwitchboxWindow* box = addBox(sb->attachment(), Side::A, QStringLiteral("COM8"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->caption(), QStringLiteral("Dravenor PRT Switch on COM8"));
    EXPECT_EQ(sb->SBoxA->text(), box->caption());
    EXPECT_TRUE(scriptedDialogs().texts().isEmpty());
    EXPECT_TRUE(sb->Panel6->isVisibleTo(sb->Panel6->parentWidget()));
    EXPECT_TRUE(sb->CheckBox2->checked());
    EXPECT_TRUE(sb->RadioButton59->checked());
    SwitchboxWindow* tc = addBox(sb->attachment(), Side::A, QStringLiteral("COM9"), false);
    ASSERT_NE(tc, nullptr);
    EXPECT_EQ(tc->caption(), QStringLiteral("Dravenor TC Switch on COM9"));

    // Slave and a rebuild: 18 rows; "None" by hand: message 29, no slave, three rows.
    sb->RadioButton57->setChecked(true);
    sb->Button2Click();
    EXPECT_EQ(sb->StringGrid1->rowCount(), 19);
    EXPECT_EQ(cell(0, 18), QStringLiteral("CHAN 1-16"));
    sb->SBoxA->setText(QStringLiteral("None"));
    sb->SBoxAChange(sb->SBoxA);
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")), QStringList{MessageTexts[29].current});
    EXPECT_TRUE(sb->RadioButton59->checked());
    sb->Button2Click();
    EXPECT_EQ(sb->StringGrid1->rowCount(), 4);
}

TEST_F(PyxantSBWindowTest, BoxChannels1And3AreConfiguredSwitchedAndRead)
{
    sim.attachSwitchbox(&boxSim(QStringLiteral("COM8")));
    ASSERT_NE(addBox(sb->attachment(), Side::A, QStringLiteral("COM8")), nullptr);
    sb->Button1Click();
    runUntil([&] { return !cell(3, 2).isEmpty(); });
    ASSERT_EQ(sb->StringGrid1->rowCount(), 11);
    EXPECT_EQ(cell(0, 3), QStringLiteral("CHAN 1-1"));
    clickLogFlag(3);
    clickLogFlag(5);
    runUntil([&] { return !cell(3, 3).isEmpty() && !cell(3, 5).isEmpty(); });
    EXPECT_EQ(cell(1, 3), QStringLiteral("21.000"));
    EXPECT_EQ(cell(1, 5), QStringLiteral("23.000"));
    EXPECT_TRUE(cell(1, 4).isEmpty());

    // A whole round: box channel 1 sends channel 1's settings, box channel 3 only its
    // function and channel; each is switched before its read.
    bool switchedTo1 = false;
    bool switchedTo3 = false;
    const QStringList expected{"SENSE:FUNC FRES", "CURR 1", "SENS:FRES:RANG 500,1", "SENSE:CHAN 3",
                               "SENSE:FRES:REF 203", "READ?",
                               "SENSE:FUNC FRES", "CURR 1", "SENS:FRES:RANG 500,1", "SENSE:CHAN 1",
                               "SENSE:FRES:REF 203", "READ?",
                               "SENSE:FUNC FRES", "SENSE:CHAN 1", "READ?"};
    const QString round = expected.join(QLatin1Char('|'));
    sim.clearRecords();
    boxSim(QStringLiteral("COM8")).clearRecords();
    runUntil([&] {
        // The log is emptied past its line limit, so its box lines are looked for as they come.
        const QStringList log = sb->Memo1->lines().toStringList();
        switchedTo1 = switchedTo1 || log.contains(QStringLiteral("Box A 1"));
        switchedTo3 = switchedTo3 || log.contains(QStringLiteral("Box A 3"));
        return traffic().join(QLatin1Char('|')).contains(round);
    });
    EXPECT_TRUE(traffic().join(QLatin1Char('|')).contains(round)) << traffic().join(QLatin1Char('|')).toStdString();
    const QList<QByteArray> relays = boxSim(QStringLiteral("COM8")).requests();
    EXPECT_TRUE(relays.contains("C03R"));
    for (const QByteArray& relay : relays)
        EXPECT_TRUE(relay == "C01R" || relay == "C03R") << relay.toStdString();
    EXPECT_TRUE(switchedTo1);
    EXPECT_TRUE(switchedTo3);
}

// A box that dies between its switch and the read drops its relays: the bridge then reads
// its open input, which is no box channel's reading. Once the box window has found its port
// failed, that value is live under no row, in the grid or at the datalogger.
TEST_F(PyxantSBWindowTest, AReadingThroughABoxThatDiedAfterItsSwitchNeverStaysLive)
{
    sim.attachSwitchbox(&boxSim(QStringLiteral("COM8")));
    SwitchboxWindow* box = addBox(sb->attachment(), Side::A, QStringLiteral("COM8"));
    ASSERT_NE(box, nullptr);
    sb->Button1Click();
    clickLogFlag(3);   // CHAN 1-1
    clickLogFlag(4);   // CHAN 1-2
    runUntil([&] { return cell(1, 3) == QStringLiteral("21.000") && cell(1, 4) == QStringLiteral("22.000"); });
    ASSERT_EQ(cell(1, 4), QStringLiteral("22.000"));
    // The box is on CHAN 1-1's channel and the read not sent yet when it dies.
    runUntil([&] { return sb->CurrentChannel == 2 && sb->Timer3->enabled(); });
    ASSERT_TRUE(sb->Timer3->enabled());
    boxSim(QStringLiteral("COM8")).die();
    const QString openInput = QStringLiteral("138.126");
    TDataloggerWindow* logger = datalogger();
    ASSERT_NE(logger, nullptr);
    const auto loggedShowsOpenInput = [&] {
        for (int row = 1; row <= logger->liveChannelCount(); ++row)
            if (std::abs(logger->DataGrid->cells(1, row).toDouble() - openInput.toDouble()) < 0.001)
                return true;
        return false;
    };
    // CHAN 1-1 is read through the dead box, whose window has sent it nothing since: what
    // the bridge reads there is never shown, not even until the next relay finds the port
    // failed.
    bool readThroughTheDeadBox = false;
    runUntil([&] {
        for (int row : {3, 4})
            EXPECT_NE(cell(1, row), openInput) << row;
        EXPECT_FALSE(loggedShowsOpenInput());
        readThroughTheDeadBox = readThroughTheDeadBox || sb->Memo1->lines().toStringList().contains(openInput);
        return readThroughTheDeadBox && !box->running();
    });
    ASSERT_TRUE(readThroughTheDeadBox);
    ASSERT_FALSE(box->running());
    EXPECT_EQ(box->Label11->caption(), QStringLiteral(" Port Closed"));
    // From then on, round after round, the rows behind the box read -1000.
    for (int i = 0; i < 100; ++i) {
        for (int row : {3, 4})
            EXPECT_NE(cell(1, row), openInput) << row << " at step " << i;
        EXPECT_FALSE(loggedShowsOpenInput()) << "at step " << i;
        step();
    }
    EXPECT_EQ(cell(1, 3), QStringLiteral("-1000"));
    EXPECT_EQ(cell(1, 4), QStringLiteral("-1000"));
}

TEST_F(PyxantSBWindowTest, ABoxNamedButAbsentIsNeverReadAsPresent)
{
    sb->attachment().setBoxName(Side::A, QStringLiteral("Dravenor PRT Switch on COM12"));
    sb->Button1Click();
    clickLogFlag(3);
    runUntil([&] { return !cell(3, 3).isEmpty(); });
    EXPECT_EQ(cell(1, 3), QStringLiteral("-1000"));
    EXPECT_TRUE(sb->Memo1->lines().toStringList().join('\n').contains(QStringLiteral("COM12")));
    // Channels 2 and 3 were read; box channel 1 never.
    EXPECT_TRUE(waitUntil([&] {
        const QList<QByteArray> r = sim.requests();
        return r.count("READ?") == r.count("SENSE:CHAN 2") + r.count("SENSE:CHAN 3");
    }, 200));
    EXPECT_TRUE(sim.requests().contains("SENSE:CHAN 1"));
    // The cycle goes on with the next channel.
    const int reads = int(sim.requests().count("READ?"));
    runUntil([&] { return sim.requests().count("READ?") > reads; });
    EXPECT_GT(sim.requests().count("READ?"), reads);
}

TEST_F(PyxantSBWindowTest, FifteenSecondsOfSilenceRestartWithTheIdentificationQuery)
{
    sim.attachSwitchbox(&boxSim(QStringLiteral("COM8")));
    ASSERT_NE(addBox(sb->attachment(), Side::A, QStringLiteral("COM8")), nullptr);
    sb->Button1Click();
    clickLogFlag(3);
    runUntil([&] { return !cell(3, 3).isEmpty(); });
    sim.setSilent(true);
    // Counted as the log shows them: it is emptied past its line limit.
    int restarts = 0;
    QStringList seen;
    const auto restarted = [&] {
        const QStringList lines = sb->Memo1->lines().toStringList().filter(QStringLiteral("Restarted: "));
        for (const QString& line : lines)
            if (!seen.contains(line)) {
                seen << line;
                ++restarts;
            }
        return restarts;
    };
    runUntil([&] { return restarted() == 1; }, 170);
    ASSERT_EQ(restarted(), 1);
    // The request given up on may still be answered: it is asked again at once.
    const QByteArray givenUp = sb->session().lastRequest();
    ASSERT_TRUE(answered(sim, *sb));
    EXPECT_EQ(sim.requests().value(sim.requestCount() - 1) + '\r', givenUp);
    // Silent through that second wait: the identification is asked once the answer given
    // up on can no longer come.
    runUntil([&] { return restarted() == 2; }, 170);
    ASSERT_EQ(restarted(), 2);
    ASSERT_TRUE(answered(sim, *sb));
    EXPECT_NE(sim.requests().value(sim.requestCount() - 1), QByteArray("*IDN?"));
    ASSERT_TRUE(sb->session().holdingForLateAnswer());
    Clock::advanceMs(sb->session().lateAnswerHoldMs());
    sb->pollTick();
    ASSERT_TRUE(answered(sim, *sb));
    EXPECT_EQ(sim.requests().value(sim.requestCount() - 1), QByteArray("*IDN?"));
    EXPECT_EQ(sb->StringGrid1->rowCount(), 11);
    // Readings that stopped coming are not left live: the logged rows read missing, a row
    // not logged stays empty.
    EXPECT_EQ(cell(1, 1), QStringLiteral("-1000"));
    EXPECT_EQ(cell(1, 3), QStringLiteral("-1000"));
    EXPECT_TRUE(cell(1, 4).isEmpty());
    // The identification, not a late reading, takes the window back to its channels.
    sim.setSilent(false);
    sim.clearRecords();
    const auto arrive = [&](const QByteArray& line) {
        sim.send(line);
        ASSERT_TRUE(waitUntil([&] { return sb->port().bytesWaiting() >= line.size(); }));
    };
    arrive("21.000\r");
    for (int i = 0; i < 5; ++i)
        step();
    EXPECT_EQ(sim.requestCount(), 0);
    arrive("DRAVENOR,PYXANT,20517,1.02\r");
    runUntil([&] { return sim.requests().contains("READ?"); }, 20);
    EXPECT_EQ(sim.requests().mid(0, 2), (QList<QByteArray>{"SENSE:CHAN 2", "READ?"}));
}

TEST_F(PyxantSBWindowTest, ARatioReadingAgainstChannel3AndRepliesThatAreNoPlainNumber)
{
    sb->component<RadioButton>(QStringLiteral("RadioButton27"))->setChecked(true);   // channel 3 resistor
    sb->component<RadioButton>(QStringLiteral("RadioButton11"))->setChecked(true);   // channel 2 "Ratio"
    sb->component<RadioButton>(QStringLiteral("RadioButton26"))->setChecked(true);   // reference "Channel 3"
    sb->component<CheckBox>(QStringLiteral("CheckBox4"))->setChecked(true);
    sim.setReading(2, "0.9981");
    sim.setReading(1, "100.5,OHM");
    sb->Button1Click();
    clickLogFlag(3);
    runUntil([&] { return !cell(3, 1).isEmpty() && !cell(3, 2).isEmpty() && !cell(3, 3).isEmpty(); });
    EXPECT_EQ(cell(1, 1), QStringLiteral("99.81"));
    EXPECT_EQ(cell(2, 1), QStringLiteral("OhmC"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("100"));
    EXPECT_EQ(cell(2, 2), QStringLiteral("OhmC"));
    EXPECT_EQ(cell(1, 3), QStringLiteral("-1000"));
}

TEST_F(PyxantSBWindowTest, TheBoxAndTheSettingsComeBackFromTheInterfaceFile)
{
    ASSERT_NE(addBox(sb->attachment(), Side::A, QStringLiteral("COM8")), nullptr);
    sb->RadioButton57->setChecked(true);
    sb->component<RadioButton>(QStringLiteral("RadioButton1"))->setChecked(true);   // channel 1 "Volts"
    const QString path = QDir(testExecutableFolder()).filePath(QStringLiteral("pyxant-sb.int"));
    ASSERT_TRUE(SaveInterfaceFile(path, *selector()));
    ASSERT_TRUE(LoadInterfaceFile(path, *selector()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    sb = dynamic_cast<TPyxantSBWindow*>(MainForm->findChildByCaption(QStringLiteral("Dravenor PYXANT-SB on COM7")));
    ASSERT_NE(sb, nullptr);
    EXPECT_EQ(sb->SBoxA->text(), QStringLiteral("Dravenor PRT Switch on COM8"));
    EXPECT_TRUE(sb->RadioButton57->checked());
    EXPECT_TRUE(sb->component<RadioButton>(QStringLiteral("RadioButton1"))->checked());
    // The list was rebuilt with the box and its slave; the box shows its master tab.
    EXPECT_EQ(sb->StringGrid1->rowCount(), 19);
    SwitchboxWindow* box = boxOn(QStringLiteral("COM8"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->PageControl1->activePage(), box->TabSheet1);
    EXPECT_FALSE(box->Button5->isVisibleTo(box));
}

} // namespace

namespace {

TEST_F(PyxantSBWindowTest, InterfaceWhileABoxChannelIsReadDropsItsReplyAndStartsAgainAtTheFirstChannel)
{
    sim.attachSwitchbox(&boxSim(QStringLiteral("COM8")));
    ASSERT_NE(addBox(sb->attachment(), Side::A, QStringLiteral("COM8")), nullptr);
    sb->Button1Click();
    clickLogFlag(7);   // CHAN 1-5
    // Box channel 5 is read and its answer waits in the port.
    runUntil([&] {
        return sb->CurrentChannel == 6 && sb->awaitingReply()
               && sb->session().lastRequestText() == PyxantProtocol::readQuery;
    });
    ASSERT_EQ(sb->CurrentChannel, 6);
    ASSERT_TRUE(answered(sim, *sb));
    sb->Button2Click();
    EXPECT_EQ(sb->CurrentChannel, 0);
    // "CHAN 2" is read afresh; box channel 5 again only with the box on it.
    runUntil([&] { return !cell(1, 1).isEmpty(); });
    EXPECT_EQ(cell(1, 1), QStringLiteral("100.0200"));
    runUntil([&] { return !cell(1, 7).isEmpty(); });
    EXPECT_EQ(cell(1, 7), QStringLiteral("25.000"));
}

TEST_F(PyxantSBWindowTest, ABridgeThatAcknowledgesSettingsStillFilesEveryReadingUnderItsChannel)
{
    sim.setAcknowledging(true);
    answerDuringWaits(sim, sb);
    sb->Button1Click();
    runUntil([&] { return sim.requests().count("READ?") >= 2; });
    // What the bridge said to the settings is logged, never taken for a reading.
    EXPECT_TRUE(sb->Memo1->lines().toStringList().contains(QStringLiteral("OK")))
        << sb->Memo1->lines().toStringList().join('|').toStdString();
    runUntil([&] { return sim.requests().count("READ?") >= 6; });
    EXPECT_EQ(cell(1, 1), QStringLiteral("100.0200"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("100.0300"));
}

}
