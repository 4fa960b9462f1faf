// The Hart 1502 readout window and, through it, what the readout-family form does for
// every window of the family: port texts, the open failure, the units cell.

#include "app/main_form.h"
#include "devices/readouts/hart1520_window.h"
#include "forms/forms.h"
#include "interface/select_units_window.h"
#include "logger/datalogger_window.h"
#include "platform/clock.h"
#include "platform/port_names.h"
#include "platform/serial_port.h"
#include "sim/fform_simulators.h"
#include "support/grid_clicks.h"
#include "support/scripted_dialogs.h"
#include "support/started_program.h"
#include "support/wait_until.h"
#include "locale_guard.h"

#include <gtest/gtest.h>

namespace {

class Hart1502Test : public StartedProgramTest {
protected:
    void SetUp() override
    {
        StartedProgramTest::SetUp();
        ASSERT_TRUE(sim.isOpen());
        window = placeWindow<THART1520Window>(QStringLiteral("Hart 1502 Readout"), QStringLiteral("COM8"), &sim);
        ASSERT_NE(window, nullptr);
    }
    // One tick of Timer1, two seconds on, once the instrument answered what it heard.
    void tick()
    {
        ASSERT_TRUE(answered(sim, *window));
        Clock::advanceMs(2000);
        window->Timer1Timer();
    }
    // A give-up holds the next request back while its answer may still come: the wait
    // runs out, and a tick sends what it held back.
    void waitOutLateAnswer()
    {
        ASSERT_TRUE(window->session().holdingForLateAnswer());
        Clock::advanceMs(window->session().lateAnswerHoldMs());
        window->Timer1Timer();
    }
    QStringList log() const { return window->Memo1->lines().toStringList(); }

    Hart1502Simulator sim;
    THART1520Window* window = nullptr;
};

TEST_F(Hart1502Test, StartOpensTheLineAndIdentifiesBeforeMeasuring)
{
    EXPECT_EQ(window->Label11->caption(), QStringLiteral("Port Closed"));
    EXPECT_EQ(window->Panel2->caption(), QStringLiteral("HART 1502 Readout"));
    window->Button1Click();
    EXPECT_EQ(window->Label11->caption(), QStringLiteral("COM8 Port OPEN"));
    EXPECT_EQ(*window->port().lineSettings(), (LineSettings{2400, 8, 'N', 1}));
    EXPECT_TRUE(window->port().rtsRaised());
    EXPECT_EQ(window->StringGrid1->rowCount(), 2);
    EXPECT_EQ(window->StringGrid1->cells(0, 1), QStringLiteral("CH 1"));
    EXPECT_EQ(window->StringGrid1->cells(5, 1), QStringLiteral("TRUE"));

    // The first answer is the identification: shown, not logged; the second command is "T".
    tick();
    EXPECT_EQ(window->Label16->caption(), QStringLiteral("HARTSCIENTIFIC,1502A,A45123,1.40"));
    EXPECT_TRUE(log().isEmpty());
    EXPECT_TRUE(window->identified());
    tick();
    ASSERT_TRUE(sim.waitForRequests(3));
    EXPECT_EQ(sim.requests().mid(0, 3), (QList<QByteArray>{"*IDN?", "T", "T"}));
    EXPECT_EQ(log(), QStringList{QStringLiteral("+23.456C")});
    EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("+23.456"));
    EXPECT_EQ(window->StringGrid1->cells(2, 1), QStringLiteral("Probe"));
    EXPECT_EQ(window->StringGrid2->cells(1, 1), QStringLiteral("+23.456"));
    EXPECT_EQ(window->Label196->caption(), QStringLiteral("1"));
    EXPECT_EQ(window->trendHistory().values(0)[99], 23.456);

    // Start again: closed first, opened again, and the identification asked once more.
    ASSERT_TRUE(answered(sim, *window));
    sim.clearRecords();
    window->Button1Click();
    EXPECT_FALSE(window->identified());
    // The answer to the last "T" may still come: the identification goes out once it can not.
    waitOutLateAnswer();
    ASSERT_TRUE(sim.waitForRequests(1));
    EXPECT_EQ(sim.requests(), QList<QByteArray>{"*IDN?"});
}

TEST_F(Hart1502Test, TheReadingIsTheSignsDigitsAndPointsWithTheLocaleSeparator)
{
    const LocaleGuard comma(QLatin1Char(','));
    struct Case {
        QByteArray reply;
        QString value;
        double trended;
    };
    const Case cases[] = {
        {"+23.456 C", "+23,456", 23.456},
        {"1.2345E+02 C", "1,2345+02", -1000},   // the exponent's letter is lost
        {"OVER", "", -1000},
    };
    window->Button1Click();
    tick();
    for (const Case& c : cases) {
        sim.change([&](Hart1502Instrument& m) { m.reading = c.reply; });
        tick();
        tick();
        EXPECT_EQ(window->StringGrid1->cells(1, 1), c.value) << c.reply.constData();
        EXPECT_EQ(window->StringGrid1->cells(2, 1), QStringLiteral("Probe"));
        EXPECT_EQ(window->trendHistory().values(0)[99], c.trended) << c.reply.constData();
    }
}

