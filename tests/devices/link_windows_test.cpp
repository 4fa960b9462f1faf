/*
 * Drives the link's server and client windows by calling their click and timer handlers directly,
 * so that each step runs when the test asks for it. The server's grid is encoded to text and
 * written to a shared block, and the client decodes that text into its own grid, where column 5 is
 * a log flag that belongs to the client and does not travel. Timer2Timer is the server's main
 * step: it sets or clears the feeding flag and the frame's caption, and publishes while a feeder
 * is ticked. LinkServerFeeding, the main form's caption and the block are shared by the windows,
 * so they are checked together with the grids.
 */
#include "devices/link/link_block.h"
#include "link_test_support.h"
#include "logger/datalogger_window.h"
#include "platform/shared_block.h"
#include "support/started_program.h"

#include <gtest/gtest.h>

namespace {

using LinkWindowsTest = WithLink<StartedProgramTest>;

// A window captioned "Datalogger" that counts the calls it gets.
class CountingCollector : public Form, public ReadingCollector {
public:
    CountingCollector() : Form(QStringLiteral("TCountingCollector")) { setCaption(QStringLiteral("Datalogger")); }
    void CollectDeviceReadings() override { ++calls; }
    int calls = 0;
};

// Gathers the cells from column 0 up to but not including `columns`, so that a whole row is
// compared in one assertion. The grid takes the column first and the row second.
QStringList gridRow(const StringGrid* grid, int row, int columns)
{
    QStringList cells;
    for (int col = 0; col < columns; ++col)
        cells << grid->cells(col, row);
    return cells;
}

}

TEST_F(LinkWindowsTest, TheServerButtonAsksOnceAndNoCreatesNothing)
{
    // The answer has to be in place before the click, because the question is asked and answered
    // inside Button3Click.
    scriptedDialogs().answerQuestion(DialogButton::No);
    interfaceWindow()->Button3Click();
    EXPECT_EQ(scriptedDialogs().texts("question"),
              QStringList{"Only one server instance is permitted, do you wish to continue ?"});
    EXPECT_TRUE(MainForm->childrenOfClass(QStringLiteral("TGarvoltTransmitterWindow")).isEmpty());

    // Counted before the window opens, since the tag is that count plus one: with two children
    // open, the new window gets tag 3.
    const int children = MainForm->mdiChildCount();
    TGarvoltTransmitterWindow* server = openServer();
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->caption(), QStringLiteral("GarvoltTransmitter"));
    // The window opens just right of the page control with a gap of 4: a width of 200 gives a left
    // of 204.
    EXPECT_EQ(server->left(), interfaceWindow()->PageControl1->width() + 4);
    EXPECT_EQ(server->top(), 0);
    EXPECT_EQ(server->tag(), children + 1);
    EXPECT_EQ(server->lblThisApp->caption(), QStringLiteral("GarvoltTransmitter"));
    EXPECT_EQ(server->lblMessageID->caption(), QString::number(LinkChannel::MessageNumber));
    EXPECT_EQ(server->TransmitterGrid->colCount(), 5);
    EXPECT_EQ(server->TransmitterGrid->rowCount(), 10);
    EXPECT_FALSE(server->GroupBox1->isEnabled());
    EXPECT_TRUE(server->holdsBlock());

    // Pressed again, it shows the one there is without asking.
    scriptedDialogs().clear();
    // The earlier question was cleared from the record, so an empty list after this press proves
    // that nothing was asked.
    interfaceWindow()->Button3Click();
    EXPECT_TRUE(scriptedDialogs().shown.empty());
    EXPECT_EQ(MainForm->childrenOfClass(QStringLiteral("TGarvoltTransmitterWindow")).size(), 1);
}

