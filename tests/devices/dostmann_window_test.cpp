#include "devices/common/frames/instrument_window_host.h"
#include "devices/readouts/dostmann4200_window.h"
#include "devices/readouts/dostmann_dmm1000_window.h"
#include "devices/readouts/dostmann_protocol.h"
#include "forms/forms.h"
#include "locale_guard.h"
#include "logger/datalogger_window.h"
#include "platform/clock.h"
#include "platform/manual_wait_hook.h"
#include "platform/port_names.h"
#include "services/text_tables.h"
#include "sim/dostmann_simulator.h"
#include "support/placed_instrument.h"
#include "support/scripted_dialogs.h"

#include <QTimer>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <type_traits>

namespace {

using namespace DostmannProtocol;

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int value : values)
        out.append(char(value));
    return out;
}

QByteArray readingReply(float value)
{
    return ack + DostmannSimulator::littleEndian(value);
}

TEST(DostmannProtocolTest, CommandsAndReplyLengths)
{
    EXPECT_EQ(serialNumberRequest(), bytes({0x62}));
    EXPECT_EQ(channelCountRequest(), bytes({0x64}));
    EXPECT_EQ(channelOn(9), bytes({0x77, 0x09, 0x01}));
    EXPECT_EQ(channelOff(3), bytes({0x77, 0x03, 0x00}));
    EXPECT_EQ(setUnit(3), bytes({0x75, 0x03}));
    EXPECT_EQ(readChannel(2), bytes({0x68, 0x02}));

    EXPECT_EQ(replyLength(SerialNumber, "S"), 16);
    EXPECT_EQ(replyLength(ChannelCount, "\x09"), 1);
    EXPECT_EQ(replyLength(SetUnit, bytes({ack})), 1);
    // A read is refused only by a lone NAK; after an ACK the value is awaited.
    EXPECT_EQ(replyLength(ReadChannel, bytes({nak})), 1);
    EXPECT_EQ(replyLength(ReadChannel, bytes({ack})), 5);
    EXPECT_EQ(replyLength(ReadChannel, bytes({0x00})), 5);
    EXPECT_TRUE(refusedRead(bytes({nak})));
    EXPECT_FALSE(refusedRead(bytes({ack})));
    // A read is answered by its refusal or by ACK and the value, by no other status byte.
    EXPECT_TRUE(answersRead(bytes({nak})));
    EXPECT_TRUE(answersRead(readingReply(25.0f)));
    EXPECT_FALSE(answersRead(bytes({0x00, 0x00, 0x00, 0xC8, 0x41})));
    EXPECT_FALSE(answersRead(bytes({nak, 0x00, 0x00, 0xC8, 0x41})));
}

TEST(DostmannProtocolTest, ReadingTexts)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        QByteArray reply;
        const char* atp4200;   // below range "-2000"
        const char* ddm1000;   // below range "-1000"
    };
    const Case cases[] = {
        {bytes({0x06, 0x00, 0x00, 0xC8, 0x41}), "25.0000", "25.0000"},
        {bytes({0x06, 0x00, 0x00, 0x96, 0xC3}), "-2000", "-1000"},   // -300
        {readingReply(-274.0f), "-274.0000", "-274.0000"},
        {readingReply(-274.5f), "-2000", "-1000"},
        {readingReply(nan), "-2000", "-1000"},
        {readingReply(-inf), "-2000", "-1000"},
        {readingReply(inf), "-1000", "-1000"},
        {bytes({0x06, 0x00}), "-1000", "-1000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readingText(c.reply, QStringLiteral("-2000")), QString::fromLatin1(c.atp4200)) << c.reply.toHex().data();
        EXPECT_EQ(readingText(c.reply, QStringLiteral("-1000")), QString::fromLatin1(c.ddm1000)) << c.reply.toHex().data();
    }
    LocaleGuard comma(QLatin1Char(','));
    EXPECT_EQ(readingText(readingReply(25.0f), QStringLiteral("-2000")), QStringLiteral("25,0000"));
}