TEST_F(Hart1502Test, SilenceAfterTheIdentificationShowsTheReadingMissingAndAsksAgain)
{
    window->Button1Click();
    tick();
    tick();
    MainForm->Datalogger1Click();
    // Silent from the next request on: the last "T" is answered first.
    ASSERT_TRUE(answered(sim, *window));
    sim.setSilent(true);
    tick();   // the answer to the last "T" never comes
    ASSERT_TRUE(answered(sim, *window));
    sim.clearRecords();
    // Each silent tick gives its request up and asks the same again at once with "T1":
    // whichever answer comes first answers both.
    for (int i = 0; i < 4; ++i) {
        Clock::advanceMs(2000);
        window->Timer1Timer();
        EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("-1000"));
        EXPECT_EQ(window->StringGrid1->cells(2, 1), QString());
        EXPECT_EQ(window->Label196->caption(), QStringLiteral("1"));
        if (i == 0) {
            ASSERT_TRUE(sim.waitForRequests(1));
            EXPECT_EQ(sim.requests(), QList<QByteArray>{"T1"});
        }
    }
    ASSERT_TRUE(sim.waitForRequests(2));
    EXPECT_EQ(sim.requests().mid(0, 2), (QList<QByteArray>{"T1", "T1"}));
    EXPECT_TRUE(datalogger()->DataGrid->cells(1, 1).startsWith(QStringLiteral("-1000")));
    EXPECT_TRUE(log().filter(QStringLiteral("Restarted")).isEmpty());

    // The instrument answers again: the reading of "T1" is filed and "T" follows.
    sim.setSilent(false);
    sim.clearRecords();
    Clock::advanceMs(2000);
    window->Timer1Timer();   // the "T1" sent while it was silent is given up
    tick();                  // and asked again once its answer can no longer come
    tick();
    EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("+23.456"));
}

TEST_F(Hart1502Test, AnInstrumentThatNeverSaysHartIsGivenTheTenSecondTimeOut)
{
    sim.change([](Hart1502Instrument& m) { m.identification = "ACME,TEMP READER"; });
    window->Button1Click();
    tick();
    EXPECT_FALSE(window->identified());
    tick();
    EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("+23.456"));
    ASSERT_TRUE(answered(sim, *window));
    sim.setSilent(true);
    tick();
    ASSERT_TRUE(answered(sim, *window));
    sim.clearRecords();
    // Ticks that find nothing wait, until ten seconds have passed since the last "T".
    for (int i = 0; i < 4; ++i) {
        Clock::advanceMs(2000);
        window->Timer1Timer();
    }
    EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("+23.456"));
    EXPECT_EQ(sim.requestCount(), 0);
    Clock::advanceMs(2100);
    window->Timer1Timer();
    EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("-1000"));
    EXPECT_EQ(log().filter(QStringLiteral("Restarted: ")).size(), 1);
    // The same question goes out again at once: whichever answer comes first answers it.
    ASSERT_TRUE(sim.waitForRequests(1));
    EXPECT_EQ(sim.requests(), QList<QByteArray>{"T"});
}

TEST_F(Hart1502Test, TheFormsPortTextsFlagClicksAndUnitsCell)
{
    // A port another program holds: warned once, the port state says so, nothing sent.
    {
        SerialPort other;
        ASSERT_TRUE(other.open(QStringLiteral("COM8")));
        window->Button1Click();
        EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("warning")),
                  QStringList{"Cannot open serial port\n\nCOM8 (" + deviceForComName(QStringLiteral("COM8"))
                              + "): in use elsewhere in this program"});
        EXPECT_EQ(window->Label11->caption(), QStringLiteral("COM8 Port Open FAILED"));
        EXPECT_FALSE(window->Timer1->enabled());
    }
    window->Button1Click();
    EXPECT_EQ(window->Label11->caption(), QStringLiteral("COM8 Port OPEN"));
    tick();
    tick();
    MainForm->Datalogger1Click();
    ASSERT_EQ(datalogger()->liveChannelCount(), 1);
    EXPECT_EQ(datalogger()->DataGrid->cells(0, 1), QStringLiteral("1 HART 1529  CH 1 COM8"));

    // Column 5 toggles the flag; an unflagged row is blanked (its flag text too) and left out.
    clickGridCell(*window, 5, 1);
    EXPECT_EQ(window->StringGrid1->cells(5, 1), QString());
    EXPECT_EQ(window->StringGrid1->cells(1, 1), QString());
    datalogger()->CollectDeviceReadings();
    EXPECT_EQ(datalogger()->liveChannelCount(), 0);
    clickGridCell(*window, 5, 1);
    EXPECT_EQ(window->StringGrid1->cells(5, 1), QStringLiteral("TRUE"));

    // The units cell opens the dialog on "Probe Output" ("P"); no handler serves this
    // window, so the units stay.
    tick();
    EXPECT_EQ(chooseUnitsInDialog(window, 1, 2), 3);
    EXPECT_EQ(SelectUnitsWindow->Label2->caption(), QStringLiteral("CH 1"));
    tick();
    EXPECT_EQ(window->StringGrid1->cells(2, 1), QStringLiteral("Probe"));
}

}
