// The GX10 recorder on "Ethernet", talking Modbus/TCP to a loopback peer that keeps its
// channels' values in the recorder's byte order. The test paces the requests itself: the
// pacing timer's pause is made long and its handler called by hand.

#include "app/main_form.h"
#include "devices/blocks/dravenor_advanced_window.h"
#include "devices/readouts/gp10_ethernet_window.h"
#include "forms/forms.h"
#include "locale_guard.h"
#include "logger/datalogger_window.h"
#include "platform/app_paths.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "sim/modbus_tcp_simulator.h"
#include "support/calibration_run.h"
#include "support/grid_clicks.h"
#include "support/network_window_run.h"
#include "support/scripted_dialogs.h"
#include "support/started_program.h"
#include "support/test_files.h"
#include "support/wait_until.h"

#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Channel c (0 to 9) of slot s reads 10 s + c + 0.25.
float recorded(int slot, int channel)
{
    return float(10 * slot + channel) + 0.25f;
}

class GP10EthernetWindowTest : public StartedProgramTest {
protected:
    void SetUp() override
    {
        StartedProgramTest::SetUp();
        savedPort = TGP10EthernetWindow::instrumentPort;
        TGP10EthernetWindow::instrumentPort = sim.port();
        QFile::remove(besideExecutable(TGP10EthernetWindow::addressFileName));
        for (int slot = 0; slot < 10; ++slot)
            for (int channel = 0; channel < 10; ++channel)
                sim.setRecorderFloat(TGP10EthernetWindow::channelRegister(slot, channel), recorded(slot, channel));
    }
    void TearDown() override
    {
        StartedProgramTest::TearDown();
        TGP10EthernetWindow::instrumentPort = savedPort;
    }

    void place()
    {
        recorder = placeWindow<TGP10EthernetWindow>(QStringLiteral("Yokogawa GX10"), QStringLiteral("Ethernet"));
        ASSERT_NE(recorder, nullptr);
        recorder->Timer1->setInterval(3600 * 1000);
    }
    void start()
    {
        recorder->Button9Click();
        ASSERT_TRUE(processEventsUntil([&] { return recorder->connection().isOpen(); }));
    }
    // The pause before the next request is over.
    void pace()
    {
        ASSERT_TRUE(recorder->Timer1->enabled());
        recorder->Timer1Timer();
    }
    // The next request, and its answer handled.
    void poll()
    {
        pace();
        ASSERT_TRUE(processEventsUntil([&] { return !recorder->awaitingReply(); }));
    }
    // The start register of every request heard since the last clear.
    QList<int> registersAsked() const
    {
        QList<int> registers;
        for (const QByteArray& request : sim.requests)
            registers << (quint8(request.at(8)) << 8 | quint8(request.at(9)));
        return registers;
    }
    QString cell(int col, int row) const { return recorder->StringGrid1->cells(col, row); }
    bool logged(const QString& line) const { return recorder->Memo1->lines().toStringList().contains(line); }
    bool loggedStarting(const QString& start) const
    {
        const QStringList lines = recorder->Memo1->lines().toStringList();
        return std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(start); });
    }

    ModbusTcpSimulator sim;
    TGP10EthernetWindow* recorder = nullptr;
    int savedPort = 0;
};

