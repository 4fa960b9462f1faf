/*
 * Checks the Mensor window from the text of its commands up to its grid, its log and the
 * datalogger's rows. The fixture places the window against a simulator, and its tests press
 * Button9, run the polls and compare what the simulator received with what the window shows. Three
 * start commands precede the polls, and then Setpt? and A? take turns, so the request counts of 5
 * and 6 include those three. The last test runs a second window over AnsweringLine, which records
 * writes and purges in one list, because their order is what matters there.
 */
#include "devices/common/transports/instrument_connection.h"
#include "devices/controllers/mensor_cpc3000_window.h"
#include "devices/controllers/mensor_protocol.h"
#include "forms/forms.h"
#include "grid_pictures.h"
#include "locale_guard.h"
#include "logger/datalogger_window.h"
#include "platform/clock.h"
#include "platform/port_names.h"
#include "services/text_tables.h"
#include "sim/mensor_simulator.h"
#include "support/placed_instrument.h"
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>

namespace {

TEST(MensorProtocolTest, TheSetpointGoesOutWithAPointAndMustFitTheCommandBuffer)
{
    EXPECT_EQ(MensorProtocol::pollCommand(0), QByteArray("Setpt?\r"));
    EXPECT_EQ(MensorProtocol::pollCommand(1), QByteArray("A?\r"));
    EXPECT_EQ(MensorProtocol::setpointCommand(QStringLiteral("50")), QByteArray("Setpt 50\r"));
    EXPECT_EQ(MensorProtocol::setpointCommand(QString()), QByteArray());
    // With the prefix "Setpt " and the CR, 14 characters make 6 + 14 + 1 = 21 bytes and are
    // accepted; a fifteenth would make 22 and is refused.
    EXPECT_TRUE(MensorProtocol::setpointCommand(QString(14, QLatin1Char('1'))));
    EXPECT_FALSE(MensorProtocol::setpointCommand(QString(15, QLatin1Char('1'))));
    // From here on the decimal separator is a comma, yet the controller must still be sent a
    // point.
    LocaleGuard comma(QLatin1Char(','));
    EXPECT_EQ(MensorProtocol::setpointCommand(QStringLiteral("37,5")), QByteArray("Setpt 37.5\r"));
}

class MensorWindowTest : public PlacedInstrumentTest<TMensorCPC3000Window, MensorSimulator> {
protected:
    void SetUp() override
    {
        // Calls StartedProgramTest directly, passing over the nearer base, because the instrument
        // is placed by hand with chosen values: 101.325 is the reading the A? row shows later.
        StartedProgramTest::SetUp();
        placeInstrument(QStringLiteral("Mensor CPC3000"), std::make_unique<MensorSimulator>(101.325, 20.0));
    }
};

TEST_F(MensorWindowTest, StartVentsSetsZeroAndTakesControlBeforeThePollsBegin)
{
    EXPECT_EQ(window->Button9->caption(), DynamicCaptions[69].current);
    EXPECT_EQ(window->component(QStringLiteral("Button1")), nullptr);
    // Taken before the click because Button9Click returns only after its pauses, which add up to
    // at least 5200 ms on the program's clock.
    const qint64 before = Clock::monotonicMs();
    window->Button9Click();
    EXPECT_GE(Clock::monotonicMs() - before, 5200);
    // Stops the test if Start failed, since the line settings are dereferenced next.
    ASSERT_TRUE(window->running());
    EXPECT_EQ(*window->port().lineSettings(), (LineSettings{9600, 8, 'N', 1}));
    EXPECT_TRUE(window->port().rtsRaised());
    EXPECT_TRUE(window->port().dtrRaised());
    // Start leaves the title as it was.
    EXPECT_EQ(window->Panel2->caption(), QStringLiteral("Mensor CPC3000"));
    // Six requests are the three start commands and three queries, enough to see the polls go from
    // Setpt? to A? and back.
    pollUntilRequests(6);
    EXPECT_EQ(sim->requests().mid(0, 6),
              (QList<QByteArray>{"Vent", "Setpt 0", "Control", "Setpt?", "A?", "Setpt?"}));
    EXPECT_EQ(sim->mode(), QByteArray("Control"));
    // The start sequence is not logged; each query is, with its CR.
    EXPECT_EQ(logLines().mid(0, 2), (QStringList{QStringLiteral("sending: Setpt?\r"), QStringLiteral("0.000")}));
}

TEST_F(MensorWindowTest, RepliesFillValueTimeAndDateAndTheDataloggerTakesChannelAAsReference)
{
    LocaleGuard comma(QLatin1Char(','));
    window->Button9Click();
    // By the sixth request both queries have gone out and been followed by another, so both rows
    // hold a reading.
    pollUntilRequests(6);
    // The zero is the setpoint that Start itself sent, read back.
    EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("0,000"));
    EXPECT_EQ(window->StringGrid1->cells(1, 2), QStringLiteral("101,325"));
    EXPECT_TRUE(window->StringGrid1->cells(2, 2).isEmpty());
    EXPECT_TRUE(window->StringGrid1->cells(3, 2).contains(QLatin1Char(':')));
    EXPECT_EQ(window->StringGrid1->cells(4, 2), dateText(Clock::now()));
    EXPECT_EQ(window->StringGrid1->cells(5, 1), QStringLiteral("TRUE"));
    // The marker follows the row the label names; no tick is drawn.
    EXPECT_TRUE(cellShowsPicture(*window, 6, window->currentRow()));
    // The rows are 1 and 2, so 3 minus the current row is the other one: 3 - 1 = 2 and 3 - 2 = 1.
    EXPECT_FALSE(cellShowsPicture(*window, 6, 3 - window->currentRow()));