TEST(DostmannProtocolTest, ChannelRowsAndUnits)
{
    struct Case {
        int count;
        QStringList names;
        std::vector<int> channels;
        bool multiplexer;
    };
    const Case cases[] = {
        {0, {"Ch A", "Ch B"}, {0, 1}, false},
        {1, {"Ch A", "Ch B"}, {0, 1}, false},
        {2, {"Ch A", "Ch B"}, {0, 1}, false},
        {3, {"Ch A", "MUX 1", "MUX 2"}, {0, 2, 3}, true},
        {9, {"Ch A", "MUX 1", "MUX 2", "MUX 3", "MUX 4", "MUX 5", "MUX 6", "MUX 7", "MUX 8"}, {0, 2, 3, 4, 5, 6, 7, 8, 9}, true},
    };
    for (const Case& c : cases) {
        const ChannelRows rows = channelRows(c.count);
        EXPECT_EQ(rows.names, c.names) << c.count;
        EXPECT_EQ(rows.channels, c.channels) << c.count;
        EXPECT_EQ(rows.multiplexer, c.multiplexer) << c.count;
    }
    // Units dialog Celsius, Fahrenheit, Kelvin, probe output in the instrument's codes.
    EXPECT_EQ((std::vector<int>{unitCodeOfChoice(0), unitCodeOfChoice(1), unitCodeOfChoice(2), unitCodeOfChoice(3)}),
              (std::vector<int>{1, 3, 2, 0}));
    EXPECT_EQ(unitCodeOfChoice(-1), -1);
    EXPECT_EQ((QStringList{unitText(0), unitText(1), unitText(2), unitText(3)}), (QStringList{"Probe", "Cel", "K", "Fah"}));
}

template <class Window>
class DostmannTest : public PlacedInstrumentTest<Window, DostmannSimulator> {
protected:
    using Base = PlacedInstrumentTest<Window, DostmannSimulator>;

    void placeDostmann(const char* deviceName, int channelCount = 2)
    {
        this->placeInstrument(QString::fromLatin1(deviceName), std::make_unique<DostmannSimulator>(channelCount));
    }
    // Ticks until the window has sent `command`, and its answer waits.
    void runUntilSent(const QByteArray& command)
    {
        for (int i = 0; i < 40 && this->window->lastRequest() != command; ++i)
            this->runWindow(this->window, 1000);
        ASSERT_EQ(this->window->lastRequest(), command);
        this->settle();
    }
    // The requests heard after `start` requests, as many as `count`.
    QList<QByteArray> requestsAfter(int start, int count)
    {
        this->pollUntilRequests(start + count);
        return this->sim->requests().mid(start, count);
    }
};

class Atp4200Test : public DostmannTest<TDostmann4200Window> {
protected:
    void SetUp() override
    {
        DostmannTest::SetUp();
        placeDostmann("Dostmann ATP4200");
    }
    // No multiplexer was taken: the cycle reads the two inputs, Ch B in row 2.
    void expectTheTwoInputsRead()
    {
        runUntilSent(readChannel(1));
        EXPECT_EQ(window->StringGrid1->rowCount(), 3);
        EXPECT_EQ(window->StringGrid1->cells(0, 2), QStringLiteral("Ch B"));
        EXPECT_EQ(window->channelMap(), (std::vector<int>{0, 1}));
        tick();
        EXPECT_EQ(window->StringGrid1->cells(1, 2), QStringLiteral("21.0000"));
    }
};

class Ddm1000Test : public DostmannTest<TDostmannDMM1000Window> {
protected:
    void SetUp() override
    {
        DostmannTest::SetUp();
        placeDostmann("Dostmann DDM1000");
    }
};

