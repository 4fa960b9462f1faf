// The Dravenor Advanced block placed from the palette on "Ethernet", talking Modbus/TCP to
// a loopback peer (and once to libmodbus's own server). The test paces the requests
// itself: the pacing timer's pause is made long and its handler called by hand.

#include "devices/blocks/dravenor_advanced_protocol.h"
#include "devices/common/codecs/modbus_rtu.h"
#include "devices/common/codecs/modbus_tcp.h"
#include "dravenor_advanced_test_support.h"
#include "forms/forms.h"
#include "locale_guard.h"
#include "logger/datalogger_window.h"
#include "platform/app_paths.h"
#include "platform/clock.h"
#include "platform/file_access.h"
#include "platform/number_text.h"
#include "services/text_tables.h"
#include "sim/libmodbus_tcp_peer.h"
#include "sim/modbus_tcp_simulator.h"
#include "support/calibration_run.h"
#include "support/scripted_dialogs.h"
#include "support/started_program.h"
#include "support/test_files.h"
#include "support/wait_until.h"

#include <QFile>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

using DravenorAdvancedWindowTest = DravenorAdvancedTest;

TEST_F(DravenorAdvancedWindowTest, PlacedFromThePaletteItReadsTheFourBlocksInTurnAndTheDataloggerCollectsTheRows)
{
    place(sim.port());
    EXPECT_EQ(block->Panel2->caption(), QStringLiteral("Dravenor Calibration Block"));
    EXPECT_EQ(block->Panel1a->caption(), QStringLiteral("Status: Disconnected"));
    block->Button9Click();
    EXPECT_EQ(block->Panel1a->caption(), QStringLiteral("Status: Connecting."));
    EXPECT_EQ(block->StringGrid1->rowCount(), 6);
    EXPECT_EQ(cell(0, 5), QStringLiteral("Chan 3"));
    EXPECT_EQ(cell(5, 5), QStringLiteral("TRUE"));
    // No address file: the default address, on the window's port.
    ASSERT_TRUE(processEventsUntil([&] { return block->connection().isOpen(); }));
    EXPECT_EQ(sim.connections, 1);

    poll();
    ASSERT_EQ(sim.requests.size(), 1);
    EXPECT_EQ(sim.requests[0], hex("34 36 00 00 00 06 01 03 84 00 00 08"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("100.000"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("101.000"));
    EXPECT_EQ(cell(2, 1), QString());
    EXPECT_EQ(block->Label196->caption(), QStringLiteral("0"));
    EXPECT_TRUE(logged(QStringLiteral("12 bytes sent")));
    EXPECT_TRUE(logged(QStringLiteral("<52><54><0><0><0><19><1><3><16><66><200><0><0>")));
    EXPECT_TRUE(logged(QStringLiteral("101.00")));
    EXPECT_EQ(block->Panel1a->caption(), QStringLiteral("Status: Connected"));
    // The read event armed the next pause; nothing goes out before it ends.
    EXPECT_TRUE(block->Timer1->enabled());
    EXPECT_EQ(sim.requests.size(), 1);

    for (int i = 0; i < 4; ++i)
        poll();
    ASSERT_EQ(sim.requests.size(), 5);
    EXPECT_EQ(sim.requests[1].mid(8, 2), hex("82 00"));
    EXPECT_EQ(sim.requests[2].mid(8, 2), hex("82 08"));
    EXPECT_EQ(sim.requests[3].mid(8, 2), hex("82 10"));
    EXPECT_EQ(sim.requests[4].mid(8, 2), hex("84 00"));
    EXPECT_EQ(cell(1, 3), QStringLiteral("21.500"));
    EXPECT_EQ(cell(1, 4), QStringLiteral("22.500"));
    EXPECT_EQ(cell(1, 5), QStringLiteral("23.500"));

    TDataloggerWindow* logger = datalogger();
    ASSERT_NE(logger, nullptr);
    ASSERT_EQ(logger->liveChannelCount(), 5);
    EXPECT_EQ(logger->DataGrid->cells(0, 1), QStringLiteral("1 ABlock  Setpoint"));
    EXPECT_EQ(logger->DataGrid->cells(0, 2), QStringLiteral("2 ABlock  Proc Var"));
    EXPECT_EQ(logger->DataGrid->cells(0, 5), QStringLiteral("5 ABlock  Chan 3"));
    EXPECT_TRUE(scriptedDialogs().texts().isEmpty());
}

// Every read event hands the grid to the link server window while the window serves;
// every tenth advances the trend.
TEST_F(DravenorAdvancedWindowTest, ReadEventsFeedTheLinkAndEveryTenthAdvancesTheTrend)
{
    place(sim.port());
    auto* server = new Form(QStringLiteral("TGarvoltTransmitterWindow"));
    server->setCaption(QStringLiteral("GarvoltTransmitter"));
    auto* radio = new RadioButton(server, QStringLiteral("TollinBlock"));
    auto* grid = new StringGrid(server, QStringLiteral("TransmitterGrid"));
    grid->setColCount(7);
    connect();
    block->IAmTheServer->setChecked(true);
    for (int i = 0; i < 9; ++i)
        poll();
    EXPECT_TRUE(radio->checked());
    EXPECT_EQ(grid->rowCount(), 6);
    EXPECT_EQ(grid->cells(0, 3), QStringLiteral("Chan 1"));
    EXPECT_EQ(grid->cells(1, 1), QStringLiteral("101.000"));
    EXPECT_EQ(block->trendHistory().scrollCounter(), 0);
    poll();
    EXPECT_EQ(block->trendHistory().scrollCounter(), 1);
    EXPECT_EQ(block->trendHistory().values(0).back(), 101.0);
    EXPECT_EQ(block->trendHistory().values(4).back(), 23.5);

    block->IAmTheServer->setChecked(false);
    poll();
    EXPECT_FALSE(radio->checked());
    delete server;
}

// The write goes out just before the read, and the two answers (here in one read event)
// are each handled once: the write's consumed, the read's stored.
TEST_F(DravenorAdvancedWindowTest, ASetpointIsWrittenBeforeTheReadAndATextThatIsNoNumberIsDropped)
{
    place(sim.port());
    connect();
    poll();
    sim.mergeReplies = true;
    sim.clear();
    block->Edit1->setText(QStringLiteral("150.25"));
    block->Button8Click();
    poll();
    ASSERT_EQ(sim.requests.size(), 2);
    EXPECT_EQ(sim.requests[0], hex("34 37 00 00 00 0B 01 10 84 04 00 02 04 43 16 40 00"));
    EXPECT_EQ(sim.requests[1].mid(8, 2), hex("82 00"));
    EXPECT_EQ(sim.floatValue(0x8404), 150.25f);
    EXPECT_EQ(cell(1, 3), QStringLiteral("21.500"));
    EXPECT_EQ(block->Label196->caption(), QStringLiteral("1"));
    EXPECT_TRUE(logged(QStringLiteral("17 bytes sent")));
    sim.mergeReplies = false;

    // Not a number: refused once, and the read still goes out.
    sim.clear();
    block->Edit1->setText(QStringLiteral("15O"));
    block->Button8Click();
    poll();
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")), QStringList{MessageTexts[27].current + QLatin1Char('\n') + block->caption()});
    ASSERT_EQ(sim.requests.size(), 1);
    EXPECT_EQ(sim.requests[0].mid(8, 2), hex("82 08"));

    // Typed with a decimal comma.
    LocaleGuard comma(QLatin1Char(','));
    block->Edit1->setText(QStringLiteral("37,5"));
    block->Button8Click();
    poll();
    EXPECT_EQ(sim.floatValue(0x8404), 37.5f);
    EXPECT_EQ(cell(1, 5), QStringLiteral("23,500"));
}

TEST_F(DravenorAdvancedWindowTest, SetpointsFromTheDialogAndFromARunningTestReachTheBlock)
{
    place(sim.port());
    connect();
    for (int i = 0; i < 4; ++i)
        poll();
    typeSetpointInDialog(block, QStringLiteral("160"));
    EXPECT_EQ(block->Edit1->text(), QStringLiteral("160"));
    poll();
    EXPECT_EQ(sim.floatValue(0x8404), 160.0f);

    TDataloggerWindow* logger = datalogger();
    ASSERT_EQ(logger->DataGrid->cells(0, 1), QStringLiteral("1 ABlock  Setpoint"));
    clickLiveChannel(logger, 7, 1);
    clickLiveChannel(logger, 6, 2);
    ASSERT_EQ(logger->SetpointChannel, 1);
    startCalibrationRun(logger, {QStringLiteral("30"), QStringLiteral("35")}, QStringLiteral("25"), QStringLiteral("Advanced Run"));
    for (int i = 0; i < 3 && sim.floatValue(0x8404) != 30.0f; ++i)
        poll();
    EXPECT_EQ(sim.floatValue(0x8404), 30.0f);
    EXPECT_EQ(block->Edit1->text(), QStringLiteral("30"));
}

// Replies are cut from the stream by their header's length and taken only as the answer
// to the read awaited; an exception is a missing reading, not 0.000.
TEST_F(DravenorAdvancedWindowTest, RepliesAreFramedByLengthCheckedAndMatchedToTheRead)
{
    place(sim.port());
    connect();
    // In two parts, the second well after the first: one answer.
    sim.splitAt = 10;
    sim.splitPauseMs = 200;
    poll();
    EXPECT_EQ(cell(1, 1), QStringLiteral("101.000"));
    EXPECT_EQ(block->Label196->caption(), QStringLiteral("0"));
    sim.splitAt = 0;

    // Unasked, for another transaction, from another unit, with a wrong byte count: no
    // reading, and none of them answers the read: it is still awaited.
    struct Foreign {
        const char* why;
        QByteArray frame;
        bool asked;
        bool stillAwaited;
    };
    const QByteArray values = hex("44 7A 00 00 00 00 00 00 44 7A 00 00 00 00 00 00");   // 1000.0 twice
    const Foreign foreign[] = {
        {"unasked", hex("34 36 00 00 00 13 01 03 10") + values, false, false},
        {"transaction", hex("00 01 00 00 00 13 01 03 10") + values, true, true},
        {"unit", hex("34 36 00 00 00 13 02 03 10") + values, true, true},
        {"byte count", hex("34 36 00 00 00 0B 01 03 08") + values.left(8), true, true},
    };
    for (const Foreign& f : foreign) {
        SCOPED_TRACE(f.why);
        if (f.asked) {
            sim.silent = true;
            sim.clear();
            pace();
            ASSERT_TRUE(processEventsUntil([&] { return sim.requests.size() == 1; }));
        }
        const QStringList before = block->Memo1->lines().toStringList();
        sim.send(f.frame);
        ASSERT_TRUE(processEventsUntil([&] { return block->Memo1->lines().toStringList() != before; }));
        for (int row = 1; row <= 5; ++row)
            EXPECT_NE(cell(1, row), QStringLiteral("1000.000")) << row;
        EXPECT_EQ(block->awaitingReply(), f.stillAwaited);
        sim.silent = false;
        connect();
    }

    sim.setReadException(2);
    poll();
    EXPECT_EQ(cell(1, 1), QStringLiteral("-1000"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("-1000"));
    EXPECT_TRUE(logged(QStringLiteral("Exception 2")));
}

TEST_F(DravenorAdvancedWindowTest, AnInstrumentAnsweringOnlyUnit255IsAskedAsUnit255AfterTenSeconds)
{
    sim.onlyUnit255 = true;
    place(sim.port());
    connect();
    pace();
    ASSERT_TRUE(processEventsUntil([&] { return sim.requests.size() == 1; }));
    EXPECT_EQ(quint8(sim.requests[0].at(6)), 1);
    for (int t = 0; t < 10400; t += 400) {
        Clock::advanceMs(400);
        block->Timer2Timer();
    }
    EXPECT_TRUE(block->UnitAddressRB->checked());
    EXPECT_EQ(block->UnitAddressRB->fontColor(), QColor(Qt::red));
    ASSERT_TRUE(processEventsUntil([&] { return sim.connections == 2 && block->connection().isOpen(); }));
    poll();
    ASSERT_EQ(sim.requests.size(), 2);
    EXPECT_EQ(sim.requests[1], hex("34 36 00 00 00 06 FF 03 84 00 00 08"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("100.000"));
    block->Edit1->setText(QStringLiteral("42"));
    block->Button8Click();
    poll();
    EXPECT_EQ(quint8(sim.requests[2].at(6)), 0xFF);
    EXPECT_EQ(sim.floatValue(0x8404), 42.0f);

}

TEST_F(DravenorAdvancedWindowTest, ASilentInstrumentIsRetriedOnceThenTheDotsStay)
{
    sim.silent = true;
    place(sim.port());
    connect();
    for (int t = 0; t < 25000; t += 400) {
        Clock::advanceMs(400);
        if (block->Timer2->enabled())
            block->Timer2Timer();
        block->pollTick();
        processEventsUntil([] { return false; }, 1);
    }
    EXPECT_TRUE(block->UnitAddressRB->checked());
    EXPECT_EQ(sim.connections, 2);
    EXPECT_FALSE(block->Timer2->enabled());
    EXPECT_TRUE(block->Panel1a->caption().startsWith(QStringLiteral("Status: Connecting")));
    EXPECT_EQ(block->Panel1a->fontColor(), QColor(Qt::red));
    EXPECT_FALSE(logged(QStringLiteral("Restarted: ")));
}

// Once the instrument has answered, a closed line no longer stalls the window: ten
// seconds on, "Restarted: ", the rows missing, and the line connected again.
TEST_F(DravenorAdvancedWindowTest, ALineClosedAfterTheFirstReplyIsReconnectedAtTheTimeOut)
{
    place(sim.port());
    connect();
    sim.closeAfterReplies = 1;
    poll();
    ASSERT_TRUE(processEventsUntil([&] { return block->Panel1a->caption() == QStringLiteral("Status: Disconnected."); }));
    sim.closeAfterReplies = 0;
    // A request while the line is down sends nothing, and the log says so.
    pace();
    EXPECT_TRUE(logged(QStringLiteral("0 bytes sent")));
    Clock::advanceMs(10001);
    block->pollTick();
    EXPECT_TRUE(logged(QStringLiteral("Restarted: ")));
    EXPECT_EQ(cell(1, 1), QStringLiteral("-1000"));
    EXPECT_EQ(cell(1, 5), QStringLiteral("-1000"));
    ASSERT_TRUE(processEventsUntil([&] { return sim.connections == 2 && block->connection().isOpen(); }));
    poll();
    EXPECT_EQ(cell(1, 3), QStringLiteral("21.500"));
    EXPECT_FALSE(block->UnitAddressRB->checked());
    EXPECT_TRUE(scriptedDialogs().texts().isEmpty());
}

// Replies whose header gives a length two bytes short are cut there and fail their
// check: none answers the read, which stays the only request out, so the time-out comes
// ("Restarted: ", every row -1000 in the grid and the datalogger) and the read is asked
// again. The last good readings never come back with fresh times.
TEST_F(DravenorAdvancedWindowTest, RepliesWithAShortHeaderLengthAnswerNothingAndTheRowsGoMissing)
{
    place(sim.port());
    connect();
    for (int i = 0; i < 5; ++i)
        poll();
    ASSERT_EQ(cell(1, 5), QStringLiteral("23.500"));
    TDataloggerWindow* logger = datalogger();
    ASSERT_NE(logger, nullptr);
    ASSERT_EQ(logger->liveChannelCount(), 5);

    sim.lengthShortBy = 2;
    const auto lastLine = [&] {
        const QStringList lines = block->Memo1->lines().toStringList();
        return lines.isEmpty() ? QString() : lines.last();
    };
    const qsizetype asked = sim.requests.size();
    int restarts = 0;
    // The pacing timer and the reader, a second of program time at a go: a request goes
    // out whenever the window has none waiting for its answer.
    for (int second = 0; second < 25; ++second) {
        if (!block->awaitingReply() && block->Timer1->enabled()) {
            pace();
            // Its reply read (a request the restart put off goes out at a later tick).
            if (lastLine() == QStringLiteral("12 bytes sent")) {
                ASSERT_TRUE(processEventsUntil([&] { return lastLine() != QStringLiteral("12 bytes sent"); }));
            }
        }
        Clock::advanceMs(1000);
        block->pollTick();
        if (block->Memo1->lines().toStringList().contains(QStringLiteral("Restarted: ") + timeText(Clock::now())))
            ++restarts;
        if (restarts > 0) {
            for (int row = 1; row <= 5; ++row) {
                EXPECT_EQ(cell(1, row), QStringLiteral("-1000")) << row;
                EXPECT_DOUBLE_EQ(logger->DataGrid->cells(1, row).toDouble(), -1000) << row;
            }
        }
        processEventsUntil([] { return false; }, 1);
    }
    EXPECT_TRUE(logged(QStringLiteral("Reply refused")));
    EXPECT_GE(restarts, 2);
    // Asked again after each time-out, never in between.
    EXPECT_GE(sim.requests.size(), asked + 2);
    EXPECT_LE(sim.requests.size(), asked + 1 + restarts);
    EXPECT_TRUE(block->connection().isOpen());
}

// A refused connection is logged and shown on the status panel; no box.
TEST_F(DravenorAdvancedWindowTest, ASocketErrorIsShownOnTheStatusPanelWithoutABox)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    place(port);
    block->Button9Click();
    // Connecting shows in red too, dot by dot, until the refusal comes.
    ASSERT_TRUE(processEventsUntil([&] {
        return block->Panel1a->fontColor() == QColor(Qt::red)
            && !block->Panel1a->caption().startsWith(QStringLiteral("Status: Connecting"));
    }));
    const QString shown = block->Panel1a->caption();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Status: "))) << shown.toStdString();
    EXPECT_FALSE(shown.startsWith(QStringLiteral("Status: Connecting"))) << shown.toStdString();
    EXPECT_TRUE(logged(shown.mid(8)));
    Clock::advanceMs(400);
    block->Timer2Timer();
    EXPECT_EQ(block->Panel1a->caption(), shown);
    EXPECT_TRUE(scriptedDialogs().texts().isEmpty());
}

TEST_F(DravenorAdvancedWindowTest, SetIpAddressWritesAnAnswerWithAFullStopOnly)
{
    place(sim.port());
    ASSERT_TRUE(writeWholeFile(addressFile(), "localhost\r\n"));
    scriptedDialogs().answerText(QStringLiteral("blockhost"));
    block->Button1Click();
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")),
              QStringList{QStringLiteral("Please enter a valid IP address")});
    EXPECT_EQ(readFile(addressFile()), QByteArray("localhost\r\n"));
    ASSERT_EQ(scriptedDialogs().shown.front().kind, QStringLiteral("input"));
    EXPECT_EQ(scriptedDialogs().shown.front().title, QStringLiteral("Ethernet connection"));

    scriptedDialogs().answerText(QStringLiteral("127.0.0.1"));
    block->Button1Click();
    EXPECT_EQ(readFile(addressFile()), QByteArray("127.0.0.1\r\n"));
    connect();
    poll();
    EXPECT_EQ(cell(1, 2), QStringLiteral("100.000"));
}

TEST_F(DravenorAdvancedWindowTest, TheWindowReadsAndWritesLibmodbusServer)
{
    LibmodbusTcpServer server(0x8200, 0x208);
    ASSERT_TRUE(server.isListening());
    server.setHoldingFloat(0x8400, 80.0f);
    server.setHoldingFloat(0x8404, 81.0f);
    server.setHoldingFloat(0x8208, -12.5f);
    place(server.port());
    connect();
    block->Edit1->setText(QStringLiteral("150.25"));
    block->Button8Click();
    for (int i = 0; i < 3; ++i)
        poll();
    EXPECT_EQ(server.holdingFloat(0x8404), 150.25f);
    EXPECT_EQ(cell(1, 2), QStringLiteral("80.000"));
    EXPECT_EQ(cell(1, 4), QStringLiteral("-12.500"));
}

}

// Every read carries the same transaction and byte count: an answer that comes after the
// time-out must not pass for the answer to a later read of another block. The silence
// drops the connection, and with it what it still owed.
TEST_F(DravenorAdvancedWindowTest, AnAnswerLaterThanTheTimeOutIsNeverTakenForAnotherBlocksRead)
{
    place(sim.port());
    connect();
    for (int i = 0; i < 4; ++i)
        poll();
    // Each row's own value, and the time-out after the read of each block in turn.
    const QString own[] = {{}, QStringLiteral("101.000"), QStringLiteral("100.000"), QStringLiteral("21.500"),
                           QStringLiteral("22.500"), QStringLiteral("23.500")};
    for (int block = 0; block < 4; ++block) {
        SCOPED_TRACE(block);
        ASSERT_TRUE(processEventsUntil([&] { return !this->block->awaitingReply() && this->block->Timer1->enabled(); }));
        sim.holdReplies = true;
        pace();
        const qsizetype asked = sim.requests.size();
        ASSERT_TRUE(processEventsUntil([&] { return sim.requests.size() > asked - 1 && this->block->awaitingReply(); }));
        Clock::advanceMs(10001);
        this->block->pollTick();
        ASSERT_TRUE(logged(QStringLiteral("Restarted: ")));
        // The read after the time-out goes out, then the late answer and its own come.
        processEventsUntil([&] { return this->block->connection().isOpen() && (this->block->Timer1->enabled() || this->block->awaitingReply()); });
        if (!this->block->awaitingReply() && this->block->Timer1->enabled())
            pace();
        processEventsUntil([] { return false; }, 100);
        sim.holdReplies = false;
        sim.releaseHeldReplies();
        for (int read = 0; read < 6; ++read) {
            processEventsUntil([&] { return !this->block->awaitingReply(); });
            for (int row = 1; row <= 5; ++row)
                EXPECT_TRUE(cell(1, row) == own[row] || cell(1, row) == QStringLiteral("-1000"))
                    << "row " << row << " shows " << cell(1, row).toStdString();
            if (this->block->Timer1->enabled())
                pace();
        }
    }
    ASSERT_TRUE(processEventsUntil([&] { return !this->block->awaitingReply() && this->block->Timer1->enabled(); }));
    for (int i = 0; i < 4; ++i)
        poll();
    for (int row = 1; row <= 5; ++row)
        EXPECT_EQ(cell(1, row), own[row]) << row;
}
