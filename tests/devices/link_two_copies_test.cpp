#include "dravenor_advanced_test_support.h"
#include "link_test_support.h"
#include "support/link_peer.h"

#include <QElapsedTimer>
#include <functional>
#include <limits>
#include <gtest/gtest.h>
#include <sys/stat.h>

// Two copies of the program on one PC: this test's program, where a Dravenor Advanced
// block polled by its Modbus/TCP peer feeds the link server, and copies started as other processes with the link
// switch, whose client windows show the readings and log them.
namespace {

class LinkTwoCopiesTest : public WithLink<DravenorAdvancedTest> {
protected:
    // The block polling with its box ticked, the server opened from its button.
    void startFeeding()
    {
        server = openServer();
        ASSERT_NE(server, nullptr);
        place(sim.port());
        block->IAmTheServer->setChecked(true);
        connect();
        poll();
        ASSERT_FALSE(cell(1, 1).isEmpty());
        ASSERT_TRUE(server->TollinBlock->checked());
    }
    // Polls until the block's setpoint row reads something other than before.
    void pollUntilSetpointChanges()
    {
        const QString before = cell(1, 1);
        for (int i = 0; i < 10 && cell(1, 1) == before; ++i)
            poll();
    }
    // One round of the server: discovery, then publishing.
    void serve()
    {
        server->Timer1Timer();
        server->Timer2Timer();
    }
    // Serves until the copy's answer to the command is as wanted: on a loaded machine a
    // copy may take a block after the server stopped waiting, and a later round brings it.
    QStringList serveUntil(LinkPeer& copy, const QString& command, const std::function<bool(const QStringList&)>& done)
    {
        QStringList answer;
        for (int round = 0; round < 20; ++round) {
            serve();
            answer = copy.ask(command);
            if (done(answer))
                break;
        }
        return answer;
    }
    static QStringList cellsOf(const QStringList& rows, int row)
    {
        return rows.value(row).split(QLatin1Char('\t'));
    }

    TGarvoltTransmitterWindow* server = nullptr;
};

}