TEST_F(LinkWindowsTest, TheClientWindowTakesAnInstanceNumberForItsCaptions)
{
    const int children = MainForm->mdiChildCount();
    TGarvoltReceiverWindow* client = openClient();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->caption(), QStringLiteral("GarvoltReceiver1"));
    // The instance number also goes to the frame's caption, joined to the title without a space.
    EXPECT_EQ(MainForm->caption(), MainTitle + QStringLiteral("1"));
    EXPECT_EQ(client->left(), interfaceWindow()->PageControl1->width() + 4);
    EXPECT_EQ(client->tag(), children + 1);
    EXPECT_EQ(client->ComboBox1->items().size(), 10);
    EXPECT_EQ(client->ComboBox1->text(), QStringLiteral("1"));
    EXPECT_TRUE(client->ComboBox1->ignoreTypedKeys());
    EXPECT_EQ(client->StringGrid1->colCount(), 6);
    EXPECT_EQ(client->StringGrid1->rowCount(), 2);
    // The first data row is flagged for logging before any block has arrived.
    EXPECT_EQ(client->StringGrid1->cells(5, 1), QStringLiteral("TRUE"));
    EXPECT_EQ(client->lblMessageID->caption(), QString::number(LinkChannel::MessageNumber));

    // Indexes count from 0 and instance numbers from 1, so index 3 makes the window
    // GarvoltReceiver4.
    client->ComboBox1->setItemIndex(3);
    client->ComboBox1Change();
    EXPECT_EQ(client->caption(), QStringLiteral("GarvoltReceiver4"));
    EXPECT_EQ(client->lblThisApp->caption(), QStringLiteral("GarvoltReceiver4"));
    EXPECT_EQ(MainForm->caption(), MainTitle + QStringLiteral("4"));
    EXPECT_TRUE(LinkChannel::present(QStringLiteral("GarvoltReceiver4")));
    // The old name has to go when the new one appears, or one window could be found under two
    // names.
    EXPECT_FALSE(LinkChannel::present(QStringLiteral("GarvoltReceiver1")));

    // The lookup finds no server: this copy's own frame is not one.
    client->Timer1Timer();
    EXPECT_TRUE(client->lblOtherApp->caption().startsWith(QStringLiteral("Looking...")));
    openServer();
    // The same handler finds the server that it missed a moment ago, so the lookup is repeated on
    // a later tick and not given up after one failure.
    client->Timer1Timer();
    EXPECT_EQ(client->lblOtherApp->caption(), QStringLiteral("GarvoltTransmitter"));

    // The button opens one client window per program.
    interfaceWindow()->Button2Click();
    EXPECT_EQ(MainForm->childrenOfClass(QStringLiteral("TGarvoltReceiverWindow")).size(), 1);
}

TEST_F(LinkWindowsTest, ThePublishedGridAndTheServerFrameCaption)
{
    TGarvoltTransmitterWindow* server = openServer();
    TGarvoltReceiverWindow* client = openClient();
    ASSERT_TRUE(server && client);
    // Nothing ticked: the frame's caption returns to the main title, also from the client's.
    server->Timer2Timer();
    EXPECT_EQ(MainForm->caption(), MainTitle);
    EXPECT_EQ(server->Label1->caption(), QStringLiteral("No Server"));
    EXPECT_FALSE(LinkServerFeeding);

    server->TransmitterGrid->setRowCount(3);
    // The first row is the header. The last row has an empty value between filled cells, so
    // encoding must keep an empty cell in its place.
    const QList<QStringList> rows = {{"Channel", "Value", "Units", "Time", "Date"},
                                     {"Chan 1", "21.000", "C", "10:00:00", "14/12/2026"},
                                     {"Chan 2", "", "C", "10:00:01", "14/12/2026"}};
    for (int row = 0; row < rows.size(); ++row)
        for (int col = 0; col < 5; ++col)
            server->TransmitterGrid->setCell(col, row, rows[row][col]);
    // A feeding window's log-flag and picture columns stay behind.
    server->TransmitterGrid->setCell(5, 1, QStringLiteral("FALSE"));
    server->TransmitterGrid->setCell(6, 1, QStringLiteral("x"));
    server->ombrel->setChecked(true);
    server->Timer1Timer();
    EXPECT_EQ(server->Memo1->lines().toStringList().value(0), QString::number(QCoreApplication::applicationPid()));
    EXPECT_EQ(server->Memo1->lines().toStringList().value(1), QStringLiteral("0"));
    EXPECT_EQ(server->lblOtherApp->caption(), QStringLiteral("GarvoltReceiver1"));
    // This tick cleared the caption earlier; with ombrel ticked it now sets the flag, appends the
    // feeder's name and publishes the grid in one go.
    server->Timer2Timer();
    EXPECT_TRUE(LinkServerFeeding);
    EXPECT_EQ(server->Label1->caption(), QStringLiteral("Dravenor Ombrel"));
    EXPECT_EQ(MainForm->caption(), MainTitle + QStringLiteral(" Server: Dravenor Ombrel"));

    // The test opens the block by its name, next to the windows that use it, and so sees the raw
    // text and not only what the client made of it.
    SharedBlock block(LinkChannel::blockName(), LinkBlock::blockSize);
    ASSERT_TRUE(block.isOpen());
    const QByteArray text = block.read();
    // The block has a fixed size and its text ends at the first zero byte, so only the part before
    // that byte is compared.
    EXPECT_EQ(text.left(text.indexOf('\0')), LinkBlock::encode(rows));
    // Five cells come from the block; the sixth, TRUE, is the client's own flag and not the FALSE
    // that the server's column 5 holds.
    EXPECT_EQ(gridRow(client->StringGrid1, 1, 6), (QStringList{"Chan 1", "21.000", "C", "10:00:00", "14/12/2026", "TRUE"}));
    EXPECT_EQ(client->StringGrid1->rowCount(), 3);

    // Another feeder's button unticks the first; unticked, publishing stops.
    server->TollinBlock->setChecked(true);
    EXPECT_FALSE(server->ombrel->checked());
    server->TollinBlock->setChecked(false);
    // The value changes only after the unticking, so a client that still shows 21.000 proves that
    // the next tick published nothing.
    server->TransmitterGrid->setCell(1, 1, QStringLiteral("99.000"));
    server->Timer2Timer();
    EXPECT_FALSE(LinkServerFeeding);
    EXPECT_EQ(MainForm->caption(), MainTitle);
    EXPECT_EQ(client->StringGrid1->cells(1, 1), QStringLiteral("21.000"));
}