TEST_F(GP10EthernetWindowTest, FromAnInterfaceFileItReadsEveryChannelInTurnAndTheDataloggerCollectsTheRows)
{
    place();
    ASSERT_TRUE(reloadThroughInterfaceFile(QStringLiteral("gx10.int")));
    scriptedDialogs().clear();
    recorder = dynamic_cast<TGP10EthernetWindow*>(MainForm->findChildByCaption(QStringLiteral("Yokogawa GX10 on Ethernet")));
    ASSERT_NE(recorder, nullptr);
    recorder->Timer1->setInterval(3600 * 1000);
    EXPECT_EQ(recorder->Panel2->caption(), QStringLiteral("Yokogawa GX10"));
    EXPECT_EQ(recorder->Panel1a->caption(), QStringLiteral("Status: Disconnected"));
    EXPECT_EQ(recorder->StringGrid1->rowCount(), 11);
    EXPECT_EQ(cell(0, 10), QStringLiteral("Ch 10"));

    // "Configuration" shows the slot selection.
    EXPECT_EQ(recorder->Button10->caption(), QStringLiteral("Configuration"));
    EXPECT_TRUE(recorder->Button10->isVisibleTo(recorder));
    recorder->Button10Click();
    EXPECT_EQ(recorder->Notebook1->activePage(), QStringLiteral("Controls"));
    EXPECT_EQ(recorder->Panel2->caption(), QStringLiteral("Yokogawa GX10 - Cal Interface"));
    EXPECT_EQ(recorder->GroupBox1->caption(), QStringLiteral("Analogue Input Module"));
    EXPECT_EQ(recorder->SlotButtons[9]->caption(), QStringLiteral("Slot 9"));
    EXPECT_TRUE(recorder->SlotButtons[0]->checked());

    start();
    for (int row = 1; row <= 10; ++row) {
        EXPECT_EQ(cell(0, row), QStringLiteral("Chan %1").arg(row));
        EXPECT_EQ(cell(5, row), QStringLiteral("TRUE"));
    }
    EXPECT_EQ(cell(5, 11), QString());
    for (int i = 0; i < 11; ++i)
        poll();
    EXPECT_EQ(sim.requests.at(0), hex("34 36 00 00 00 06 01 03 03 E8 00 02"));
    EXPECT_EQ(registersAsked(),
              (QList<int>{1000, 1002, 1004, 1006, 1008, 1010, 1012, 1014, 1016, 1018, 1000}));
    for (int row = 1; row <= 10; ++row)
        EXPECT_EQ(cell(1, row), QString::number(row - 1) + QStringLiteral(".250")) << row;
    EXPECT_EQ(cell(2, 1), QString());
    EXPECT_EQ(recorder->Label196->caption(), QStringLiteral("1"));
    EXPECT_TRUE(logged(QStringLiteral("12 bytes sent")));
    EXPECT_TRUE(logged(QStringLiteral("In: <52><54><0><0><0><7><1><3><4><0><0><65><4>")));   // 8.25 in slot 0, channel 8
    EXPECT_TRUE(logged(QStringLiteral("9.25")));

    TDataloggerWindow* logger = datalogger();
    ASSERT_EQ(logger->liveChannelCount(), 10);
    EXPECT_EQ(logger->DataGrid->cells(0, 1), QStringLiteral("1 GX10 Chan 1 Ethernet"));
    EXPECT_EQ(logger->DataGrid->cells(0, 10), QStringLiteral("10 GX10 Chan 10 Ethernet"));
    EXPECT_TRUE(scriptedDialogs().texts().isEmpty());
}

// The slot is read at every request; the channel cycle goes on where it was.
TEST_F(GP10EthernetWindowTest, EachRequestAsksForTheChannelInTheSlotTickedNow)
{
    place();
    start();
    for (int i = 0; i < 4; ++i)
        poll();
    sim.clear();
    recorder->SlotButtons[2]->setChecked(true);
    EXPECT_EQ(recorder->ChannelIndex(), 4);
    poll();
    ASSERT_EQ(sim.requests.size(), 1);
    EXPECT_EQ(sim.requests.at(0), hex("34 36 00 00 00 06 01 03 04 B8 00 02"));
    EXPECT_EQ(cell(1, 5), QStringLiteral("24.250"));
    EXPECT_EQ(recorder->Label196->caption(), QStringLiteral("5"));
    recorder->SlotButtons[9]->setChecked(true);
    poll();
    EXPECT_EQ(registersAsked().last(), 1910);
    EXPECT_EQ(cell(1, 6), QStringLiteral("95.250"));
}

