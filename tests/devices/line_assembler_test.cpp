#include "devices/common/engine/line_assembler.h"

#include <QList>
#include <gtest/gtest.h>

namespace {

// Feeds a byte stream and collects the replies it completes.
QList<QByteArray> feedAll(LineAssembler& assembler, const QByteArray& bytes)
{
    QList<QByteArray> replies;
    for (char b : bytes)
        if (auto reply = assembler.feed(b))
            replies << *reply;
    return replies;
}

}

TEST(LineAssembler, CutsRepliesAtTheTerminatorDroppingTheByteBeforeIt)
{
    LineAssembler a;
    EXPECT_EQ(feedAll(a, "25.3"), QList<QByteArray>{});
    EXPECT_EQ(a.count(), 4);
    // The rest of a split reply, then a whole reply and the start of the next.
    EXPECT_EQ(feedAll(a, "1\r\n"), QList<QByteArray>{"25.31"});
    EXPECT_EQ(feedAll(a, "20.00\r\n19."), QList<QByteArray>{"20.00"});
    EXPECT_EQ(a.contents(), QByteArray("19."));
    // A reply holding a NUL ends at it.
    a.clear();
    EXPECT_EQ(feedAll(a, QByteArray("12\0" "34\r\n", 7)), QList<QByteArray>{"12"});
}

TEST(LineAssembler, ALoneTerminatorGivesAnEmptyReplyWithoutReachingBeforeTheBuffer)
{
    LineAssembler a;
    EXPECT_EQ(feedAll(a, "\n"), QList<QByteArray>{""});
    EXPECT_EQ(a.count(), 0);
}

TEST(LineAssembler, ARunawayReplyIsDroppedAtThe191stByteAndTheRestCollectedAnew)
{
    LineAssembler a;
    EXPECT_TRUE(feedAll(a, QByteArray(190, 'x')).isEmpty());
    EXPECT_EQ(a.count(), 190);
    // The 191st byte empties the buffer, even when it is the terminator.
    EXPECT_TRUE(feedAll(a, "\n").isEmpty());
    EXPECT_EQ(a.count(), 0);
    EXPECT_EQ(feedAll(a, "abc\r\n"), QList<QByteArray>{"abc"});

    // A reply far longer than the buffer never gets past it.
    for (int i = 0; i < 5000; ++i) {
        a.feed('y');
        ASSERT_LE(a.count(), 190);
    }
    EXPECT_EQ(feedAll(a, "\r\n").size(), 1);
}

TEST(LineAssembler, ALimitBeyondTheBufferIsHeldInsideIt)
{
    LineFraming f;
    f.clearAbove = 100000;
    LineAssembler a(f);
    for (int i = 0; i < 1000; ++i) {
        a.feed('z');
        ASSERT_LT(a.count(), LineAssembler::bufferSize);
    }
}

TEST(LineAssembler, FramingVariantsOfOtherInstruments)
{
    struct Case {
        const char* name;
        LineFraming framing;
        QByteArray stream;
        QByteArray reply;
    };
    LineFraming keepsLf;   // NUL, CR and space not stored, the LF kept
    keepsLf.notStored = QByteArray("\0\r ", 3);
    keepsLf.trimmedAtEnd = 0;
    LineFraming dropsLf = keepsLf;
    dropsLf.trimmedAtEnd = 1;
    LineFraming lfNotStored;   // LF not stored but ending the reply
    lfNotStored.notStored = " \r\n";
    lfNotStored.completeOnDroppedTerminator = true;
    lfNotStored.clearBeforeStoring = true;
    LineFraming crEnds;
    crEnds.terminator = '\r';

    const Case cases[] = {
        {"stored LF kept", keepsLf, "t: 25.437 C\r\n", "t:25.437C\n"},
        {"stored LF cut", dropsLf, QByteArray("25.00 C\r\0\n", 10), "25.00C"},
        {"dropped LF ends", lfNotStored, " 100.000\r\n", "100.000"},
        {"CR ends, byte before cut", crEnds, "ABCDEFG\r", "ABCDEF"},
    };
    for (const Case& c : cases) {
        LineAssembler a(c.framing);
        EXPECT_EQ(feedAll(a, c.stream), QList<QByteArray>{c.reply}) << c.name;
    }
}

