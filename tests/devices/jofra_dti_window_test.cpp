/*
 * Checks the Jofra DTI-1000 readout from its reply decoding up to the window's labels, grid and
 * datalogger channels. The window asks for the identification with "h", then alternates "a" for
 * resistances and "b" for temperatures, with one timer sending a request and another reading its
 * reply. Most window tests go through exchange(), which calls both handlers in that order and
 * waits in between for the reply's exact length. Each test has to keep count of the requests so
 * far, because the turn decides which labels and cells may change. An unanswered or short reply
 * leads to a restart after fifteen seconds.
 */
#include "devices/readouts/jofra_dti_protocol.h"
#include "devices/readouts/jofra_dti_window.h"
#include "devices/common/frames/instrument_window_host.h"
#include "forms/forms.h"
#include "locale_guard.h"
#include "logger/datalogger_window.h"
#include "platform/clock.h"
#include "platform/port_names.h"
#include "platform/serial_port.h"
#include "sim/jofra_dti_simulator.h"
#include "support/placed_instrument.h"
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

using namespace JofraDtiProtocol;

// Builds a nine-byte reply: the request letter, then channel A and channel B as big-endian
// singles. For 'b', 25 and 100 that is 62, 41 C8 00 00, 42 C8 00 00.
QByteArray valuesReply(char request, float a, float b)
{
    return request + JofraDtiSimulator::bigEndian(a) + JofraDtiSimulator::bigEndian(b);
}

TEST(JofraDtiProtocolTest, RequestsAndReplies)
{
    EXPECT_EQ(request(Identification), QByteArray("h"));
    EXPECT_EQ(request(ChannelsA), QByteArray("a"));
    EXPECT_EQ(request(ChannelsB), QByteArray("b"));
    // The text expected below has 32 characters; the reply carries one byte more ahead of it.
    EXPECT_EQ(replyLength(Identification), 33);
    // One letter and two four-byte singles make nine.
    EXPECT_EQ(replyLength(ChannelsA), 9);
    EXPECT_EQ(replyLength(ChannelsB), 9);
    EXPECT_EQ(identification(JofraDtiSimulator::defaultIdentification),
              QStringLiteral("JOFRA DTI-1000 V2.04 SN 04711930"));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        QByteArray reply;
        const char* a;
        const char* b;
    };
    // Two decimals are shown, so 0.004 becomes 0.00 and -38.834 becomes -38.83. The last reply has
    // only three bytes, too few for even one value, and leaves both channels at -1000.
    const Case cases[] = {
        {QByteArray::fromHex("6141c800004348c000"), "25.00", "200.75"},
        {valuesReply('b', -38.834f, 0.004f), "-38.83", "0.00"},
        // An unreadable value marks its own channel only.
        {valuesReply('b', 25.0f, nan), "25.00", "-1000"},
        {valuesReply('a', inf, 109.5f), "-1000", "109.50"},
        {QByteArray("a\x41\xC8"), "-1000", "-1000"},
    };
    for (const Case& c : cases) {
        const auto [a, b] = channelTexts(c.reply);
        EXPECT_EQ(a, QString::fromLatin1(c.a)) << c.reply.toHex().data();
        EXPECT_EQ(b, QString::fromLatin1(c.b)) << c.reply.toHex().data();
    }
    LocaleGuard comma(QLatin1Char(','));
    EXPECT_EQ(channelTexts(valuesReply('b', 25.0f, 1.5f)).first, QStringLiteral("25,00"));
}

class JofraDtiTest : public PlacedInstrumentTest<TJofraDTIWindow, JofraDtiSimulator> {
protected:
    void SetUp() override
    {
        PlacedInstrumentTest::SetUp();
        placeInstrument(QStringLiteral("Jofra DTI-1000"), std::make_unique<JofraDtiSimulator>());
    }
    // The pending request goes out as its timer fires, and its answer of `length`
    // bytes is read.
    void exchange(int length)
    {
        // A failed ASSERT in this helper ends only the helper; the calling test runs on.
        ASSERT_TRUE(window->Timer1->enabled());
        // The handler is called directly, so a test does not have to sit out the 750 ms interval.
        window->Timer1Timer();
        settle();
        // The count must match exactly: a reply with extra bytes ahead of it needs its own wait,
        // as the noise test has.
        ASSERT_TRUE(waitUntil([&] { return window->port().bytesWaiting() == length; }));
        window->Timer3Timer();
    }
    QString cell(int col, int row) const { return window->StringGrid1->cells(col, row); }
};