    TDataloggerWindow* logger = datalogger();
    ASSERT_EQ(logger->liveChannelCount(), 2);
    EXPECT_EQ(logger->DataGrid->cells(0, 1), QStringLiteral("1 Block  Setpoint COM5"));
    EXPECT_EQ(logger->DataGrid->cells(0, 2), QStringLiteral("2 Block  MChannelA COM5"));
    EXPECT_EQ(logger->DataGrid->cells(6, 2), QStringLiteral("TRUE"));   // may be the reference
    EXPECT_EQ(logger->DataGrid->cells(7, 1), QStringLiteral("TRUE"));   // may be the setpoint channel
}

TEST_F(MensorWindowTest, ASetpointFromTheDialogGoesOutWithAPointBeforeTheNextQuery)
{
    LocaleGuard comma(QLatin1Char(','));
    window->Button9Click();
    pollUntilRequests(5);
    typeSetpointInDialog(window, QStringLiteral("37,5"));
    // Three queries after the command include at least one Setpt? that a later query follows,
    // whichever comes first, so row 1 has had time to show the new value.
    const QList<QByteArray> after = pollPast("Setpt 37.5", 3);
    ASSERT_EQ(after.size(), 3);
    // Either query may be next: the setpoint slips in between polls and does not restart their
    // turn.
    EXPECT_TRUE(after[0] == "Setpt?" || after[0] == "A?");
    EXPECT_DOUBLE_EQ(sim->setpoint(), 37.5);
    EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("37,500"));
    // "Setpt 37" would match the command with a point or a comma, but not the logged query, which
    // has a question mark in place of the space.
    EXPECT_FALSE(logLines().join(QLatin1Char('|')).contains(QStringLiteral("Setpt 37")));
}

TEST_F(MensorWindowTest, APortThatCannotBeOpenedIsReportedAndNothingIsSent)
{
    // Points COM5 at a path that does not exist, so opening fails without touching a real port.
    mapComNameForTest(QStringLiteral("COM5"), QStringLiteral("/nonexistent/tty"));
    window->Button9Click();
    EXPECT_FALSE(window->running());
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")), QStringList{MessageTexts[14].current + "\n\nCOM5 (/nonexistent/tty): no such device"});
    // Silence can only be shown by waiting a little, here 50 ms.
    EXPECT_FALSE(sim->waitForRequests(1, 50));
}

TEST_F(MensorWindowTest, TheGridIgnoresClicksAndTheStartButtonHasNoTip)
{
    window->Button9Click();
    pollUntilRequests(5);
    EXPECT_EQ(window->component(QStringLiteral("Timer1")), window->BlockTimer);

    const QString reading = window->StringGrid1->cells(1, 2);
    const QPoint flagCell = window->StringGrid1->cellRect(5, 2).center();
    // A Shift click on the flag cell must neither change the reading nor turn the notebook page.
    window->gridMouseDown(Qt::LeftButton, Qt::ShiftModifier, flagCell.x(), flagCell.y());
    EXPECT_EQ(window->StringGrid1->cells(1, 2), reading);
    EXPECT_EQ(window->Notebook1->activePage(), QStringLiteral("User Data"));

    // Seven tips: the start button has none.
    const auto tips = window->balloonTipTable();
    EXPECT_EQ(tips.size(), 7u);
    for (const auto& tip : tips)
        EXPECT_NE(tip.control, window->Button9);
}