TEST_F(Atp4200Test, ReadsEachChannelInTurnAndHandsItToTheDatalogger)
{
    sim->setReading(0, 25.0f);
    EXPECT_EQ(window->Panel2->caption(), QStringLiteral("DOSTMANN ATP4200"));
    EXPECT_EQ(window->StringGrid1->cells(0, 1), QStringLiteral("Chan A"));
    EXPECT_EQ(window->Label3->caption(), QStringLiteral("9600, n, 8, 1"));
    window->Button30Click();
    EXPECT_EQ(*window->port().lineSettings(), (LineSettings{9600, 8, 'N', 1}));
    EXPECT_TRUE(window->port().rtsRaised());
    EXPECT_EQ(window->Panel2->caption(), QStringLiteral("DOSTMANN ATP4200"));

    // Row 1 starts in Celsius, row 2 in ohms.
    EXPECT_EQ(requestsAfter(0, 9), (QList<QByteArray>{bytes({0x62}), bytes({0x64}), bytes({0x77, 0, 1}), bytes({0x75, 1}),
                                                      bytes({0x68, 0}), bytes({0x77, 1, 1}), bytes({0x75, 0}),
                                                      bytes({0x68, 1}), bytes({0x77, 0, 1})}));
    EXPECT_EQ(window->StringGrid1->cells(0, 1), QStringLiteral("Ch A"));
    EXPECT_EQ(window->StringGrid1->cells(0, 2), QStringLiteral("Ch B"));
    EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("25.0000"));
    EXPECT_EQ(window->StringGrid1->cells(2, 1), QStringLiteral("Cel"));
    EXPECT_EQ(window->StringGrid1->cells(1, 2), QStringLiteral("21.0000"));
    EXPECT_EQ(window->StringGrid1->cells(2, 2), QStringLiteral("Probe"));
    EXPECT_EQ(window->Label196->caption(), QStringLiteral("2"));
    const QStringList log = logLines();
    for (const char* line : {"Read Serial Number", "Read Number of Channels", "Set Channel 0 ON", "Set Units Cel",
                             "Read Channel 1", "Set Units Probe", "<ACK>", "25.0000", "< 6 >", "< 2 >"})
        EXPECT_TRUE(log.contains(QString::fromLatin1(line))) << line;

    TDataloggerWindow* logger = datalogger();
    ASSERT_EQ(logger->liveChannelCount(), 2);
    EXPECT_EQ(logger->DataGrid->cells(0, 1), QStringLiteral("1 Dostm 4200  Ch A COM5"));
    EXPECT_DOUBLE_EQ(logger->DataGrid->cells(1, 1).toDouble(), 25.0);
    EXPECT_EQ(logger->DataGrid->cells(5, 2), QStringLiteral("*"));
    EXPECT_DOUBLE_EQ(window->trendHistory().values(0).back(), 25.0);
}