TEST_F(LinkWindowsTest, AClientOfTheFeedingProgramShowsBlocksWithoutCallingTheDatalogger)
{
    TGarvoltTransmitterWindow* server = openServer();
    TGarvoltReceiverWindow* client = openClient();
    ASSERT_TRUE(server && client);
    // Deleted by hand further down, so its count covers the two publications before that: none
    // with a feeding window, one without.
    auto* counter = new CountingCollector();
    counter->show();
    server->TransmitterGrid->setCell(0, 1, QStringLiteral("Chan 1"));
    server->TransmitterGrid->setCell(1, 1, QStringLiteral("21.000"));
    server->ombrel->setChecked(true);
    server->Timer1Timer();
    server->Timer2Timer();
    EXPECT_EQ(client->StringGrid1->cells(1, 1), QStringLiteral("21.000"));
    EXPECT_EQ(counter->calls, 0);

    // Without a feeding window, a client calls its datalogger after each block.
    LinkServerFeeding = false;
    server->TransmitterGrid->setCell(1, 1, QStringLiteral("22.000"));
    // Published directly, because ombrel is still ticked and Timer2Timer would set the flag again
    // before publishing.
    server->PublishTransmitterGrid();
    EXPECT_EQ(client->StringGrid1->cells(1, 1), QStringLiteral("22.000"));
    EXPECT_EQ(counter->calls, 1);
    delete counter;

    // A server window that goes feeds nothing any more.
    server->Timer2Timer();
    // Ombrel's tick has put the flag back. Without this check, the one after the delete could pass
    // on a flag that was false all along.
    ASSERT_TRUE(LinkServerFeeding);
    delete server;
    EXPECT_FALSE(LinkServerFeeding);
}

