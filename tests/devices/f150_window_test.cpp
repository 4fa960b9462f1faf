// The ASL F150 and AOIP PHP 601 windows: one design, the models' differences as data.

#include "app/main_form.h"
#include "devices/readouts/f150_window.h"
#include "devices/readouts/php601_window.h"
#include "forms/forms.h"
#include "interface/select_units_window.h"
#include "logger/datalogger_window.h"
#include "platform/clock.h"
#include "sim/fform_simulators.h"
#include "support/grid_clicks.h"
#include "support/scripted_dialogs.h"
#include "support/started_program.h"
#include "support/wait_until.h"
#include "locale_guard.h"
#include "timer_stepper.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Both simulators last for the whole test, while window and stepper are replaced at each open().
// The helpers therefore read the window opened last, but measured() counts requests at sim alone,
// not at phpSim.
class F150Test : public StartedProgramTest {
protected:
    void SetUp() override
    {
        StartedProgramTest::SetUp();
        ASSERT_TRUE(sim.isOpen());
    }
    // The window of the device name on COM6 (on COM7 the PHP 601's simulator answers),
    // its timers run by a stepper.
    template <class Window>
    Window* open(const char* device)
    {
        // The simulator and the port follow from the text of the name, not from Window, so a
        // caller has to pass a name and a window type that agree.
        const bool php = QByteArray(device).contains("PHP");
        F150Simulator& line = php ? phpSim : sim;
        auto* placed = placeWindow<Window>(QString::fromLatin1(device), php ? QStringLiteral("COM7") : QStringLiteral("COM6"),
                                           &line);
        // On failure window and stepper keep their earlier values, which is why callers assert on
        // the result before they use window.
        if (!placed)
            return nullptr;
        window = placed;
        answerDuringWaits(line, window);
        // The lambdas look up the member window when they fire and not when they are made, so they
        // depend on window having been set above.
        stepper = std::make_unique<TimerStepper>(
            window, std::vector<std::pair<Timer*, std::function<void()>>>{
                        {window->Timer1, [this] { window->Timer1Timer(); }},
                        {window->Timer2, [this] { window->Timer2Timer(); }}},
            500);
        // Capturing line by reference outlives this function because it is bound to one of the
        // fixture's own simulators, not to a local object.
        stepper->beforeFiring = [this, &line] { answered(line, *window); };
        return placed;
    }
    bool runUntil(const std::function<bool()>& done) { return stepper->runUntil(done); }
    // The two line feeds are part of the text counted, so a command that has not fully arrived
    // does not count yet. Counting starts again after sim.clearRecords().
    int measured(const char* channel) const
    {
        return int(sim.receivedText().count(QByteArray("MEASURE:CHANNEL? ") + channel + "\n\n"));
    }
    QString cell(int col, int row) const { return window->StringGrid1->cells(col, row); }
    QStringList log() const { return window->Memo1->lines().toStringList(); }

    F150Simulator sim;
    F150Simulator phpSim;
    F150ReadoutWindow* window = nullptr;
    std::unique_ptr<TimerStepper> stepper;
};