TEST_F(Atp4200Test, AMultiplexerGivesItsRowsAndUnloggedChannelsAreSwitchedOffFirst)
{
    sim->setChannelCount(9);
    std::vector<qint64> pauses;
    setManualWaitHook([&] { pauses.push_back(Clock::monotonicMs()); });
    window->Button30Click();
    const QList<QByteArray> heard = requestsAfter(0, 12);
    setManualWaitHook({});

    // A count that builds multiplexer rows is asked twice the first time.
    QList<QByteArray> expected{bytes({0x62}), bytes({0x64}), bytes({0x64})};
    for (int channel = 3; channel <= 9; ++channel)
        expected << bytes({0x77, channel, 0x00});
    expected << bytes({0x77, 0x00, 0x01}) << bytes({0x75, 0x01});
    EXPECT_EQ(heard, expected);
    // A pause of 100 ms follows each channel-off command.
    ASSERT_EQ(pauses.size(), 7u);
    for (std::size_t i = 1; i < pauses.size(); ++i)
        EXPECT_EQ(pauses[i] - pauses[i - 1], 100);

    ASSERT_EQ(window->StringGrid1->rowCount(), 10);
    const QStringList names{"Ch A", "MUX 1", "MUX 2", "MUX 3", "MUX 4", "MUX 5", "MUX 6", "MUX 7", "MUX 8"};
    for (int row = 1; row <= 9; ++row) {
        EXPECT_EQ(window->StringGrid1->cells(0, row), names[row - 1]);
        EXPECT_EQ(window->rowLogged(row), row <= 2) << row;
    }
    EXPECT_EQ(window->channelMap(), (std::vector<int>{0, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_TRUE(logLines().contains(QStringLiteral("Turning OFF unwanted channels")));

    // Logging MUX 2 as well: the next channel-on is preceded by a switch-off pass that
    // leaves its channel 3 on, and it is read after MUX 1.
    const QPoint at = window->StringGrid1->cellRect(5, 3).center();
    window->gridMouseDown(Qt::LeftButton, Qt::NoModifier, at.x(), at.y());
    EXPECT_EQ(window->StringGrid1->cells(5, 3), QStringLiteral("TRUE"));
    const int before = sim->requestCount();
    QList<QByteArray> next{bytes({0x68, 0})};
    for (int channel = 4; channel <= 9; ++channel)
        next << bytes({0x77, channel, 0x00});
    next << bytes({0x77, 2, 1}) << bytes({0x75, 0}) << bytes({0x68, 2}) << bytes({0x77, 3, 1}) << bytes({0x75, 0})
         << bytes({0x68, 3});
    EXPECT_EQ(requestsAfter(before, int(next.size())), next);
    runWindow(window, 1000);
    EXPECT_EQ(window->StringGrid1->cells(1, 3), QStringLiteral("23.0000"));
    // Row 1 can't be unlogged.
    const QPoint first = window->StringGrid1->cellRect(5, 1).center();
    window->gridMouseDown(Qt::LeftButton, Qt::NoModifier, first.x(), first.y());
    EXPECT_TRUE(window->rowLogged(1));
}

TEST_F(Atp4200Test, OneUnitForAllIsSetOnlyBeforeTheFirstChannel)
{
    window->Button1Click();
    EXPECT_EQ(window->Notebook1->activePage(), QStringLiteral("Controls"));
    EXPECT_FALSE(window->ComboBox2->isEnabled());
    window->CheckBox1->setChecked(true);
    EXPECT_TRUE(window->ComboBox2->isEnabled());
    window->ComboBox2->setItemIndex(3);   // Fahrenheit
    window->Button30Click();
    EXPECT_EQ(requestsAfter(2, 8), (QList<QByteArray>{bytes({0x77, 0, 1}), bytes({0x75, 3}), bytes({0x68, 0}),
                                                      bytes({0x77, 1, 1}), bytes({0x68, 1}), bytes({0x77, 0, 1}),
                                                      bytes({0x75, 3}), bytes({0x68, 0})}));
    EXPECT_EQ(window->unitCodes(), (std::vector<int>{3, 3}));
    EXPECT_EQ(window->StringGrid1->cells(2, 2), QStringLiteral("Fah"));
    EXPECT_TRUE(logLines().contains(QString::fromUtf8("Set Units \u00B0F")));

    // Only row 1 opens the units dialog meanwhile.
    int opened = 0;
    instrumentWindowHost().openUnitsDialog = [&](InstrumentWindow&, const QString&, const QString&) { ++opened; };
    for (int row : {2, 1}) {
        const QPoint at = window->StringGrid1->cellRect(2, row).center();
        window->gridMouseUp(Qt::RightButton, Qt::NoModifier, at.x(), at.y());
    }
    EXPECT_EQ(opened, 1);
}

TEST_F(Atp4200Test, AChannelCountBelowTwoGivesInputsAAndB)
{
    sim->setChannelCount(1);
    window->Button30Click();
    runUntilSent(bytes({0x68, 0x01}));
    ASSERT_EQ(window->StringGrid1->rowCount(), 3);
    EXPECT_EQ(window->StringGrid1->cells(0, 1), QStringLiteral("Ch A"));
    EXPECT_EQ(window->StringGrid1->cells(0, 2), QStringLiteral("Ch B"));
    EXPECT_TRUE(window->rowLogged(1));
    EXPECT_TRUE(window->rowLogged(2));
    EXPECT_FALSE(logLines().contains(QStringLiteral("Turning OFF unwanted channels")));
}

TEST_F(Atp4200Test, OnlyALoneNakIsARefusedReadAndAReadingMayArriveInPieces)
{
    window->Button30Click();
    // Split: the ACK at one tick, the value at the next; still one reading.
    runUntilSent(bytes({0x75, 0x01}));
    sim->dropNextReplies(1);
    runWindow(window, 1000);
    ASSERT_EQ(window->lastRequest(), bytes({0x68, 0x00}));
    settle();
    const int before = sim->requestCount();
    sim->send(QByteArray(1, ack));
    ASSERT_TRUE(waitUntil([&] { return window->port().bytesWaiting() == 1; }));
    window->BlockTimerTimer();
    EXPECT_EQ(window->lastRequest(), bytes({0x68, 0x00}));
    sim->send(DostmannSimulator::littleEndian(31.5f));
    ASSERT_TRUE(waitUntil([&] { return window->port().bytesWaiting() == 4; }));
    window->BlockTimerTimer();
    settle();
    EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("31.5000"));
    EXPECT_EQ(sim->requests().mid(before), QList<QByteArray>{bytes({0x77, 0x01, 0x01})});

    // Bytes read together with a reply, after it, are no start of the next reply.
    runUntilSent(bytes({0x68, 0x01}));
    sim->send("\x06\x01");
    ASSERT_TRUE(waitUntil([&] { return window->port().bytesWaiting() == 7; }));
    window->BlockTimerTimer();
    runUntilSent(bytes({0x68, 0x00}));
    runWindow(window, 1000);
    EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("20.0000"));

    // A lone NAK: the sequence starts again with the serial number.
    runUntilSent(bytes({0x75, 0x00}));
    sim->refuseNextRead();
    runWindow(window, 1000);
    settle();
    const int refused = sim->requestCount();
    runWindow(window, 1000);
    settle();
    EXPECT_EQ(window->StringGrid1->cells(1, 2), QStringLiteral("21.0000"));
    EXPECT_EQ(sim->requests().mid(refused, 1), QList<QByteArray>{bytes({0x62})});
    EXPECT_TRUE(logLines().contains(QStringLiteral("<NAK>")));
    EXPECT_TRUE(logLines().contains(QStringLiteral("< 21 >")));
    EXPECT_EQ(requestsAfter(refused + 1, 2), (QList<QByteArray>{bytes({0x64}), bytes({0x77, 0, 1})}));
}

// A stray byte where the channel count is awaited is one byte like the count: taken once,
// it would give multiplexer rows reading channels that are not there. The count is asked
// again, and the instrument's own count gives the rows.
TEST_F(Atp4200Test, AStrayByteWhereTheCountIsAwaitedBuildsNoMultiplexerRows)
{
    for (const char stray : {'\r', '#', char(0xFF)}) {
        SCOPED_TRACE(int(quint8(stray)));
        // A Start while an answer is owed sends the serial number request once it has come.
        window->Button30Click();
        runUntilSent(serialNumberRequest());
        // The answer to the count request is lost; a stray byte comes in its place.
        sim->dropNextReplies(1);
        runUntilSent(channelCountRequest());
        sim->send(QByteArray(1, stray));
        ASSERT_TRUE(waitUntil([&] { return window->port().bytesWaiting() == 1; }));
        expectTheTwoInputsRead();
    }
}

// Noise where the channel count is awaited is the same bytes each time it comes: a line of
// noise begins with a byte the count could be ("#" would be 35 channels), and a noisy line's
// lone byte is most often 0xFF (255 channels). Asked twice, the count would agree with itself
// and give rows that read channels that are not there. A count read with more behind it, or
// beyond ASCII, is no count; the count is asked again, and the instrument's own count gives
// the rows.
TEST_F(Atp4200Test, NoiseWhereTheCountIsAwaitedBuildsNoRowsHoweverOftenItComes)
{
    for (const QByteArray& noise : {QByteArray("#?~noise\r\n"), QByteArray(1, char(0xFF))}) {
        SCOPED_TRACE(noise.toHex().toStdString());
        window->Button30Click();
        runUntilSent(serialNumberRequest());
        // The answers to the count request are lost twice; the noise comes in their place.
        sim->dropNextReplies(2);
        runUntilSent(channelCountRequest());
        for (int lost = 0; lost < 2; ++lost) {
            const int asked = sim->requestCount();
            sim->send(noise);
            ASSERT_TRUE(waitUntil([&] { return window->port().bytesWaiting() == int(noise.size()); }));
            tick();
            ASSERT_EQ(sim->requestCount(), asked + 1);
            EXPECT_EQ(sim->requests().last(), channelCountRequest());
        }
        expectTheTwoInputsRead();
    }
}

// Line noise in front of an answer that begins with ACK or NAK is no answer, and must not
// cost the answer read with it: the cycle goes on within the tick, not after the watchdog.
TEST_F(Atp4200Test, NoiseInFrontOfAnAnswerLeavesTheAnswerToItsRequest)
{
    struct Case {
        const char* what;
        QByteArray before;   // the request whose answer is sent by hand
        QByteArray request;
        QByteArray answer;
        QByteArray next;     // what goes out once it is taken
    };
    const float value = 31.5f;
    const Case cases[] = {
        {"unit set", channelOn(0), setUnit(1), QByteArray(1, ack), readChannel(0)},
        {"read", setUnit(1), readChannel(0), ack + DostmannSimulator::littleEndian(value), channelOn(1)},
    };
    const QByteArray noises[] = {"#?~noise\r\n", QByteArray(1, char(0xFF)), "\r\n"};
    window->Button30Click();
    for (const Case& c : cases) {
        for (const QByteArray& noise : noises) {
            SCOPED_TRACE(std::string(c.what) + " behind " + noise.toPercentEncoding().toStdString());
            runUntilSent(c.before);
            sim->dropNextReplies(1);
            tick();
            ASSERT_EQ(window->lastRequest(), c.request);
            sim->send(noise + c.answer);
            ASSERT_TRUE(waitUntil([&] { return window->port().bytesWaiting() == int(noise.size() + c.answer.size()); }));
            window->BlockTimerTimer();
            EXPECT_EQ(window->lastRequest(), c.next);
            if (c.request == readChannel(0)) {
                EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("31.5000"));
            }
            EXPECT_TRUE(logLines().filter(QStringLiteral("Restarted: ")).isEmpty());
            runUntilSent(readChannel(1));
        }
    }
}