TEST_F(LinkWindowsTest, TheClientGridStaysBoundedWhateverTheBlockHolds)
{
    TGarvoltReceiverWindow* client = openClient();
    ASSERT_NE(client, nullptr);
    StringGrid* grid = client->StringGrid1;
    SharedBlock block(LinkChannel::blockName(), LinkBlock::blockSize);
    ASSERT_TRUE(block.isOpen());
    // Writes the block itself, with no server window, so that the text can take forms that a
    // server's grid would not give. The zero byte ends the text, which matters when a block is
    // shorter than the one before.
    const auto receive = [&](const QByteArray& text) {
        block.write(text + '\0');
        client->ReceiveBlock();
    };

    // A header and two data rows: three rows.
    receive(LinkBlock::encode({{"Channel", "Value"}, {"A", "1.0", "C"}, {"B", "2.0", "C"}}));
    EXPECT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(gridRow(grid, 2, 3), (QStringList{"B", "2.0", "C"}));

    // Seven cells in a row never reach the log flag; a last row without its end is
    // written beyond the row count.
    receive("Channel\x03\x04" "A\x03" "5\x03" "C\x03" "t\x03" "d\x03" "\x03" "x\x03\x04" "B\x03" "6\x03\x04" "Z\x03" "9\x03");
    // Byte 3 ends a cell and byte 4 ends a row. Row A sends an empty sixth cell and "x" as its
    // seventh; neither is stored, so column 5 keeps TRUE and column 6 stays empty.
    EXPECT_EQ(grid->cells(5, 1), QStringLiteral("TRUE"));
    EXPECT_EQ(grid->cells(6, 1), QString());
    EXPECT_EQ(gridRow(grid, 1, 5), (QStringList{"A", "5", "C", "t", "d"}));
    // Three row ends give three rows. The cells of "Z" follow the last row end and land in row 3,
    // which lies past the count but can still be read.
    EXPECT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->cells(1, 3), QStringLiteral("9"));

    // A shorter block keeps the rows, their names and flags, and clears their values.
    client->StringGrid1MouseUp(Qt::LeftButton, Qt::NoModifier, grid->cellRect(5, 2).center().x(),
                               grid->cellRect(5, 2).center().y());
    // The click has just flagged row 2, so the check below can tell a kept flag from an empty one.
    // This block has one data row, against two before.
    receive(LinkBlock::encode({{"Channel"}, {"A", "7"}}));
    EXPECT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(gridRow(grid, 2, 6), (QStringList{"B", "", "", "", "", "TRUE"}));
    // Clearing reaches past the row count as well, so the 9 left in row 3 by the unfinished row is
    // gone.
    EXPECT_EQ(grid->cells(1, 3), QString());
    EXPECT_EQ(grid->cells(1, 1), QStringLiteral("7"));

    // Thousands of row ends: the row count is capped.
    receive(QByteArray(LinkBlock::maxTextLength, LinkBlock::RowEnd));
    // Each byte of this text is a row end, so without the cap the grid would grow by a row for
    // every byte.
    EXPECT_EQ(grid->rowCount(), LinkBlock::maxRows);
    EXPECT_EQ(grid->cells(5, 1), QStringLiteral("TRUE"));
}

TEST_F(LinkWindowsTest, TheLogFlagToggleAndTheDataloggerReadsFlaggedRowsByTheirNames)
{
    TGarvoltReceiverWindow* client = openClient();
    ASSERT_NE(client, nullptr);
    StringGrid* grid = client->StringGrid1;
    // The handler gets mouse coordinates and finds the cell from them, so the click is aimed at
    // the centre of the wanted cell.
    const auto click = [&](int col, int row) {
        const QPoint at = grid->cellRect(col, row).center();
        client->StringGrid1MouseUp(Qt::LeftButton, Qt::NoModifier, at.x(), at.y());
    };
    SharedBlock block(LinkChannel::blockName(), LinkBlock::blockSize);
    block.write(LinkBlock::encode({{"Channel"}, {"1 Ombrel  Chan 1 COM7", "21.000", "C", "10:00:00", "14/12/2026"},
                                   {"2 Ombrel  Chan 2 COM7", "22.000", "C", "10:00:00", "14/12/2026"}})
                + '\0');
    client->ReceiveBlock();
    // Row 1 starts flagged and is switched off, row 2 starts empty and is switched on, so both
    // directions of the toggle are seen.
    click(5, 1);
    EXPECT_EQ(grid->cells(5, 1), QString());
    click(5, 2);
    click(5, 0);
    click(1, 1);   // not the flag column
    EXPECT_EQ(grid->cells(5, 2), QStringLiteral("TRUE"));
    // The header row toggles like the others, yet it must not count as a channel in the collection
    // below.
    EXPECT_EQ(grid->cells(5, 0), QStringLiteral("TRUE"));
    EXPECT_EQ(grid->cells(1, 1), QStringLiteral("21.000"));

    datalogger()->CollectDeviceReadings();
    // Only Chan 2 is a flagged data row, so it is the one live channel and moves up to the
    // datalogger's first data row, although it stands in the client's second.
    ASSERT_EQ(datalogger()->liveChannelCount(), 1);
    EXPECT_EQ(datalogger()->DataGrid->cells(0, 1), QStringLiteral("2 Ombrel  Chan 2 COM7"));
}