TEST_F(LinkTwoCopiesTest, ReadingsOfOneCopyAreShownAndLoggedInAnother)
{
    LinkPeer copy(linkName);
    ASSERT_TRUE(copy.started());
    copy.ask(QStringLiteral("client"));
    EXPECT_EQ(copy.ask(QStringLiteral("caption")), QStringList{MainTitle + QStringLiteral("1")});
    // The switch offers the link's buttons.
    EXPECT_EQ(copy.ask(QStringLiteral("buttons")), (QStringList{"Client 1", "Server 1"}));

    startFeeding();
    QStringList grid = serveUntil(copy, QStringLiteral("grid"), [&](const QStringList& rows) {
        return cellsOf(rows, 1).value(1) == cell(1, 1);
    });
    EXPECT_EQ(MainForm->caption(), MainTitle + QStringLiteral(" Server: Dravenor Block"));
    EXPECT_EQ(server->clients().handle(1), copy.pid());
    EXPECT_EQ(server->Memo1->lines().toStringList().value(0), QString::number(copy.pid()));

    // Only its user reads and writes the block.
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(linkBlockPath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    ASSERT_EQ(grid.size(), block->StringGrid1->rowCount());
    for (int row = 1; row < grid.size(); ++row) {
        const QStringList cells = cellsOf(grid, row);
        EXPECT_EQ(cells.mid(0, 5), (QStringList{cell(0, row), cell(1, row), cell(2, row), cell(3, row), cell(4, row)}));
    }
    EXPECT_EQ(cellsOf(grid, 1).value(5), QStringLiteral("TRUE"));
    EXPECT_EQ(cellsOf(grid, 2).value(5), QString());

    // The user flags a second row; the next block is logged by the rows' names.
    copy.ask(QStringLiteral("flag 2"));
    const QStringList logged
        = serveUntil(copy, QStringLiteral("logged"), [](const QStringList& rows) { return rows.size() == 2; });
    ASSERT_EQ(logged.size(), 2);
    EXPECT_EQ(logged[0].section(QLatin1Char('\t'), 0, 0), cell(0, 1));
    EXPECT_EQ(logged[1].section(QLatin1Char('\t'), 0, 0), cell(0, 2));
    EXPECT_FALSE(logged[0].section(QLatin1Char('\t'), 1).isEmpty());

    // Unticked, the block unticks its button at its next reading: publishing stops and
    // the frame's caption is the main title again.
    const QString shown = cellsOf(copy.ask(QStringLiteral("grid")), 1).value(1);
    block->IAmTheServer->setChecked(false);
    sim.setFloat(0x8404, 30.0f);
    pollUntilSetpointChanges();
    EXPECT_EQ(cell(1, 1), QStringLiteral("30.000"));
    EXPECT_FALSE(server->TollinBlock->checked());
    serve();
    EXPECT_EQ(MainForm->caption(), MainTitle);
    EXPECT_EQ(cellsOf(copy.ask(QStringLiteral("grid")), 1).value(1), shown);
}

TEST_F(LinkTwoCopiesTest, ClientsAreFoundByTheirOwnNumbers)
{
    LinkPeer one(linkName);
    LinkPeer ten(linkName);
    ASSERT_TRUE(one.started() && ten.started());
    one.ask(QStringLiteral("client"));
    ten.ask(QStringLiteral("client"));
    ten.ask(QStringLiteral("instance 10"));
    EXPECT_EQ(ten.ask(QStringLiteral("caption")), QStringList{MainTitle + QStringLiteral("10")});

    startFeeding();
    const QString reading = cell(1, 1);
    const auto showsReading = [&](const QStringList& rows) { return cellsOf(rows, 1).value(1) == reading; };
    EXPECT_TRUE(showsReading(serveUntil(one, QStringLiteral("grid"), showsReading)));
    EXPECT_TRUE(showsReading(serveUntil(ten, QStringLiteral("grid"), showsReading)));
    EXPECT_EQ(server->clients().handle(1), one.pid());
    EXPECT_EQ(server->clients().handle(10), ten.pid());

    // Instance 4 is found as client 4 at the next scan, and 10 no more.
    ten.ask(QStringLiteral("instance 4"));
    EXPECT_EQ(ten.ask(QStringLiteral("caption")), QStringList{MainTitle + QStringLiteral("4")});
    serve();
    EXPECT_EQ(server->clients().handle(4), ten.pid());
    EXPECT_EQ(server->clients().handle(10), 0);
}

TEST_F(LinkTwoCopiesTest, AStoppedClientDelaysTheServerByNoMoreThanTheTimeOut)
{
    LinkPeer copy(linkName);
    ASSERT_TRUE(copy.started());
    copy.ask(QStringLiteral("client"));
    startFeeding();
    serve();
    ASSERT_EQ(server->clients().handle(1), copy.pid());

    // Timed on the real clock, which a loaded machine stretches: the client is stopped a
    // few times and the shortest rounds count. A server that waits for a stopped client
    // longer than the time-out, or again at the round after, is that slow every time.
    qint64 shortestStall = std::numeric_limits<qint64>::max();
    qint64 shortestNext = std::numeric_limits<qint64>::max();
    for (int trial = 0; trial < 3; ++trial) {
        SCOPED_TRACE(trial);
        copy.stop();
        QElapsedTimer clock;
        clock.start();
        serve();
        shortestStall = std::min(shortestStall, clock.restart());
        serve();
        shortestNext = std::min(shortestNext, clock.elapsed());
        copy.resume();

        // Going on, it takes the newest block.
        sim.setFloat(0x8404, 31.0f + float(trial));
        pollUntilSetpointChanges();
        const QString reading = cell(1, 1);
        ASSERT_EQ(reading, QString::number(31 + trial) + QStringLiteral(".000"));
        const QStringList grid = serveUntil(copy, QStringLiteral("grid"), [&](const QStringList& rows) {
            return cellsOf(rows, 1).value(1) == reading;
        });
        ASSERT_EQ(cellsOf(grid, 1).value(1), reading);
    }
    EXPECT_LT(shortestStall, LinkChannel::AnswerTimeoutMs + 250);
    EXPECT_LT(shortestNext, 250);
}

TEST_F(LinkTwoCopiesTest, TheServerButtonWarnsWhileAnotherCopyServes)
{
    LinkPeer copy(linkName);
    ASSERT_TRUE(copy.started());
    copy.ask(QStringLiteral("serve TollinBlock"));
    ASSERT_EQ(copy.ask(QStringLiteral("caption")), QStringList{MainTitle + QStringLiteral(" Server: Dravenor Block")});

    interfaceWindow()->Button3Click();
    EXPECT_EQ(scriptedDialogs().texts("warning"),
              QStringList{MainTitle + QStringLiteral(" Server: Dravenor Block is already running.")});
    EXPECT_TRUE(scriptedDialogs().texts("question").isEmpty());
    EXPECT_TRUE(MainForm->childrenOfClass(QStringLiteral("TGarvoltTransmitterWindow")).isEmpty());
}