TEST_F(Atp4200Test, SilenceRestartsTheStartAndMarksTheRowsMissing)
{
    window->Button30Click();
    runUntilSent(bytes({0x77, 0x00, 0x01}));
    runUntilSent(bytes({0x77, 0x01, 0x01}));
    ASSERT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("20.0000"));
    // Fahrenheit for row 1, as the units dialog leaves it.
    window->ChannelLabel->setCaption(QStringLiteral("0"));
    window->UnitLabel->setCaption(QStringLiteral("1"));
    window->Button8Click();
    silence();
    const int before = sim->requestCount();
    Clock::advanceMs(10001);
    window->BlockTimerTimer();
    const QStringList log = logLines();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const QString& l) { return l.startsWith("Restarted: "); }));
    EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("-1000"));
    EXPECT_EQ(window->StringGrid1->cells(2, 1), QStringLiteral("Cel"));
    EXPECT_EQ(window->StringGrid1->cells(1, 2), QStringLiteral("-1000"));
    EXPECT_DOUBLE_EQ(datalogger()->DataGrid->cells(1, 1).toDouble(), -1000);
    // The start goes out once the answer given up on can no longer come.
    EXPECT_EQ(sim->requestCount(), before);
    passLateAnswerWait();
    ASSERT_TRUE(sim->waitForRequests(before + 1));
    EXPECT_EQ(sim->requests().mid(before, 1), QList<QByteArray>{bytes({0x62})});
    EXPECT_TRUE(window->port().isOpen());

    sim->setSilent(false);
    runUntilSent(bytes({0x77, 0x01, 0x01}));
    EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("20.0000"));
    // The unit of row 1 survived the restart.
    EXPECT_EQ(window->unitCodes()[0], 3);
    EXPECT_EQ(window->StringGrid1->cells(2, 1), QStringLiteral("Fah"));
}

