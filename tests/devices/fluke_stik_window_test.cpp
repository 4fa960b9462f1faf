/*
 * Drives a Stik window against a simulated instrument on COM5 and checks the queries sent, the
 * grid, the log and the datalogger. After Button1 is pressed, pollUntil ticks the window until the
 * simulator has counted enough requests, so the tests advance by requests heard rather than by
 * time. The silence test alone steps through fixed spans of seconds, and the last test replaces
 * the port with a line in memory to see the single writes.
 */
#include "devices/readouts/fluke_stik_window.h"
#include "fluke_reading_test_support.h"
#include "forms/forms.h"
#include "locale_guard.h"
#include "support/memory_line.h"

#include <gtest/gtest.h>

namespace {

class FlukeStikWindowTest : public FlukeReadingTest<TFlukeSTIKWindow> {
protected:
    void SetUp() override
    {
        FlukeReadingTest::SetUp();
        placeReader(QStringLiteral("Fluke 1551A STIK"), Kind::Stik);
    }
    void setTemperature(float value)
    {
        sim->change([value](FlukeReadingInstrument& m) { m.temperature = value; });
    }
    // The value the datalogger shows for the Stik, as a number.
    double collected() const { return datalogger()->DataGrid->cells(1, 1).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(); }
};

TEST_F(FlukeStikWindowTest, IdentifiesThenFetchesAndTheDataloggerTakesEachReadingAsItIsStored)
{
    EXPECT_EQ(window->StringGrid1->rowCount(), 2);
    EXPECT_EQ(cell(0, 1), QString());
    window->Button1Click();
    EXPECT_EQ(window->Panel2->caption(), QStringLiteral("Fluke 1551A STIK - Interface"));
    EXPECT_EQ(*window->port().lineSettings(), (LineSettings{9600, 8, 'N', 1}));
    pollUntil(2);
    EXPECT_EQ(sim->requests(), (QList<QByteArray>{"*IDN?", "FETC?"}));
    EXPECT_EQ(window->Label2->caption(), QStringLiteral("FLUKE,SIM,0001,1.00"));
    EXPECT_EQ(sim->receivedText(), QByteArray("*IDN?\rFETC?\r"));

    // The first reading reaches the datalogger with itself, not with the next one.
    pollUntil(3);
    EXPECT_EQ(cell(1, 1), QStringLiteral("25.125"));
    EXPECT_EQ(liveNames(), QStringList{"1 Fluke 1551A  COM5"});
    EXPECT_DOUBLE_EQ(collected(), 25.125);
    setTemperature(26.5f);
    // Request 3 may have been answered before the change, so request 4 is the first sure to return
    // 26.5; waiting for request 5 leaves time for that reply to be stored.
    pollUntil(5);
    EXPECT_EQ(cell(1, 1), QStringLiteral("26.500"));
    EXPECT_DOUBLE_EQ(collected(), 26.5);
    // The log: the query sent, the reply and the codes of its bytes.
    EXPECT_GE(logLinesWith(QStringLiteral("<50><54><46><53><48><48><13>")), 1);
    EXPECT_GE(window->Memo2->lines().count(), 3);
}

TEST_F(FlukeStikWindowTest, OhmsChangesTheQueryFromTheNextReadingAndTheUnitsStayEmpty)
{
    window->Button1Click();
    pollUntil(3);
    window->OhmsCheckBox->setChecked(true);
    heard();
    // Counted after heard(), so a query written before the box was ticked is already included and
    // both requests that follow must ask for ohms.
    const int before = sim->requestCount();
    pollUntil(before + 2);
    EXPECT_EQ(sim->requests().mid(before, 2), (QList<QByteArray>{"SENS:DATA:OHMS?", "SENS:DATA:OHMS?"}));
    EXPECT_EQ(cell(1, 1), QStringLiteral("109.735"));
    EXPECT_EQ(cell(2, 1), QString());
    window->OhmsCheckBox->setChecked(false);
    heard();
    const int ohms = sim->requestCount();
    pollUntil(ohms + 2);
    // The first request after the switch back is left unchecked: with ohms at 7, requests at index
    // 7 and 8 are awaited and index 8 must be the fetch.
    EXPECT_EQ(sim->requests().mid(ohms + 1, 1), QList<QByteArray>{"FETC?"});
    EXPECT_EQ(cell(1, 1), QStringLiteral("25.125"));
}

TEST_F(FlukeStikWindowTest, ARowSwitchedOffLeavesTheDataloggerButIsStillRead)
{
    window->Button1Click();
    pollUntil(3);
    clickTick(1);
    EXPECT_EQ(cell(1, 1), QString());
    EXPECT_EQ(cell(5, 1), QString());
    // A new value, set after the click emptied the cell, shows that the row is filled by a later
    // reading and not by the old one.
    setTemperature(30.25f);
    const int before = sim->requestCount();
    pollUntil(before + 2);
    EXPECT_EQ(cell(1, 1), QStringLiteral("30.250"));
    EXPECT_TRUE(liveNames().isEmpty());
}

TEST_F(FlukeStikWindowTest, ANonNumberReadsMissingAndSilenceAsksAgainAfterSixteenSeconds)
{
    LocaleGuard comma(QLatin1Char(','));
    window->Button1Click();
    pollUntil(3);
    EXPECT_EQ(cell(1, 1), QStringLiteral("25,125"));
    // The reply already on its way is a reading; the one after it is noise.
    sim->setGarbage("---\r");
    pollUntil(sim->requestCount() + 2);
    EXPECT_EQ(cell(1, 1), QStringLiteral("-1000"));

    sim->setGarbage({});
    pollUntil(sim->requestCount() + 2);
    EXPECT_EQ(cell(1, 1), QStringLiteral("25,125"));
    fallSilent();
    const int asked = sim->requestCount();
    runWindow(window, 16000, 500);
    EXPECT_EQ(sim->requestCount(), asked);
    runWindow(window, 1000, 500);
    // The same question goes out again at once: whichever answer comes first answers it.
    ASSERT_TRUE(sim->waitForRequests(asked + 1));
    // Without a length, mid returns everything from index asked on, so this also proves that the
    // silence brought exactly one new request.
    EXPECT_EQ(sim->requests().mid(asked), QList<QByteArray>{"FETC?"});
    EXPECT_EQ(logLinesWith(QStringLiteral("Restarted: ")), 1);
    EXPECT_EQ(cell(1, 1), QStringLiteral("-1000"));
    EXPECT_DOUBLE_EQ(collected(), -1000);
}

// The Stik on a line in memory, to see how its commands are written.
class StikOnMemoryLine : public TFlukeSTIKWindow {
public:
    explicit StikOnMemoryLine(std::unique_ptr<MemoryLine> line) { useConnection(std::move(line)); }
};

TEST_F(FlukeStikWindowTest, EveryByteOfAQueryIsWrittenByItself)
{
    auto line = std::make_unique<MemoryLine>();
    // Taken before the move, which leaves line null; the pointer is used only while stik, which
    // received the line, still exists.
    MemoryLine* written = line.get();
    StikOnMemoryLine stik(std::move(line));
    stik.Button30Click();
    EXPECT_EQ(written->written, (QList<QByteArray>{"*", "I", "D", "N", "?", "\r"}));
}

}
