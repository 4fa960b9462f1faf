/*
 * Pins down the text protocol without a port or window: which bytes go out between STX and ETX,
 * how received bytes are cut into a reply, and which grid row that reply fills.
 */
#include "devices/blocks/wika_ctd9300_protocol.h"
#include "locale_guard.h"

#include <gtest/gtest.h>

using namespace WikaCtd9300Protocol;

TEST(WikaCtd9300Protocol, FramesAndSetpointsWithADecimalPointInEveryLocale)
{
    EXPECT_EQ(remoteFrame(), "\x02O1\x03");
    EXPECT_EQ(pollFrame(), "\x02s\x03");
    EXPECT_EQ(setpointFrame("25"), "\x02S25.00\x03");
    EXPECT_EQ(setpointFrame("-12.5"), "\x02S-12.50\x03");
    EXPECT_EQ(setpointFrame("abc"), std::nullopt);
    // Well-formed as a number, yet refused like plain text: no frame is built.
    EXPECT_EQ(setpointFrame("1E45"), std::nullopt);
    // From here input may use a decimal comma, but the frame still carries a point.
    LocaleGuard comma(',');
    EXPECT_EQ(setpointFrame("25"), "\x02S25.00\x03");
    EXPECT_EQ(setpointFrame("25,5"), "\x02S25.50\x03");
}

TEST(WikaCtd9300Protocol, AReplyIsTheTextAfterItsLastStxUpToEtx)
{
    // Zero means no ETX has arrived yet; a complete reply counts both its STX and ETX.
    EXPECT_EQ(replyLength("\x02s37.50"), 0);
    EXPECT_EQ(replyLength("\x02s37.50\x03"), 8);
    EXPECT_EQ(replyText("\x02s37.50\x03"), "s37.50");
    EXPECT_EQ(replyText("noise\x02mB 3\x02mB 36.95\x03"), "mB 36.95");
    // The explicit 9 keeps the bytes after the NUL, which the reply text then drops.
    EXPECT_EQ(replyText(QByteArray("\x02s3\0" "7.50\x03", 9)), "s37.50");
    EXPECT_EQ(replyText("\x03"), "");
}

TEST(WikaCtd9300Protocol, RepliesGoToTheRowTheirMarkerNames)
{
    const struct {
        QString text;
        // Row 1 is the setpoint, 2 the block reading, 0 neither.
        int row;
        QString value;
    } cases[] = {
        {"s37.50", 1, "37.50"},
        {"mB 36.95", 2, "36.95"},
        {"mB 36.95s", 1, "6.95s"},   // an "s" after the "mB" part makes it a setpoint
        {"mB abc", 2, "abc"},        // the value text is kept as received
        {"O1", 0, ""},
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        const Reply reply = parseReply(c.text);
        EXPECT_EQ(reply.row, c.row) << c.text.toStdString();
        EXPECT_EQ(reply.value, c.value) << c.text.toStdString();
    }
}