TEST_F(Atp4200Test, FahrenheitChosenInTheUnitsDialogIsSentForItsChannel)
{
    window->Button30Click();
    pollUntilRequests(9);
    EXPECT_EQ(chooseUnitsInDialog(window, 1, 1), 0);   // opened on "Cel"
    EXPECT_EQ(window->ChannelLabel->caption(), QStringLiteral("0"));
    EXPECT_EQ(window->UnitLabel->caption(), QStringLiteral("1"));
    // Row 2 reads "Probe": the dialog opens on probe output; Kelvin is code 2.
    EXPECT_EQ(chooseUnitsInDialog(window, 2, 2), 3);
    EXPECT_EQ(window->unitCodes(), (std::vector<int>{3, 2}));
    EXPECT_EQ(requestsAfter(9, 5), (QList<QByteArray>{bytes({0x75, 0x03}), bytes({0x68, 0}), bytes({0x77, 1, 1}),
                                                      bytes({0x75, 0x02}), bytes({0x68, 1})}));
    runWindow(window, 1000);
    EXPECT_EQ(window->StringGrid1->cells(2, 1), QStringLiteral("Fah"));
    EXPECT_EQ(window->StringGrid1->cells(2, 2), QStringLiteral("K"));
}

TEST_F(Atp4200Test, ClosingWritesFiveNulBytes)
{
    window->Button30Click();
    runUntilSent(bytes({0x68, 0x00}));
    sim->clearRecords();
    scriptedDialogs().answerQuestion(DialogButton::Yes);
    window->Button4Click();
    EXPECT_TRUE(waitUntil([&] { return sim->receivedText().endsWith(QByteArray(5, '\0')); }));
    EXPECT_EQ(sim->receivedText(), QByteArray(5, '\0'));
}