TEST_F(JofraDtiTest, IdentifiesItselfThenAlternatesTheTwoRequests)
{
    EXPECT_EQ(window->Panel2->caption(), QStringLiteral("Jofra DTI-1000 "));
    EXPECT_EQ(cell(0, 1), QStringLiteral("Ch A"));
    EXPECT_EQ(cell(0, 2), QStringLiteral("Ch B"));
    window->Button1Click();
    EXPECT_EQ(*window->port().lineSettings(), (LineSettings{2400, 8, 'E', 1}));
    EXPECT_TRUE(window->port().rtsRaised());
    EXPECT_EQ(window->Label11->caption(), QStringLiteral("COM5 Port OPEN"));
    // The first request waits for its timer.
    EXPECT_EQ(window->Timer1->interval(), 750);
    // Nothing may go out on the click itself; 50 ms is well short of the 750 ms interval.
    EXPECT_FALSE(sim->waitForBytes(1, 50));

    exchange(33);
    ASSERT_TRUE(sim->waitForRequests(1));
    EXPECT_EQ(sim->requests(), QList<QByteArray>{"h"});
    EXPECT_EQ(window->Label16->caption(), QStringLiteral("JOFRA DTI-1000 V2.04 SN 04711930"));
    EXPECT_TRUE(logLines().contains(QStringLiteral("Reading")));
    // The next request waits 750 ms after the reply.
    EXPECT_TRUE(window->Timer1->enabled());
    EXPECT_FALSE(sim->waitForRequests(2, 50));

    // "a": the resistances. Channel A shows degrees, channel B ohms, as chosen at first.
    exchange(9);
    EXPECT_EQ(window->Label24->caption(), QStringLiteral("109.73"));
    EXPECT_EQ(window->Label25->caption(), QStringLiteral("138.51"));
    // Channel A is set to degrees, which only a reply to "b" brings, so it has no value yet.
    // Channel B is set to ohms and can show 138.51 at once.
    EXPECT_EQ(cell(1, 1), QStringLiteral("-1000"));
    EXPECT_EQ(cell(2, 1), QStringLiteral("Cel"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("138.51"));
    EXPECT_EQ(cell(2, 2), QStringLiteral("Ohm"));
    // "b": the temperatures.
    exchange(9);
    EXPECT_EQ(window->Label6->caption(), QStringLiteral("25.00"));
    EXPECT_EQ(window->Label7->caption(), QStringLiteral("100.00"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("25.00"));
    // The "b" reply carries 100.00 for channel B, but the cell keeps its ohms from the "a" before
    // it.
    EXPECT_EQ(cell(1, 2), QStringLiteral("138.51"));
    EXPECT_EQ(cell(5, 1), QStringLiteral("TRUE"));
    // The label holds the raw reply, one Latin-1 character for each byte, so converting it back
    // must give the same nine bytes.
    EXPECT_EQ(window->Label5->caption().toLatin1(), valuesReply('b', 25.0f, 100.0f));
    ASSERT_TRUE(sim->waitForRequests(3));
    EXPECT_EQ(sim->requests(), (QList<QByteArray>{"h", "a", "b"}));

    TDataloggerWindow* logger = datalogger();
    ASSERT_EQ(logger->liveChannelCount(), 2);
    EXPECT_EQ(logger->DataGrid->cells(0, 1), QStringLiteral("1 DTI-1000  Ch A COM5"));
    EXPECT_DOUBLE_EQ(logger->DataGrid->cells(1, 1).toDouble(), 25.0);
    EXPECT_EQ(logger->DataGrid->cells(5, 1), QString());
    EXPECT_EQ(logger->DataGrid->cells(5, 2), QString());
}

// Line noise or the request's own echo ahead of a reply is no part of it: the reply is cut
// from its own first byte, so both channels show their values and never bytes read at the
// wrong offset.
TEST_F(JofraDtiTest, NoiseAndTheRequestsEchoAheadOfAReplyAreNoPartOfIt)
{
    window->Button1Click();
    exchange(33);
    exchange(9);
    exchange(9);
    ASSERT_EQ(cell(1, 1), QStringLiteral("25.00"));
    // None of these bytes is an "a" or a "b", so none can pass for the first byte of a reply.
    const QByteArray noise("#?~noise");
    const struct {
        const char* what;
        QByteArray before;
        bool echo;   // the request itself follows `before`
    } cases[] = {
        {"line noise", noise, false},
        {"a stray byte", QByteArray(1, char(0xFF)), false},
        {"the request's echo", {}, true},
        {"noise, then the request's echo", noise, true},
        {"the request's echo, twice", {}, true},
    };
    // Replies are held back so that the test can put its stray bytes on the line first.
    sim->holdReplies(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(window->Timer1->enabled());
        // The count is taken before the timer call, so the wait that follows can only be met by
        // this round's request.
        const int asked = sim->requestsInAll();
        window->Timer1Timer();
        ASSERT_TRUE(sim->waitForRequests(asked + 1));
        // The requests keep alternating from case to case, so the one actually heard decides both
        // the echo to send and the labels to check.
        const QByteArray request = sim->requests().last();
        QByteArray ahead = c.before + (c.echo ? request : QByteArray());
        if (QByteArray(c.what).endsWith("twice"))
            ahead += request;
        // The order matters: the stray bytes have to arrive ahead of the held reply.
        sim->send(ahead);
        sim->releaseHeldBytes(-1);
        // The whole line is awaited before the read. For noise with an echo that is 8 + 1 + 9 = 18
        // bytes.
        ASSERT_TRUE(waitUntil([&] { return window->port().bytesWaiting() == ahead.size() + 9; }));
        window->Timer3Timer();
        if (request == "a") {
            EXPECT_EQ(window->Label24->caption(), QStringLiteral("109.73"));
            EXPECT_EQ(window->Label25->caption(), QStringLiteral("138.51"));
        } else {
            EXPECT_EQ(window->Label6->caption(), QStringLiteral("25.00"));
            EXPECT_EQ(window->Label7->caption(), QStringLiteral("100.00"));
        }
        EXPECT_EQ(cell(1, 1), QStringLiteral("25.00"));
        EXPECT_EQ(cell(1, 2), QStringLiteral("138.51"));
    }
}

TEST_F(JofraDtiTest, WithBothChannelsInDegreesOnlyTheRepliesToBChangeTheValues)
{
    // Channel B moves from ohms to degrees; the two buttons exclude each other, so choosing one
    // clears the other.
    window->RadioButton2->setChecked(true);
    EXPECT_FALSE(window->RadioButton18->checked());
    window->Button1Click();
    exchange(33);
    exchange(9);
    exchange(9);
    ASSERT_EQ(cell(1, 2), QStringLiteral("100.00"));
    // Both pairs change before the next "a", so a temperature taken over too early would show in
    // the cells.
    sim->setResistances(111.0f, 140.0f);
    sim->setTemperatures(30.0f, 110.0f);
    // Time has to pass for column 3 to differ: it must change on the "a" reply even though the
    // values beside it stay.
    Clock::advanceMs(2000);
    const QString before = cell(3, 1);
    exchange(9);   // "a"
    EXPECT_EQ(window->Label24->caption(), QStringLiteral("111.00"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("25.00"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("100.00"));
    EXPECT_NE(cell(3, 1), before);
    exchange(9);   // "b"
    EXPECT_EQ(cell(1, 1), QStringLiteral("30.00"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("110.00"));
}

TEST_F(JofraDtiTest, AShortIdentificationIsAskedForAgainAfterFifteenSeconds)
{
    sim->setIdentification("HJOFRA DTI");
    window->Button1Click();
    // The ten bytes fall short of the 33 of a full identification, so no next request is
    // scheduled.
    exchange(10);
    EXPECT_EQ(window->Label16->caption(), QStringLiteral("Data"));
    EXPECT_FALSE(window->Timer1->enabled());
    // 14000 ms stays inside the limit; the 1001 ms added later make 15001, just past it.
    Clock::advanceMs(14000);
    window->Timer3Timer();
    EXPECT_FALSE(window->Timer1->enabled());

    sim->setIdentification(JofraDtiSimulator::defaultIdentification);
    Clock::advanceMs(1001);
    window->Timer3Timer();
    const QStringList log = logLines();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const QString& l) { return l.startsWith("Restarted: "); }));
    EXPECT_FALSE(window->Timer3->enabled());
    EXPECT_EQ(cell(1, 1), QStringLiteral("-1000"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("-1000"));
    EXPECT_DOUBLE_EQ(datalogger()->DataGrid->cells(1, 2).toDouble(), -1000);
    // The identification is asked again once the answer given up on can no longer come.
    passLateAnswerWait();
    exchange(33);
    // Asked again, the identification is owed for the copy asked before it too: the next
    // request waits while that answer could still come.
    passLateAnswerWait();
    exchange(9);
    ASSERT_TRUE(sim->waitForRequests(3));
    // The second "h" shows that the restart begins with the identification again and does not go
    // on to the channels without it.
    EXPECT_EQ(sim->requests(), (QList<QByteArray>{"h", "h", "a"}));
    EXPECT_EQ(window->Label16->caption(), QStringLiteral("JOFRA DTI-1000 V2.04 SN 04711930"));
}

TEST_F(JofraDtiTest, SilenceAfterReadingsLeavesNoEarlierValueToComeBack)
{
    // With both channels in degrees, an "a" reply has nothing to put in the cells, so an old
    // temperature that survived the restart would be seen.
    window->RadioButton2->setChecked(true);
    window->Button1Click();
    exchange(33);
    exchange(9);
    exchange(9);
    ASSERT_EQ(cell(1, 1), QStringLiteral("25.00"));
    sim->setSilent(true);
    // This is the fourth request, an "a" after "h", "a" and "b", and it stays unanswered.
    window->Timer1Timer();
    settle();
    Clock::advanceMs(15001);
    window->Timer3Timer();
    EXPECT_EQ(cell(1, 1), QStringLiteral("-1000"));
    // The same request goes out again once the answer given up on can no longer come; its
    // answer to "a" shows no stale temperature.
    sim->setSilent(false);
    passLateAnswerWait();
    exchange(9);
    ASSERT_TRUE(sim->waitForRequests(5));
    // Skipping the first three requests leaves the unanswered "a" and its repeat: the restart does
    // not move on to "b".
    EXPECT_EQ(sim->requests().mid(3), (QList<QByteArray>{"a", "a"}));
    EXPECT_EQ(cell(1, 1), QStringLiteral("-1000"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("-1000"));
}

TEST_F(JofraDtiTest, BytesBeforeARequestAreDroppedAndASplitReplyIsOneReading)
{
    window->Button1Click();
    exchange(33);
    // Noise on the line before "a" goes out belongs to no request.
    sim->send(QByteArray("\x41\xC8\x00", 3));
    // The noise must have arrived before the request goes out, or it would not be there to be
    // dropped.
    ASSERT_TRUE(waitUntil([&] { return window->port().bytesWaiting() == 3; }));
    // The reply in two parts, the second only when the test lets it go.
    sim->holdReplies(true);
    window->Timer1Timer();
    ASSERT_TRUE(sim->waitUntilLineHeard());
    // Five bytes are the letter and channel A's value; channel B's four are still to come.
    ASSERT_EQ(sim->releaseHeldBytes(5), 5);
    // Exactly five, not eight, bytes waiting shows that sending the request cleared the three
    // noise bytes.
    ASSERT_TRUE(waitUntil([&] { return window->port().bytesWaiting() == 5; }));
    window->Timer3Timer();
    // Even channel A, whose bytes are complete, is not shown until the whole reply is there.
    EXPECT_EQ(window->Label24->caption(), QStringLiteral("-1000"));
    ASSERT_EQ(sim->releaseHeldBytes(), 4);
    sim->holdReplies(false);
    // Only the new four bytes wait in the port, so the window must have kept the first five itself
    // to complete the reading.
    ASSERT_TRUE(waitUntil([&] { return window->port().bytesWaiting() == 4; }));
    window->Timer3Timer();
    EXPECT_EQ(window->Label24->caption(), QStringLiteral("109.73"));
    EXPECT_EQ(window->Label25->caption(), QStringLiteral("138.51"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("138.51"));
    EXPECT_TRUE(window->Timer1->enabled());
}

TEST_F(JofraDtiTest, APortInUseIsWarned)
{
    // The second port object stays open until the test ends, so the window's own attempt meets a
    // name already taken within the program.
    SerialPort other;
    ASSERT_TRUE(other.open(QStringLiteral("COM5")));
    window->Button1Click();
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("warning")),
              QStringList{"Cannot open serial port\n\nCOM5 (" + deviceForComName(QStringLiteral("COM5"))
                          + "): in use elsewhere in this program"});
    EXPECT_EQ(window->Label11->caption(), QStringLiteral("COM5 Port Open FAILED"));
    EXPECT_FALSE(window->Timer1->enabled());
    EXPECT_FALSE(sim->waitForBytes(1, 50));
}

TEST_F(JofraDtiTest, TheUnitsCellShowsTheLabcalPage)
{
    int dialogs = 0;
    // The host's dialog hook is replaced by a counter, so opening the units dialog would be
    // noticed without showing it.
    instrumentWindowHost().openUnitsDialog = [&](InstrumentWindow&, const QString&, const QString&) { ++dialogs; };
    // Column 2 holds the units, and row 2 belongs to channel B. The centre of the cell keeps the
    // click clear of its borders.
    const QPoint at = window->StringGrid1->cellRect(2, 2).center();
    window->gridMouseUp(Qt::LeftButton, Qt::NoModifier, at.x(), at.y());
    EXPECT_EQ(window->Notebook1->activePage(), QStringLiteral("Labcal"));
    EXPECT_EQ(dialogs, 0);
    window->Button2Click();
    EXPECT_EQ(window->Notebook1->activePage(), QStringLiteral("User"));
    window->Button6Click();
    EXPECT_EQ(window->Notebook1->activePage(), QStringLiteral("Labcal"));
}

}