TEST_F(F150Test, StartSendsRemoteIdentificationThenTurnsEachEndedByTwoLineFeeds)
{
    ASSERT_NE(open<TF150Window>("ASL F150 Precision Thermometer"), nullptr);
    window->Button1Click();
    EXPECT_EQ(*window->port().lineSettings(), (LineSettings{9600, 8, 'N', 1}));
    EXPECT_TRUE(window->port().rtsRaised());
    EXPECT_EQ(window->Label11->caption(), QStringLiteral("COM6 Port OPEN"));
    ASSERT_EQ(window->StringGrid1->rowCount(), 3);
    EXPECT_EQ(cell(0, 1), QStringLiteral("A0"));
    EXPECT_EQ(cell(0, 2), QStringLiteral("B0"));
    EXPECT_EQ(cell(5, 1), QStringLiteral("TRUE"));
    EXPECT_EQ(cell(5, 2), QStringLiteral("TRUE"));
    // The turns go B0, A0, B0, so the second request for B0 shows that A0's turn has been passed
    // and that the whole expected text has been sent.
    ASSERT_TRUE(runUntil([&] { return measured("B0") == 2; }));
    ASSERT_TRUE(answered(sim, *window));

    // B0 first (the channel after A0), on probe output: no unit command, its voltage
    // after its measurement; then A0 in Celsius.
    const QByteArray expected = "System:Remote\r\n\n*IDN?\n\nMEASURE:CHANNEL? B0\n\nFETCH:VOLT?\n\n"
                                "SENSE:TEMP:UNIT C\n\nMEASURE:CHANNEL? A0\n\nMEASURE:CHANNEL? B0\n\n";
    // Only the beginning is compared, because requests after the second B0, such as its voltage,
    // may already have been received.
    EXPECT_EQ(QString::fromLatin1(sim.receivedText().left(expected.size())), QString::fromLatin1(expected));
    EXPECT_EQ(window->Label16->caption(), QStringLiteral("ASL,F150,1234,2.01"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("23.456"));
    EXPECT_EQ(cell(2, 1), QStringLiteral("C"));
    EXPECT_EQ(cell(2, 2), QStringLiteral("Probe"));
    // The log holds commands without their line ends, and readings as channel and value joined by
    // a comma.
    EXPECT_EQ(log().first(), QStringLiteral("System:Remote"));
    EXPECT_TRUE(log().contains(QStringLiteral("MEASURE:CHANNEL? A0")));
    EXPECT_TRUE(log().contains(QStringLiteral("A0,23.456")));

    // Closing gives the instrument back to its front panel.
    sim.clearRecords();
    // The answer has to be scripted before the click, since closing asks its question during
    // Button5Click().
    scriptedDialogs().answerQuestion(DialogButton::Yes);
    window->Button5Click();
    EXPECT_TRUE(waitUntil([&] { return sim.receivedText().endsWith("SYSTEM:LOCAL\n"); }));
}

TEST_F(F150Test, MeasuredValuesAreKeptUpToEachModelsLimitWithTheLocaleSeparator)
{
    // The comma is set before a window opens and stays until the guard goes out of scope at the
    // end of the test.
    const LocaleGuard comma(QLatin1Char(','));
    struct Case {
        QByteArray text;
        QString f150;
        QString php601;
    };
    // Length is counted with the decimal point: 123.4567 has 8 characters, which the F150 keeps
    // and the PHP 601 turns into -1000. The text 12,5 is short enough for both but refused,
    // although the comma is the locale's own separator.
    const Case cases[] = {
        {"23.4567", "23,4567", "23,4567"},     // 7 characters
        {"123.4567", "123,4567", "-1000"},     // 8
        {"1234.5678", "-1000", "-1000"},       // 9
        {"12,5", "-1000", "-1000"},            // no decimal point of the instrument's
    };
    for (const char* device : {"ASL F150 Precision Thermometer", "AOiP PHP 601"}) {
        const bool f150 = QByteArray(device).contains("F150");
        // The cast gives both branches of the conditional one type; the PHP 601 pointer then
        // converts to the shared base class by itself.
        ASSERT_NE(f150 ? static_cast<F150ReadoutWindow*>(open<TF150Window>(device)) : open<TPHP601Window>(device),
                  nullptr);
        F150Simulator& line = f150 ? sim : phpSim;
        window->Button1Click();
        for (const Case& c : cases) {
            line.setValueText("A0", c.text);
            const QString expected = f150 ? c.f150 : c.php601;
            // The cell alone cannot show that a new reply was read, since neighbouring cases may
            // both expect -1000, as the last two do for the F150. Label3 carries the raw text and
            // so tells the cases apart.
            EXPECT_TRUE(runUntil([&] {
                return window->Label3->caption() == QString::fromLatin1(c.text) && cell(1, 1) == expected;
            })) << device << " " << c.text.constData() << " shows " << cell(1, 1).toStdString();
        }
    }
}

TEST_F(F150Test, AProbeOutputReadingHasTheLocaleSeparatorAndEachModelsLimit)
{
    const LocaleGuard comma(QLatin1Char(','));
    ASSERT_NE(open<TPHP601Window>("AOiP PHP 601"), nullptr);
    window->Button1Click();
    phpSim.setValueText("B0", "1.23456789");   // 10 characters: kept by the PHP 601
    ASSERT_TRUE(runUntil([&] { return !cell(1, 2).isEmpty(); }));
    EXPECT_EQ(cell(1, 2), QStringLiteral("1,23456789"));
    EXPECT_EQ(cell(2, 2), QStringLiteral("Probe"));
    EXPECT_EQ(window->Label2->caption(), QStringLiteral("1"));
    // One digit more makes 11 characters, which is past the limit for probe output. That limit is
    // separate from the one for temperatures, where this model already refuses 8.
    phpSim.setValueText("B0", "1.234567891");
    EXPECT_TRUE(runUntil([&] { return cell(1, 2) == QStringLiteral("-1000"); }));
}

TEST_F(F150Test, TheF150sUnitsDialogSetsAChannelsUnitsThePhp601sChangesNothing)
{
    ASSERT_NE(open<TF150Window>("ASL F150 Precision Thermometer"), nullptr);
    // The datalogger is opened before Start so that its grid is there for the readings checked
    // further down.
    MainForm->Datalogger1Click();
    window->Button1Click();
    ASSERT_TRUE(runUntil([&] { return !cell(1, 1).isEmpty(); }));
    EXPECT_EQ(chooseUnitsInDialog(window, 1, 2), 0);   // opened on "Celsius"
    // A0 has gone from 0 to 2, the choice sent as K, while B0 keeps 3, its probe output.
    EXPECT_EQ(window->ChannelUnits, (std::vector<int>{2, 3}));
    // With the records cleared, a count of one for A0 can only be a request made after the units
    // were changed.
    sim.clearRecords();
    ASSERT_TRUE(runUntil([&] { return measured("A0") == 1; }));
    EXPECT_TRUE(sim.receivedText().contains("SENSE:TEMP:UNIT K\n\nMEASURE:CHANNEL? A0\n\n"));
    // The request going out does not change the label; the unit appears with the reading, so the
    // test waits for it.
    ASSERT_TRUE(runUntil([&] { return cell(2, 1) == QStringLiteral("K"); }));
    EXPECT_EQ(datalogger()->DataGrid->cells(0, 1), QStringLiteral("1 F150  A0 COM6"));
    EXPECT_EQ(datalogger()->DataGrid->cells(2, 1), QStringLiteral("K"));

    scriptedDialogs().answerQuestion(DialogButton::Yes);
    window->Button5Click();
    // This carries out pending deleteLater() calls at once, so that a window closed that way is
    // gone before the next one opens.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(open<TPHP601Window>("AOiP PHP 601"), nullptr);
    window->Button1Click();
    ASSERT_TRUE(runUntil([&] { return !cell(1, 1).isEmpty(); }));
    EXPECT_EQ(chooseUnitsInDialog(window, 1, 2), 0);
    EXPECT_EQ(window->ChannelUnits, (std::vector<int>{0, 3}));
    EXPECT_FALSE(window->UnitLabel->isVisible());
}

TEST_F(F150Test, AUnitChosenWhileAMeasurementIsOnItsWayLabelsOnlyTheNextOne)
{
    ASSERT_NE(open<TF150Window>("ASL F150 Precision Thermometer"), nullptr);
    EXPECT_EQ(window->Label11->caption(), QStringLiteral("Port Closed"));
    window->Button1Click();
    ASSERT_TRUE(runUntil([&] { return !cell(1, 1).isEmpty(); }));
    // A0 asked in Celsius again; Kelvin chosen before its answer has come.
    ASSERT_TRUE(runUntil([&] { return window->lastRequest() != "MEASURE:CHANNEL? A0\n\n"; }));
    // The delay is set before A0 is asked, which leaves time to use the dialog while the reply is
    // still on its way.
    sim.setReplyDelay(300);
    ASSERT_TRUE(runUntil([&] { return window->lastRequest() == "MEASURE:CHANNEL? A0\n\n"; }));
    // Emptying the cell means that the next text found in it comes from a new reading.
    window->StringGrid1->setCell(1, 1, QString());
    EXPECT_EQ(chooseUnitsInDialog(window, 1, 2), 0);
    sim.setReplyDelay(0);
    ASSERT_TRUE(runUntil([&] { return !cell(1, 1).isEmpty(); }));
    // The reading asked in Celsius is labelled so. On a loaded machine its answer may come
    // after the window gave up on it and be dropped: then the first reading shown is the
    // next one, which must have been asked after the change to Kelvin.
    if (cell(2, 1) != QStringLiteral("C")) {
        EXPECT_EQ(cell(2, 1), QStringLiteral("K"));
        const QList<QByteArray> heard = sim.requests();
        qsizetype unitAt = -1;
        // The loop runs to the end, so unitAt is left at the last unit command heard, not the
        // first.
        for (qsizetype i = 0; i < heard.size(); ++i)
            if (heard[i].startsWith("SENSE:TEMP:UNIT"))
                unitAt = i;
        // Without this check an index of -1 would make the search below cover the whole list and
        // accept a request sent before the change.
        ASSERT_GE(unitAt, 0);
        EXPECT_TRUE(heard.mid(unitAt + 1).contains("MEASURE:CHANNEL? A0")) << heard.join('|').toStdString();
    }
    // The next measurement is asked, and labelled, in Kelvin.
    window->StringGrid1->setCell(1, 1, QString());
    ASSERT_TRUE(runUntil([&] { return !cell(1, 1).isEmpty(); }));
    EXPECT_EQ(cell(2, 1), QStringLiteral("K"));
}

TEST_F(F150Test, FifteenSecondsOfSilenceShowTheRowsMissingAndMeasureTheOtherChannel)
{
    ASSERT_NE(open<TF150Window>("ASL F150 Precision Thermometer"), nullptr);
    MainForm->Datalogger1Click();
    window->Button1Click();
    // Both rows hold readings first, so the -1000 found in them later is a change made by the
    // restart.
    ASSERT_TRUE(runUntil([&] { return !cell(1, 1).isEmpty() && !cell(1, 2).isEmpty(); }));
    // Silent from B0's measurement on: its probe output is awaited in vain.
    ASSERT_TRUE(runUntil([&] { return window->lastRequest() == "MEASURE:CHANNEL? B0\n\n"; }));
    // B0's measurement is still answered before the silence begins, so the request left waiting is
    // the voltage one.
    ASSERT_TRUE(answered(sim, *window));
    sim.setSilent(true);
    ASSERT_TRUE(runUntil([&] { return window->lastRequest() == "FETCH:VOLT?\n\n"; }));
    ASSERT_TRUE(answered(sim, *window));
    // Clearing here leaves just what is sent after the give-up, which the exact comparison below
    // relies on.
    sim.clearRecords();
    ASSERT_TRUE(runUntil([&] { return log().filter(QStringLiteral("Restarted: ")).size() == 1; }));
    // Both rows go to -1000, A0's too, although it was B0 that fell silent.
    EXPECT_EQ(cell(1, 1), QStringLiteral("-1000"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("-1000"));
    EXPECT_TRUE(datalogger()->DataGrid->cells(1, 1).startsWith(QStringLiteral("-1000")));
    // Once the answer given up on can no longer come, A0 is measured.
    ASSERT_TRUE(runUntil([&] { return sim.receivedText().contains("MEASURE:CHANNEL? A0\n\n"); }));
    ASSERT_TRUE(answered(sim, *window));
    EXPECT_EQ(sim.receivedText(), QByteArray("SENSE:TEMP:UNIT C\n\nMEASURE:CHANNEL? A0\n\n"));
    // Index 0 is A0: the cycle moved on instead of asking B0 again.
    EXPECT_EQ(window->channel(), 0);

    // Answers again: the cycle goes on from A0.
    sim.setSilent(false);
    sim.clearRecords();
    window->StringGrid1->setCell(1, 1, QString());
    ASSERT_TRUE(runUntil([&] { return cell(1, 1) == QStringLiteral("23.456"); }));
}

}