TEST_F(Atp4200Test, APortThatCannotBeOpenedIsReported)
{
    clearTestComMappings();
    mapComNameForTest(QStringLiteral("COM5"), QStringLiteral("/nonexistent/tty"));
    window->Button30Click();
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")), QStringList{MessageTexts[14].current + "\n\nCOM5 (/nonexistent/tty): no such device"});
    EXPECT_FALSE(window->running());
}

TEST_F(Ddm1000Test, ReadsItsTwoChannelsInAFixedCycle)
{
    sim->setReading(0, -300.0f);
    sim->setChannelCount(9);   // not used: the rows are fixed
    EXPECT_EQ(window->Panel2->caption(), QStringLiteral("DOSTMANN DDM1000"));
    EXPECT_EQ(window->StringGrid1->cells(0, 1), QStringLiteral("Chan 1"));
    window->Button30Click();
    EXPECT_EQ(requestsAfter(0, 9), (QList<QByteArray>{bytes({0x62}), bytes({0x64}), bytes({0x77, 0, 1}), bytes({0x75, 1}),
                                                      bytes({0x68, 0}), bytes({0x77, 1, 1}), bytes({0x75, 0}),
                                                      bytes({0x68, 1}), bytes({0x77, 0, 1})}));
    ASSERT_EQ(window->StringGrid1->rowCount(), 3);
    EXPECT_EQ(window->StringGrid1->cells(0, 2), QStringLiteral("Chan 2"));
    EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("-1000"));
    EXPECT_EQ(window->StringGrid1->cells(1, 2), QStringLiteral("21.0000"));
    EXPECT_EQ(window->Label196->caption(), QStringLiteral("2"));
    const QStringList log = logLines();
    for (const char* line : {"Set Channel", "Set Units 1", "Set Units 0", "Read Channel"})
        EXPECT_TRUE(log.contains(QString::fromLatin1(line))) << line;
    EXPECT_FALSE(log.contains(QStringLiteral("<ACK>")));

    // Both rows stay logged whatever is clicked.
    const QPoint at = window->StringGrid1->cellRect(5, 2).center();
    window->gridMouseDown(Qt::LeftButton, Qt::NoModifier, at.x(), at.y());
    EXPECT_TRUE(window->rowLogged(2));
    TDataloggerWindow* logger = datalogger();
    ASSERT_EQ(logger->liveChannelCount(), 2);
    EXPECT_EQ(logger->DataGrid->cells(0, 2), QStringLiteral("2 Dostm 1000  Chan 2 COM5"));

    // Its units come from the units dialog alone.
    EXPECT_EQ(chooseUnitsInDialog(window, 2, 1), 3);
    EXPECT_EQ(requestsAfter(9, 5).mid(3, 1), QList<QByteArray>{bytes({0x75, 0x03})});
}

TEST_F(Ddm1000Test, ALoneNakRestartsAtTheSerialNumber)
{
    window->Button30Click();
    runUntilSent(bytes({0x75, 0x01}));
    sim->refuseNextRead();
    runWindow(window, 1000);
    settle();
    const int refused = sim->requestCount();
    EXPECT_EQ(requestsAfter(refused, 3), (QList<QByteArray>{bytes({0x62}), bytes({0x64}), bytes({0x77, 0, 1})}));
}

// Both models, each placed as the palette places it.
template <class Window>
class DostmannModelsTest : public DostmannTest<Window> {
protected:
    void SetUp() override
    {
        DostmannTest<Window>::SetUp();
        this->placeDostmann(std::is_same_v<Window, TDostmann4200Window> ? "Dostmann ATP4200" : "Dostmann DDM1000");
    }
    // Ticks until the row has a reading again; its units.
    QString nextReadingUnits(int row)
    {
        this->window->StringGrid1->setCell(1, row, QString());
        for (int i = 0; i < 10 && this->window->StringGrid1->cells(1, row).isEmpty(); ++i)
            this->tick();
        EXPECT_FALSE(this->window->StringGrid1->cells(1, row).isEmpty()) << "row " << row;
        return this->window->StringGrid1->cells(2, row);
    }
};
using DostmannWindows = ::testing::Types<TDostmann4200Window, TDostmannDMM1000Window>;
TYPED_TEST_SUITE(DostmannModelsTest, DostmannWindows);

