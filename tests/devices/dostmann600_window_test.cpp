/*
 * Drives the P600 window against a simulated Vexa-10 and checks what the user, the datalogger and
 * the serial line see. Each test starts from a placed instrument. Button1Click opens the port and
 * polls, runWindow lets the window take the reply, and the grid, labels and datalogger are then
 * compared with the line sent. The remaining tests cover silence, grid clicks, closing and a port
 * that cannot be opened.
 */
#include "devices/common/frames/instrument_window_host.h"
#include "devices/readouts/dostmann600_window.h"
#include "forms/forms.h"
#include "logger/datalogger_window.h"
#include "platform/clock.h"
#include "platform/port_names.h"
#include "services/text_tables.h"
#include "sim/vexa10_simulator.h"
#include "support/placed_instrument.h"
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>

namespace {

// The P600 is polled and answers as the Vexa-10 does.
class Dostmann600Test : public PlacedInstrumentTest<TDostmann600Window, Vexa10Simulator> {
protected:
    void SetUp() override
    {
        PlacedInstrumentTest::SetUp();
        placeInstrument(QStringLiteral("Dostmann 600"), std::make_unique<Vexa10Simulator>());
    }
    // Column comes first, then row; channel 1 is in row 1 and channel 2 in row 2.
    QString cell(int col, int row) const { return window->StringGrid1->cells(col, row); }
};

TEST_F(Dostmann600Test, EachLineBringsBothFixedFieldsToTheDatalogger)
{
    EXPECT_EQ(window->Panel2->caption(), QStringLiteral("DOSTMANN P600"));
    // Fifteen characters and CR LF: characters 1 to 7 and 9 to 15, without spaces.
    sim->setLine("+12.3 5,- 56.78\r\n");
    window->Button1Click();
    EXPECT_EQ(window->Panel2->caption(), QStringLiteral("DOSTMANN P600 - Interface"));
    EXPECT_EQ(*window->port().lineSettings(), (LineSettings{2400, 8, 'N', 2}));
    EXPECT_TRUE(window->port().rtsRaised());
    ASSERT_TRUE(sim->waitForRequests(1));
    // One poll is a single byte, and the first is sent before runWindow is called.
    EXPECT_EQ(sim->receivedText(), QByteArray(1, char(0xFC)));
    runWindow(window, 500, 500);
    EXPECT_EQ(cell(0, 1), QStringLiteral("Chan 1"));
    // The value stays text, so "+12.3 5" loses its space but keeps its plus sign.
    EXPECT_EQ(cell(1, 1), QStringLiteral("+12.35"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("-56.78"));
    EXPECT_EQ(window->Label199->caption(), QStringLiteral("+12.35"));
    EXPECT_EQ(window->Label196->caption(), QStringLiteral("-56.78"));

    TDataloggerWindow* logger = datalogger();
    ASSERT_EQ(logger->liveChannelCount(), 2);
    EXPECT_EQ(logger->DataGrid->cells(0, 2), QStringLiteral("2 Dost 600  Chan 2 COM5"));
    EXPECT_DOUBLE_EQ(logger->DataGrid->cells(1, 2).toDouble(), -56.78);
    // No row is the current one.
    EXPECT_EQ(logger->DataGrid->cells(5, 1), QString());
    EXPECT_EQ(logger->DataGrid->cells(5, 2), QString());

    // A line ending in LF alone loses its last character from channel 2.
    sim->setLine("+12.3 5,- 56.78\n");
    // Two rounds, because a reply requested before the line was changed may still arrive in the
    // first.
    for (int i = 0; i < 2; ++i) {
        settle();
        runWindow(window, 500, 500);
    }
    // These are characters 8 to 14, ",- 56.7", without the space: one place earlier than with CR
    // LF, so the comma gets in.
    EXPECT_EQ(cell(1, 2), QStringLiteral(",-56.7"));
}

TEST_F(Dostmann600Test, ASilentThermometerIsPolledAgainAndItsRowsShowMissing)
{
    window->Button1Click();
    ASSERT_TRUE(answered(*sim, *window));
    runWindow(window, 500, 500);
    // A real reading has to be in the row first, or the -1000 below would not prove that silence
    // replaced it.
    ASSERT_EQ(cell(1, 1), QStringLiteral("12.345"));
    EXPECT_TRUE(sendsAgainAfterSilence(10001));
    const QStringList log = logLines();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const QString& l) { return l.startsWith("Restarted: "); }));
    EXPECT_EQ(cell(1, 1), QStringLiteral("-1000"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("-1000"));
    EXPECT_DOUBLE_EQ(datalogger()->DataGrid->cells(1, 1).toDouble(), -1000);
}

TEST_F(Dostmann600Test, TheGridOpensNoDialogAndClosingWritesFiveNulBytes)
{
    int dialogs = 0;
    // Both dialog hooks are replaced by counters, so a click in any of the seven columns that
    // opened either one would show.
    instrumentWindowHost().openSetpointDialog = [&](InstrumentWindow&, const QString&) { ++dialogs; };
    instrumentWindowHost().openUnitsDialog = [&](InstrumentWindow&, const QString&, const QString&) { ++dialogs; };
    for (int col = 0; col < 7; ++col) {
        const QPoint at = window->StringGrid1->cellRect(col, 1).center();
        window->gridMouseUp(Qt::LeftButton, Qt::NoModifier, at.x(), at.y());
    }
    EXPECT_EQ(dialogs, 0);

    window->Button1Click();
    runWindow(window, 500, 500);
    // Earlier polls are forgotten here, so the size check below counts only what is sent from now
    // on.
    sim->clearRecords();
    scriptedDialogs().answerQuestion(DialogButton::Yes);
    window->Button4Click();
    // A poll may still have been on its way.
    EXPECT_TRUE(waitUntil([&] { return sim->receivedText().endsWith(QByteArray(5, '\0')); }));
    // Five NUL bytes plus at most one late poll byte make 6.
    EXPECT_LE(sim->receivedText().size(), 6);
}

TEST_F(Dostmann600Test, APortThatCannotBeOpenedIsReported)
{
    // The existing mapping is dropped first, so that COM5 leads to a path that does not exist.
    clearTestComMappings();
    mapComNameForTest(QStringLiteral("COM5"), QStringLiteral("/nonexistent/tty"));
    window->Button1Click();
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")), QStringList{MessageTexts[14].current + "\n\nCOM5 (/nonexistent/tty): no such device"});
    EXPECT_FALSE(window->running());
}

}