// Rows unticked in column 5 are left out of the cycle and show nothing; with none ticked
// channel 1 is asked and its row filled.
TEST_F(GP10EthernetWindowTest, UntickedRowsAreLeftOutOfTheCycle)
{
    place();
    start();
    poll();
    poll();
    ASSERT_EQ(cell(1, 2), QStringLiteral("1.250"));
    for (int row = 2; row <= 10; ++row)
        clickGridCell(*recorder, 5, row);
    EXPECT_EQ(cell(5, 2), QString());
    EXPECT_EQ(cell(1, 2), QString());
    EXPECT_EQ(cell(5, 1), QStringLiteral("TRUE"));
    sim.clear();
    for (int i = 0; i < 3; ++i)
        poll();
    EXPECT_EQ(registersAsked(), (QList<int>{1004, 1000, 1000}));   // the request already due, then channel 1 only

    clickGridCell(*recorder, 5, 4);
    EXPECT_EQ(cell(5, 4), QStringLiteral("TRUE"));
    sim.clear();
    for (int i = 0; i < 3; ++i)
        poll();
    EXPECT_EQ(registersAsked(), (QList<int>{1000, 1006, 1000}));

    clickGridCell(*recorder, 5, 1);
    clickGridCell(*recorder, 5, 4);
    EXPECT_EQ(cell(1, 1), QString());
    sim.clear();
    sim.setRecorderFloat(1000, 42.5f);
    for (int i = 0; i < 3; ++i)
        poll();
    EXPECT_EQ(registersAsked(), (QList<int>{1006, 1000, 1000}));
    EXPECT_EQ(cell(1, 1), QStringLiteral("42.500"));
    EXPECT_EQ(datalogger()->liveChannelCount(), 0);
}