// A line that records what the window writes and purges, and answers like a
// controller that also answers its set commands.
class AnsweringLine : public InstrumentConnection {
public:
    // Keeps a reference, so the list must outlive the use of the line.
    explicit AnsweringLine(QStringList& events) : events_(events) {}
    bool open(const QString&) override { return open_ = true; }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    int bytesWaiting() const override { return int(input_.size()); }
    QByteArray read(int maxBytes) override
    {
        // Hands out at most maxBytes from the front; the rest stays for the next read.
        const QByteArray bytes = input_.left(maxBytes);
        input_.remove(0, bytes.size());
        return bytes;
    }
    bool write(const QByteArray& bytes) override
    {
        // Gathers bytes up to a CR, so a command is one event whether it comes whole or byte by
        // byte. The answer is queued at once, without any delay.
        for (char byte : bytes) {
            pending_ += byte;
            if (byte != '\r')
                continue;
            events_ << QString::fromLatin1(pending_.chopped(1));
            // Whatever is not one of the two queries is answered 9999.999, a value that would
            // stand out in the grid if it were taken for a reading.
            input_ += pending_ == "A?\r" ? " 101.325\r\n" : pending_ == "Setpt?\r" ? " 37.500\r\n" : " 9999.999\r\n";
            pending_.clear();
        }
        return true;
    }
    bool writeEachByte(const QByteArray& bytes) override { return write(bytes); }
    void purge(bool input, bool output) override
    {
        // Gives "purge in", "purge out" or "purge inout". Only unread answers are dropped; a
        // command not yet ended by its CR stays in pending_.
        events_ << QStringLiteral("purge %1%2").arg(input ? "in" : "", output ? "out" : "");
        if (input)
            input_.clear();
    }

private:
    QStringList& events_;
    QByteArray input_;
    QByteArray pending_;
    bool open_ = false;
};

class MensorOnAnsweringLine : public TMensorCPC3000Window {
public:
    // The connection is handed over in the constructor, so it is in place before Button9Click
    // opens the port.
    explicit MensorOnAnsweringLine(QStringList& events) { useConnection(std::make_unique<AnsweringLine>(events)); }
};

TEST_F(MensorWindowTest, AnAnswerToTheSetpointIsPurgedBeforeTheNextQuery)
{
    QStringList events;
    auto* mensor = new MensorOnAnsweringLine(events);
    // This window is created directly rather than placed, so its port and its row count are set by
    // hand.
    mensor->Panel1->setCaption(QStringLiteral("COM8"));
    mensor->StringGrid1->setRowCount(3);
    mensor->Button9Click();
    // No wait is needed between the clock and the tick, as AnsweringLine has its answer ready when
    // write returns.
    const auto tick = [&] {
        Clock::advanceMs(1000);
        mensor->pollTick();
    };
    tick();
    tick();
    mensor->Edit1->setText(QStringLiteral("37.5"));
    mensor->Button8Click();
    // Cleared after Button8Click and still expected to hold "Setpt 37.5": the button leaves the
    // command for the next tick to send.
    events.clear();
    for (int i = 0; i < 4; ++i)
        tick();
    ASSERT_GE(events.size(), 4);
    // The second purge is the point of the test: it drops the 9999.999 that answered the setpoint,
    // so A? is followed by its own 101.325.
    EXPECT_EQ(events.mid(0, 4), (QStringList{QStringLiteral("purge in"), QStringLiteral("Setpt 37.5"),
                                            QStringLiteral("purge in"), QStringLiteral("A?")}));
    // Rows stay in place for good: the setpoint in row 1, channel A in row 2.
    EXPECT_EQ(mensor->StringGrid1->cells(1, 1), QStringLiteral("37.500"));
    EXPECT_EQ(mensor->StringGrid1->cells(1, 2), QStringLiteral("101.325"));
    mensor->close();
}

}