// A read answered with five bytes whose status byte is neither ACK nor NAK has not been
// answered: the bytes are dropped as noise, no row and no datalogger channel takes them, and
// nothing more is asked until the watchdog starts again, after which the rows read as before.
TYPED_TEST(DostmannModelsTest, AReadAnsweredWithoutAckStoresNothingAndStaysUnanswered)
{
    auto& sim = *this->sim;
    auto* window = this->window;
    sim.setReading(0, 25.0f);
    window->Button30Click();
    this->runUntilSent(readChannel(1));
    ASSERT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("25.0000"));
    TDataloggerWindow* logger = this->datalogger();
    ASSERT_EQ(logger->liveChannelCount(), 2);
    // Row 1 and its datalogger channel only ever hold its reading, or -1000 once the
    // watchdog gave the read up.
    QStringList wrong;
    const auto check = [&] {
        for (const QString& cell : {window->StringGrid1->cells(1, 1), logger->DataGrid->cells(1, 1)})
            if (cell.toDouble() != 25.0 && cell.toDouble() != -1000)
                wrong << cell;
    };

    sim.answerNextReadsWith(char(0x00) + DostmannSimulator::littleEndian(1.4716077e25f));
    this->runUntilSent(readChannel(0));
    const int asked = sim.requestCount();
    for (int i = 0; i < 5; ++i) {
        this->tick();
        check();
    }
    EXPECT_EQ(sim.requestCount(), asked);
    EXPECT_EQ(window->lastRequest(), readChannel(0));
    // Bytes that begin no answer are noise: dropped unread, none of them is shown.
    EXPECT_FALSE(this->logLines().contains(QStringLiteral("< 0 >")));
    EXPECT_TRUE(this->logLines().filter(QStringLiteral("Restarted: ")).isEmpty());

    Clock::advanceMs(10001);
    for (int i = 0; i < 20 && sim.requests().mid(asked).count(readChannel(0)) == 0; ++i) {
        this->tick();
        check();
    }
    EXPECT_EQ(this->logLines().filter(QStringLiteral("Restarted: ")).size(), 1);
    this->runUntilSent(readChannel(1));
    check();
    EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("25.0000"));
    EXPECT_DOUBLE_EQ(logger->DataGrid->cells(1, 1).toDouble(), 25.0);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(" | ").toStdString();
}

TYPED_TEST(DostmannModelsTest, AUnitChosenWhileAReadingIsOnItsWayAppliesFromTheNextOne)
{
    // A reading carries no unit: it is in the unit the instrument was last set to for its
    // channel. Each case starts with the units the one before left.
    struct Case {
        const char* what;
        QByteArray onItsWay;   // sent, its answer not yet read
        int row;
        int chosen;            // units dialog: 0 Celsius, 1 Fahrenheit, 2 Kelvin
        const char* shown;     // the units of the reading on its way
        const char* next;
    };
    const Case cases[] = {
        {"row 1 set to Celsius, Fahrenheit chosen", bytes({0x75, 0x01}), 1, 1, "Cel", "Fah"},
        {"row 2 read in ohms, Kelvin chosen", bytes({0x68, 0x01}), 2, 2, "Probe", "K"},
        {"row 1 read in Fahrenheit, Celsius chosen", bytes({0x68, 0x00}), 1, 0, "Fah", "Cel"},
    };
    this->window->Button30Click();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        this->runUntilSent(c.onItsWay);
        this->window->StringGrid1->setCell(1, c.row, QString());
        this->chooseUnitsInDialog(this->window, c.row, c.chosen);
        EXPECT_EQ(this->nextReadingUnits(c.row), QString::fromLatin1(c.shown));
        EXPECT_EQ(this->nextReadingUnits(c.row), QString::fromLatin1(c.next));
    }
}

}
