/*
 * Checks the text format of the link's shared block in both directions: encode turns a grid of
 * strings into bytes and decode turns bytes back into rows. The first tests fix the layout and the
 * size limit on well-formed grids. The later ones hand decode malformed blocks and check that its
 * rows and its count of ended rows stay bounded.
 */
#include "devices/link/link_block.h"

#include <gtest/gtest.h>

using namespace LinkBlock;

namespace {

const QList<QStringList> grid = {
    {"Channel", "Value", "Units", "Time", "Date"},
    {"1 Block  Proc Var COM1", "25.003", "\u00B0C", "10:00:00", "14/12/2026"},
    {"2 Block  Setpoint COM1", "", "C", "10:00:01", "14/12/2026"},
};

}

TEST(LinkBlock, CellsEndWithEtxAndRowsWithEot)
{
    const QByteArray block = encode(grid);
    EXPECT_EQ(block.count(CellEnd), 15);
    EXPECT_EQ(block.count(RowEnd), 3);
    EXPECT_TRUE(block.startsWith("Channel\x03Value\x03Units\x03Time\x03" "Date\x03\x04"));
    // An empty cell is a bare ETX; the degree sign is one byte.
    EXPECT_TRUE(block.endsWith("2 Block  Setpoint COM1\x03\x03" "C\x03" "10:00:01\x03" "14/12/2026\x03\x04"));
    EXPECT_TRUE(block.contains("25.003\x03\xB0" "C\x03"));

    // Zero padding brings the text to the full block size, so decode has to stop at the first NUL
    // to return just these rows.
    const Decoded decoded = decode(block + QByteArray(blockSize - block.size(), '\0'));
    EXPECT_EQ(decoded.rows, grid);
    EXPECT_EQ(decoded.endedRows, 3);
}

TEST(LinkBlock, TheTextIsCutToFitTheBlockWithItsNul)
{
    QList<QStringList> large;
    for (int row = 0; row < 500; ++row)
        large << QStringList{QString(40, 'x'), "1.000", "C", "10:00:00", "14/12/2026"};
    const QByteArray block = encode(large);
    EXPECT_EQ(block.size(), maxTextLength);
    // Each row takes 70 bytes: 64 of text, five ETX and one EOT. The first 400 rows therefore have
    // to fill the text by themselves, and the cut may fall inside a row.
    EXPECT_EQ(block, encode(large.mid(0, 400)).left(maxTextLength));
    // A client reads the cut text as far as it goes.
    const Decoded decoded = decode(block);
    EXPECT_EQ(decoded.rows.first(), large.first());
    EXPECT_LT(decoded.endedRows, 500);
}

TEST(LinkBlock, CellTextsCannotBreakTheStructure)
{
    // The literals are split because a hex escape would take the following b or d as another
    // digit. The explicit length keeps the NUL inside the third cell.
    const QByteArray block = encode({{"a\x03" "b", "c\x04" "d", QString::fromLatin1("e\0f", 3)}});
    EXPECT_EQ(block, "ab\x03" "cd\x03" "ef\x03\x04");
}

TEST(LinkBlock, HostileBlocksAreReadWithinBounds)
{
    const struct {
        const char* name;
        QByteArray block;
        QList<QStringList> rows;
        // Counts only rows closed by an EOT, so it can be lower than the number of rows: in the
        // second case b is returned but not counted, and c, lacking its ETX, is dropped.
        int endedRows;
    } cases[] = {
        {"cells past the fifth are ignored", "1\x03" "2\x03" "3\x03" "4\x03" "5\x03TRUE\x03" "7\x03\x04",
         {{"1", "2", "3", "4", "5"}},
         1},
        {"a last row without its EOT", "a\x03\x04" "b\x03" "c",
         {{"a"}, {"b"}},
         1},
        {"text after the NUL", QByteArray("a\x03\x04\0" "b\x03\x04", 7), {{"a"}}, 1},
        {"text before an EOT without its ETX is dropped", "a\x03" "stray\x04" "b\x03\x04", {{"a"}, {"b"}}, 2},
        {"an empty block", QByteArray(blockSize, '\0'), {}, 0},
    };
    for (const auto& c : cases) {
        const Decoded decoded = decode(c.block);
        EXPECT_EQ(decoded.rows, c.rows) << c.name;
        EXPECT_EQ(decoded.endedRows, c.endedRows) << c.name;
    }
}

TEST(LinkBlock, ThousandsOfEotsAndABlockWithoutItsNulStayBounded)
{
    const Decoded eots = decode(QByteArray(blockSize, RowEnd));
    EXPECT_EQ(eots.endedRows, maxRows);
    EXPECT_EQ(eots.rows.size(), maxRows);

    // Only the block's own size is read, never what lies beyond it.
    const QByteArray oversized = QByteArray(blockSize - 2, 'x') + "\x03\x04" + "y\x03\x04";
    const Decoded decoded = decode(oversized);
    EXPECT_EQ(decoded.endedRows, 1);
    ASSERT_EQ(decoded.rows.size(), 1);
    // The ETX and EOT occupy the last two bytes of the block, leaving blockSize - 2 for the cell;
    // the y row starts just past the end.
    EXPECT_EQ(decoded.rows.first().first().size(), blockSize - 2);
}