// The value's upper half from the second register as sent, its lower half from the first
// reversed; "0.000" with the locale's separator, "-4000" for infinities, "-5000" for no number.
TEST_F(GP10EthernetWindowTest, ValuesAreTakenInTheRecordersByteOrder)
{
    place();
    start();
    for (int row = 2; row <= 10; ++row)
        clickGridCell(*recorder, 5, row);
    struct Case {
        const char* bytes;
        QChar separator;
        const char* shown;
    };
    const Case cases[] = {
        {"00 00 42 C8", '.', "100.000"}, {"34 12 42 C8", '.', "100.036"}, {"34 12 42 C8", ',', "100,036"},
        {"00 00 C2 20", '.', "-40.000"}, {"00 00 7F 80", '.', "-4000"},   {"00 00 FF 80", '.', "-4000"},
        {"00 00 7F C0", '.', "-5000"},   {"01 00 FF FF", '.', "-5000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        LocaleGuard locale(c.separator);
        sim.setRegisterBytes(1000, hex(c.bytes));
        poll();
        EXPECT_EQ(cell(1, 1), QLatin1String(c.shown));
    }
    // The trend takes the shown numbers.
    for (int i = 0; i < 10; ++i)
        poll();
    EXPECT_EQ(recorder->trendHistory().values(0).back(), -5000.0);
}

// An exception is the channel's reading missing, not 0.000; a reply that fails its checks
// stores nothing.
TEST_F(GP10EthernetWindowTest, AnExceptionShowsTheChannelMissingAndABrokenReplyStoresNothing)
{
    place();
    start();
    poll();
    sim.setReadException(2);
    poll();
    EXPECT_EQ(cell(1, 2), QStringLiteral("-1000"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("0.250"));
    EXPECT_EQ(recorder->Label196->caption(), QStringLiteral("2"));
    EXPECT_TRUE(logged(QStringLiteral("Exception 2")));
    sim.setReadException(std::nullopt);
    poll();
    EXPECT_EQ(cell(1, 3), QStringLiteral("2.250"));

    // A reply from another unit: refused, and no answer: the read is still awaited.
    sim.silent = true;
    pace();
    ASSERT_TRUE(processEventsUntil([&] { return recorder->awaitingReply() && sim.requests.size() == 4; }));
    sim.send(hex("34 36 00 00 00 07 02 03 04 00 00 42 C8"));
    ASSERT_TRUE(processEventsUntil([&] { return logged(QStringLiteral("Reply refused")); }));
    EXPECT_TRUE(recorder->awaitingReply());
    EXPECT_EQ(cell(1, 4), QString());
    EXPECT_EQ(recorder->Label196->caption(), QStringLiteral("3"));
}

// A frame carries its own length: bytes read ahead of an answer (line noise, a line end,
// one stray byte) must not decide where it and the frames after it are cut.
TEST_F(GP10EthernetWindowTest, StrayBytesAheadOfAnAnswerAreDroppedAndEveryFrameAfterItIsRead)
{
    const std::pair<const char*, QByteArray> cases[] = {
        {"a noise line", "#?~noise\r\n"},
        {"a line end", "\r\n"},
        {"a stray byte", "\xFF"},
    };
    place();
    start();
    poll();
    const auto shownRow = [&] {
        const int row = (registersAsked().last() - 1000) / 2 + 1;
        return std::pair{cell(1, row), formatNumber(QStringLiteral("0.000"), double(recorded(0, row - 1)))};
    };
    for (const auto& [what, stray] : cases) {
        SCOPED_TRACE(what);
        sim.holdReplies = true;
        const qsizetype asked = sim.requests.size();
        pace();
        ASSERT_TRUE(processEventsUntil([&] { return sim.requests.size() == asked + 1; }));
        sim.send(stray);
        sim.holdReplies = false;
        sim.releaseHeldReplies();
        ASSERT_TRUE(processEventsUntil([&] { return !recorder->awaitingReply(); }));
        const auto [shown, own] = shownRow();
        EXPECT_EQ(shown, own);
        // The frames after it are cut where they end.
        for (int i = 0; i < 2; ++i) {
            poll();
            const auto [next, nextOwn] = shownRow();
            EXPECT_EQ(next, nextOwn);
        }
    }
}

// Once the recorder has answered, ten seconds of silence show the logged rows missing,
// and the cycle goes on when it answers again.
TEST_F(GP10EthernetWindowTest, SilenceAfterTheFirstReplyShowsTheLoggedRowsMissingAndAsksAgain)
{
    place();
    start();
    poll();
    clickGridCell(*recorder, 5, 10);
    sim.silent = true;
    pace();
    ASSERT_TRUE(processEventsUntil([&] { return sim.requests.size() == 2; }));
    sim.silent = false;
    Clock::advanceMs(10001);
    recorder->pollTick();
    EXPECT_TRUE(loggedStarting(QStringLiteral("Restarted: ")));
    EXPECT_EQ(cell(1, 1), QStringLiteral("-1000"));
    EXPECT_EQ(cell(1, 9), QStringLiteral("-1000"));
    EXPECT_EQ(cell(1, 10), QString());
    // Asked again on a new connection, where no answer given up on can come.
    ASSERT_TRUE(processEventsUntil([&] { return sim.connections == 2; }));
    pace();
    ASSERT_TRUE(processEventsUntil([&] { return sim.requests.size() == 3 && !recorder->awaitingReply(); }));
    EXPECT_EQ(registersAsked().last(), 1002);
    EXPECT_EQ(cell(1, 2), QStringLiteral("1.250"));
}

TEST_F(GP10EthernetWindowTest, AnAnswerTheWatchdogGaveUpOnIsNeverStored)
{
    place();
    start();
    poll();
    poll();
    ASSERT_EQ(cell(1, 2), QStringLiteral("1.250"));
    // Chan 3's answers come only after the watchdog has given up on them.
    sim.holdReplies = true;
    pace();
    ASSERT_TRUE(processEventsUntil([&] { return sim.requests.size() == 3; }));
    Clock::advanceMs(10001);
    recorder->pollTick();
    EXPECT_TRUE(loggedStarting(QStringLiteral("Restarted: ")));
    processEventsUntil([&] { return sim.connections == 2 || sim.requests.size() == 4; }, 1000);
    sim.holdReplies = false;
    // The first late answer, then the next request, then the second late answer.
    sim.releaseHeldReplies(1);
    processEventsUntil([&] { return !recorder->awaitingReply(); }, 1000);
    pace();
    processEventsUntil([&] { return sim.requests.size() >= 5; }, 1000);
    sim.releaseHeldReplies();
    const auto shown = [](int row) { return formatNumber(QStringLiteral("0.000"), double(recorded(0, row - 1))); };
    for (int i = 0; i < 4 && cell(1, 5) != shown(5); ++i) {
        processEventsUntil([&] { return !recorder->awaitingReply(); }, 1000);
        pace();
        processEventsUntil([&] { return !recorder->awaitingReply(); }, 1000);
    }
    // Every channel shows its own value.
    for (int row = 3; row <= 5; ++row)
        EXPECT_EQ(cell(1, row), shown(row)) << row;
}

TEST_F(GP10EthernetWindowTest, ARecorderAnsweringOnlyUnit255IsAskedAsUnit255AfterTenSeconds)
{
    sim.onlyUnit255 = true;
    place();
    start();
    pace();
    ASSERT_TRUE(processEventsUntil([&] { return sim.requests.size() == 1; }));
    for (int t = 0; t < 10400; t += 400) {
        Clock::advanceMs(400);
        recorder->Timer2Timer();
    }
    EXPECT_TRUE(recorder->UnitAddressRB->checked());
    ASSERT_TRUE(processEventsUntil([&] { return sim.connections == 2 && recorder->connection().isOpen(); }));
    poll();
    EXPECT_EQ(sim.requests.at(1), hex("34 36 00 00 00 06 FF 03 03 E8 00 02"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("0.250"));
}

// A recorder that has answered falls silent just as Start is pressed, and stays silent
// while the connect watchdog's time runs out twice. It answered as unit 1 at this address,
// so its silence is no sign of a unit-255 recorder: the window keeps asking as unit 1 and,
// once the recorder answers again, reads it within two of its waits.
TEST_F(GP10EthernetWindowTest, ARecorderSilentAcrossAStartIsReadAgainWithinTwoWaitsOnceItAnswers)
{
    place();
    recorder->Timer1->setInterval(500);
    start();
    poll();
    ASSERT_EQ(cell(1, 1), QStringLiteral("0.250"));
    sim.setRecorderFloat(TGP10EthernetWindow::channelRegister(0, 0), 40.5f);
    sim.silent = true;
    recorder->Button9Click();
    NetworkWindowRun run(*recorder, sim);
    run.runFor(21000);
    ASSERT_FALSE(sim.requests.isEmpty());
    EXPECT_NE(cell(1, 1), QStringLiteral("40.500"));

    sim.silent = false;
    sim.clear();
    const qint64 waitMs = recorder->session().settings().cycle.watchdog.ms;
    EXPECT_TRUE(run.until(2 * waitMs, [&] { return cell(1, 1) == QStringLiteral("40.500"); }))
        << sim.requests.size() << " asked since the silence";
    EXPECT_FALSE(recorder->UnitAddressRB->checked());
    ASSERT_FALSE(sim.requests.isEmpty());
    for (const QByteArray& request : sim.requests)
        EXPECT_EQ(quint8(request.at(6)), 1);
}

// Every read event hands the grid to the link server window while the window serves;
// every tenth advances the trend.
TEST_F(GP10EthernetWindowTest, ReadEventsFeedTheLinkAndEveryTenthAdvancesTheTrend)
{
    place();
    auto* server = new Form(QStringLiteral("TGarvoltTransmitterWindow"));
    server->setCaption(QStringLiteral("GarvoltTransmitter"));
    auto* radio = new RadioButton(server, QStringLiteral("TollinBlock"));
    auto* grid = new StringGrid(server, QStringLiteral("TransmitterGrid"));
    grid->setColCount(7);
    start();
    recorder->IAmTheServer->setChecked(true);
    for (int i = 0; i < 9; ++i)
        poll();
    EXPECT_TRUE(radio->checked());
    EXPECT_EQ(grid->rowCount(), 11);
    EXPECT_EQ(grid->cells(0, 9), QStringLiteral("Chan 9"));
    EXPECT_EQ(grid->cells(1, 9), QStringLiteral("8.250"));
    EXPECT_EQ(recorder->trendHistory().scrollCounter(), 0);
    poll();
    EXPECT_EQ(recorder->trendHistory().scrollCounter(), 1);
    EXPECT_EQ(recorder->trendHistory().values(9).back(), 9.25);
    delete server;
}

// A recorder channel is the reference of a test whose setpoints a network block takes.
TEST_F(GP10EthernetWindowTest, ARecorderChannelIsTheReferenceOfARunningTest)
{
    ModbusTcpSimulator blockSim;
    for (quint16 address = 0x8200; address < 0x8218; address += 2)
        blockSim.setFloat(address, 0.0f);
    for (quint16 address = 0x8400; address < 0x8408; address += 2)
        blockSim.setFloat(address, 25.0f);
    struct PortGuard {
        int saved = TDravenorAdvancedWindow::instrumentPort;
        ~PortGuard() { TDravenorAdvancedWindow::instrumentPort = saved; }
    } portGuard;
    TDravenorAdvancedWindow::instrumentPort = blockSim.port();
    QFile::remove(besideExecutable(TDravenorAdvancedWindow::addressFileName));
    auto* block = placeWindow<TDravenorAdvancedWindow>(QStringLiteral("Dravenor Advanced"), QStringLiteral("Ethernet"));
    ASSERT_NE(block, nullptr);
    block->Timer1->setInterval(3600 * 1000);
    block->Button9Click();
    ASSERT_TRUE(processEventsUntil([&] { return block->connection().isOpen(); }));
    const auto pollBoth = [&] {
        poll();
        block->Timer1Timer();
        ASSERT_TRUE(processEventsUntil([&] { return !block->awaitingReply(); }));
    };

    place();
    start();
    for (int row = 4; row <= 10; ++row)
        clickGridCell(*recorder, 5, row);
    sim.setRecorderFloat(TGP10EthernetWindow::channelRegister(0, 2), 30.125f);
    for (int i = 0; i < 4; ++i)
        pollBoth();
    TDataloggerWindow* logger = datalogger();
    ASSERT_EQ(logger->liveChannelCount(), 8);
    const auto rowNamed = [&](const QString& ending) {
        for (int row = 1; row <= logger->liveChannelCount(); ++row)
            if (logger->DataGrid->cells(0, row).endsWith(ending))
                return row;
        return 0;
    };
    const int reference = rowNamed(QStringLiteral(" GX10 Chan 3 Ethernet"));
    const int setpoint = rowNamed(QStringLiteral(" ABlock  Setpoint"));
    ASSERT_NE(reference, 0);
    ASSERT_NE(setpoint, 0);
    clickLiveChannel(logger, 7, setpoint);
    clickLiveChannel(logger, 6, reference);
    ASSERT_EQ(logger->ReferenceChannel, reference);
    ASSERT_EQ(logger->SetpointChannel, setpoint);
    startCalibrationRun(logger, {QStringLiteral("30"), QStringLiteral("35")}, QStringLiteral("25"), QStringLiteral("Recorder Run"));
    ASSERT_TRUE(logger->Timer1->enabled()) << scriptedDialogs().texts().join(" | ").toStdString();
    for (int scan = 0; scan < 3; ++scan) {
        for (int i = 0; i < 4; ++i)
            pollBoth();
        Clock::advanceMs(15000);
        logger->Timer1Timer();
    }
    EXPECT_EQ(blockSim.floatValue(0x8404), 30.0f);
    ASSERT_FALSE(logger->ChannelRecords.empty());
    EXPECT_EQ(logger->ChannelRecords.front().referenceReadings[0], QStringLiteral("30.125000"));
}

}