TEST(LineAssembler, LimitTestedBeforeStoringKeepsTheByteThatArrives)
{
    LineFraming f;
    f.notStored = " \r\n";
    f.completeOnDroppedTerminator = true;
    f.clearBeforeStoring = true;
    LineAssembler a(f);
    feedAll(a, QByteArray(191, 'x'));
    EXPECT_EQ(a.count(), 191);
    EXPECT_EQ(feedAll(a, "5\n"), QList<QByteArray>{"5"});
}

TEST(LineAssembler, ALineOverTheLimitCanBeDroppedWholeSoNoTailOfItReadsAsAReply)
{
    struct Case {
        const char* name;
        LineFraming framing;
    };
    LineFraming stored;
    stored.clearAbove = 200;
    stored.dropsWholeLongLine = true;
    LineFraming testedFirst = stored;
    testedFirst.clearBeforeStoring = true;
    LineFraming droppedLf = stored;
    droppedLf.notStored = "\r\n";
    droppedLf.completeOnDroppedTerminator = true;
    droppedLf.trimmedAtEnd = 0;
    for (const Case& c : {Case{"after storing", stored}, Case{"before storing", testedFirst},
                          Case{"dropped terminator", droppedLf}}) {
        LineAssembler a(c.framing);
        EXPECT_TRUE(feedAll(a, QByteArray(250, '9') + "\r\n").isEmpty()) << c.name;
        EXPECT_EQ(feedAll(a, "A0,21.5\r\n"), QList<QByteArray>{"A0,21.5"}) << c.name;
        // Emptying the buffer in the middle of a long line does not end it.
        feedAll(a, QByteArray(230, '9'));
        a.clear();
        EXPECT_TRUE(feedAll(a, "99\r\n").isEmpty()) << c.name;
        EXPECT_EQ(feedAll(a, "B0,1\r\n"), QList<QByteArray>{"B0,1"}) << c.name;
    }
    // A line just at the limit is still a reply.
    LineAssembler a(stored);
    EXPECT_EQ(feedAll(a, QByteArray(198, '7') + "\r\n").size(), 1);
}

TEST(LineAssembler, TerminatorSets)
{
    struct Case {
        const char* name;
        LineFraming framing;
        QByteArray stream;
        QList<QByteArray> replies;
    } cases[] = {
        // CR or LF ends a reply; a CR LF (or LF CR) counts once, a second CR is a new (empty) reply.
        {"CR or LF", {.terminator = '\r', .alsoEnds = "\n", .pairCountedOnce = true, .trimmedAtEnd = 1},
         "1.5\r\n2.5\n\r3.5\r\r4.5\n", {"1.5", "2.5", "3.5", "", "4.5"}},
        // Only LF then CR ends a reply; CR LF does not.
        {"LF CR", {.terminator = '\r', .endSequence = "\n\r", .trimmedAtEnd = 2},
         "1.5\n\r2.5\r\n3.5\n\r", {"1.5", "2.5\r\n3.5"}},
    };
    for (const Case& c : cases) {
        LineAssembler a(c.framing);
        EXPECT_EQ(feedAll(a, c.stream), c.replies) << c.name;
    }
    // The pair counts once even when the buffer is emptied between its two bytes.
    LineAssembler a({.terminator = '\r', .alsoEnds = "\n", .pairCountedOnce = true, .trimmedAtEnd = 1});
    EXPECT_EQ(feedAll(a, "7.0\r"), QList<QByteArray>{"7.0"});
    a.clear();
    EXPECT_EQ(feedAll(a, "\n8.0\r"), QList<QByteArray>{"8.0"});
}
