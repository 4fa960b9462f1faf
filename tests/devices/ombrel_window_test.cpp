/*
 * Drives a serial Ombrel window through its buttons, grids and dialogs while a simulator answers
 * on the line, and checks what goes out, what the grids, log and datalogger show, and what is
 * saved or loaded. Program time moves in two-second steps: a step lets the simulator answer, fires
 * the due timers and then runs the receive tick, so replies become visible between steps. Most of
 * the fixtures' work is to reach a known point in the start sequence (remote command,
 * identification, user probes, expansion count, polling). The line tests at the end hold the
 * simulator's replies back and let them out by hand, to check that an answer is filed under its
 * own question.
 */
#include "app/main_form.h"
#include "devices/precision/ombrel_window.h"
#include "forms/forms.h"
#include "locale_guard.h"
#include "logger/datalogger_window.h"
#include "ombrel_test_support.h"
#include "platform/app_paths.h"
#include "platform/file_access.h"
#include "support/scripted_dialogs.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Joins requests as they look on the line, with a carriage return after each: {"OMBR:REM",
// "*IDN?"} becomes "OMBR:REM\r*IDN?\r". The closing return matters for a prefix comparison, as
// without it a longer last request would match too.
QByteArray requestsText(const QStringList& requests)
{
    return (requests.join(QLatin1Char('\r')) + QLatin1Char('\r')).toLatin1();
}

// Channel names from column 0 without the header row, so an index here is one less than the grid
// row: at(1) is row 2.
QStringList readingRows(const TOmbrelWindow* w)
{
    QStringList rows;
    for (int row = 1; row < w->StringGrid1->rowCount(); ++row)
        rows << w->StringGrid1->cells(0, row);
    return rows;
}

class OmbrelWindowTest : public OmbrelTest {
protected:
    // Started and polling, with the expansion reply the simulator gives.
    void startPolling()
    {
        // Start runs the whole sequence before the first reading, so a value in row 1 means that
        // the identification and the expansion count are behind. Row 2 may still be empty on
        // return; tests that need it wait for it themselves.
        ombrel->Button1Click();
        runUntil([&] { return !ombrel->StringGrid1->cells(1, 1).isEmpty(); });
        // runUntil gives up quietly after its 40 steps, so this is where a stalled start shows. A
        // failed ASSERT leaves this helper but not the test that called it.
        ASSERT_FALSE(ombrel->StringGrid1->cells(1, 1).isEmpty());
    }
    void writeSetupFile(const QByteArray& bytes)
    {
        // Takes the path from the window itself, so that Load finds exactly the bytes written
        // here.
        ASSERT_TRUE(writeWholeFile(ombrel->setupFilePath(), bytes));
    }
};

TEST_F(OmbrelWindowTest, ANewWindowListsChannelsOneTwoThreeWithTheFirstTwoOn)
{
    EXPECT_EQ(ombrel->Panel2->caption(), QStringLiteral("Dravenor Ombrel Precision Thermometer MS"));
    EXPECT_EQ(readingRows(ombrel), (QStringList{"Chan 1", "Chan 2", "Chan 3"}));
    EXPECT_EQ(ombrel->StringGrid1->cells(5, 1), QStringLiteral("TRUE"));
    EXPECT_EQ(ombrel->StringGrid1->cells(5, 2), QStringLiteral("TRUE"));
    // With the third channel off, the poll alternates between rows 1 and 2, which is what the
    // request sequences in the later tests count on.
    EXPECT_EQ(ombrel->StringGrid1->cells(5, 3), QStringLiteral("FALSE"));
    EXPECT_EQ(ombrel->StringGrid2->cells(3, 0), QStringLiteral("SCPI String"));
    // The settings grid keeps the request in column 3 and the stored dialog choices in column 4;
    // its rows run parallel to those of StringGrid1 under the shorter "Ch" names.
    EXPECT_EQ(ombrel->StringGrid2->cells(0, 3), QStringLiteral("Ch 3"));
    EXPECT_EQ(ombrel->Notebook1->activePage(), QStringLiteral("User"));
    EXPECT_EQ(ombrel->Label2->caption(), QStringLiteral("Channel"));
    EXPECT_FALSE(ombrel->IAmTheServer->isVisible());
    // Placing the window must put nothing on the line; the first byte belongs to Start.
    EXPECT_FALSE(sim.waitForBytes(1, 50));
    ombrel->Button6Click();
    EXPECT_EQ(ombrel->Notebook1->activePage(), QStringLiteral("NewSettings"));
    ombrel->Button13Click();
    EXPECT_EQ(ombrel->Notebook1->activePage(), QStringLiteral("Probes"));
    ombrel->Button16Click();
    EXPECT_EQ(ombrel->Notebook1->activePage(), QStringLiteral("display"));
}

TEST_F(OmbrelWindowTest, TheStartSequenceWithTwoProbesThenChannelsOneAndTenInTurn)
{
    // Two probes of different types, so that a name, serial number or type filed in the wrong row
    // or column is noticed.
    sim.change([](OmbrelInstrument& o) {
        o.probes = {{"PRT-A", "S100", "PRT"}, {"TC-B", "S200", "Thermocouple"}};
    });
    ombrel->Button1Click();
    ASSERT_EQ(ombrel->port().lineSettings(), (LineSettings{9600, 8, 'N', 1}));
    EXPECT_EQ(ombrel->Label11->caption(), QStringLiteral("Port Open"));
    // Fifteen requests take in the whole start and two and a half rounds of polling: three opening
    // requests, three queries for each of two probes, the expansion count and five readings.
    runUntil([&] { return sim.requestCount() >= 15; });
    const QStringList expected{"OMBR:REM", "*IDN?", "PROB:COUN?", "PROB:NAME1?", "PROB:NAME2?", "PROB:SER1?",
                               "PROB:SER2?", "PROB:TYP1?", "PROB:TYP2?", "OMBR:COUN?", "MEAS:TEMP1?",
                               "MEAS:TEMP10?", "MEAS:TEMP1?", "MEAS:TEMP10?", "MEAS:TEMP1?"};
    // Compares just the beginning, since the last step may have sent more than fifteen requests.
    EXPECT_EQ(sim.receivedText().left(requestsText(expected).size()), requestsText(expected));

    EXPECT_EQ(ombrel->Label16->caption(), QStringLiteral("DRAVENOR,OMBREL-MS,A1234,2.01"));
    EXPECT_EQ(ombrel->Label4->caption(), QStringLiteral("1"));
    // An expansion count of 1 replaces Chan 2 by a block of eight channels starting at Chan 10,
    // with Chan 3 kept last: 1 + 8 + 1 = 10 rows. Row 2 keeps its place as the second channel
    // switched on, which is why the poll goes from Chan 1 to Chan 10.
    EXPECT_EQ(readingRows(ombrel).size(), 10);
    EXPECT_EQ(readingRows(ombrel).first(), QStringLiteral("Chan 1"));
    EXPECT_EQ(readingRows(ombrel).at(1), QStringLiteral("Chan 10"));
    EXPECT_EQ(readingRows(ombrel).last(), QStringLiteral("Chan 3"));
    EXPECT_EQ(ombrel->StringGrid1->cells(1, 1), QStringLiteral("21.000"));
    EXPECT_EQ(ombrel->StringGrid1->cells(1, 2), QStringLiteral("30.000"));
    EXPECT_EQ(ombrel->StringGrid1->cells(2, 1), QString());   // units cleared by the expansion reply
    EXPECT_EQ(ombrel->StringGrid1->cells(1, 3), QString());
    // The key is the identification in lower case with its punctuation gone.
    EXPECT_EQ(ombrel->instrumentKey(), QStringLiteral("dravenorombrelmsa1234201"));

    // A header row and one row per probe, with name, serial number and type in columns 1 to 3.
    EXPECT_EQ(ombrel->StringGrid3->rowCount(), 3);
    EXPECT_EQ(ombrel->StringGrid3->cells(1, 2), QStringLiteral("TC-B"));
    EXPECT_EQ(ombrel->StringGrid3->cells(2, 1), QStringLiteral("S100"));
    EXPECT_EQ(ombrel->StringGrid3->cells(3, 2), QStringLiteral("Thermocouple"));
    const QStringList lines = log();
    EXPECT_TRUE(lines.contains(QStringLiteral("User probe count: 2")));
    EXPECT_TRUE(lines.contains(QStringLiteral("PROB:SER2? : S200")));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const QString& l) { return l.startsWith(QLatin1String("User probe check done: ")); }));

    // Both channels reach the datalogger under the window's prefix.
    TDataloggerWindow* logger = datalogger();
    // Asserted before use, because the lines below go through the pointer.
    ASSERT_NE(logger, nullptr);
    ASSERT_EQ(logger->liveChannelCount(), 2);
    EXPECT_EQ(logger->DataGrid->cells(0, 1), QStringLiteral("1Ombrel  Chan 1 COM7"));
    EXPECT_EQ(logger->DataGrid->cells(0, 2), QStringLiteral("2Ombrel  Chan 10 COM7"));
    EXPECT_TRUE(logger->DataGrid->cells(1, 2).startsWith(QStringLiteral("30")));
}

TEST_F(OmbrelWindowTest, AnIdentificationWithoutTheMakersWordIsAskedAgainAtEveryTick)
{
    sim.change([](OmbrelInstrument& o) { o.identification = "ACME,THERMO,1,1"; });
    ombrel->Button1Click();
    for (int i = 0; i < 6; ++i)
        step();
    QList<QByteArray> requests = sim.requests();
    ASSERT_GE(requests.size(), 5);
    // Takes the remote command off the list, so that the loop below sees nothing but what followed
    // it.
    EXPECT_EQ(requests.takeFirst(), QByteArray("OMBR:REM"));
    for (const QByteArray& r : requests)
        EXPECT_EQ(r, QByteArray("*IDN?"));
    // The reply is shown in the label all the same, but without a key the window does not count as
    // identified, and the sequence stays at this question.
    EXPECT_TRUE(ombrel->instrumentKey().isEmpty());
    EXPECT_EQ(ombrel->Label16->caption(), QStringLiteral("ACME,THERMO,1,1"));
}

TEST_F(OmbrelWindowTest, AnAnswerToTheRemoteCommandShiftsNoReply)
{
    // The simulator now answers a command that the window expects no answer to. Taken for the
    // identification, that "OK" would push each later reply one question further on.
    sim.change([](OmbrelInstrument& o) { o.acknowledging = true; });
    ombrel->Button1Click();
    runUntil([&] { return !ombrel->StringGrid1->cells(1, 2).isEmpty(); });
    EXPECT_EQ(ombrel->Label16->caption(), QStringLiteral("DRAVENOR,OMBREL-MS,A1234,2.01"));
    EXPECT_EQ(ombrel->Label4->caption(), QStringLiteral("1"));
    EXPECT_EQ(readingRows(ombrel).size(), 10);
    // Every channel's reading in its own row, round after round.
    runUntil([&] { return sim.requests().count("MEAS:TEMP1?") >= 3; });
    EXPECT_EQ(ombrel->StringGrid1->cells(1, 1), QStringLiteral("21.000"));
    EXPECT_EQ(ombrel->StringGrid1->cells(1, 2), QStringLiteral("30.000"));
    // The acknowledgement was logged and dropped.
    EXPECT_TRUE(log().contains(QStringLiteral("OK")));
}

TEST_F(OmbrelWindowTest, FifteenSecondsOfSilenceRestartAtTheIdentification)
{
    startPolling();
    // A value other than 0, so that the last line of this test can tell that the new start
    // sequence reset the units.
    ombrel->ChannelUnits[0] = 3;
    sim.change([](OmbrelInstrument& o) { o.silent = true; });
    // Forgets the *IDN? of the first start; otherwise the wait below would end at once.
    sim.clearRecords();
    // At two seconds a step the silence passes fifteen seconds at the eighth step, well within the
    // 40 allowed.
    runUntil([&] { return sim.requests().contains("*IDN?"); }, 40);
    ASSERT_TRUE(sim.requests().contains("*IDN?"));
    const QStringList lines = log();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const QString& l) { return l.startsWith(QLatin1String("Restarted: ")); }));
    // The poll position goes back to the first channel too, so the next round does not begin in
    // the middle of the list.
    EXPECT_EQ(ombrel->CurrentChannel, 0);
    // Readings that stopped coming are not left live: the channels on read missing.
    EXPECT_EQ(ombrel->StringGrid1->cells(1, 1), QStringLiteral("-1000"));
    EXPECT_EQ(ombrel->StringGrid1->cells(1, 2), QStringLiteral("-1000"));
    ASSERT_NE(datalogger(), nullptr);
    EXPECT_TRUE(datalogger()->DataGrid->cells(1, 2).startsWith(QStringLiteral("-1000")));
    // The whole sequence runs again once the instrument answers.
    sim.change([](OmbrelInstrument& o) {
        o.silent = false;
        // Differs from the count of the first start, so the new rows show that the expansion count
        // was really asked again and used.
        o.expansion = "2";
    });
    // Two blocks of eight between Chan 1 and Chan 3 make 18 rows. Index 9 comes after Chan 1 and
    // the first block, so it is the first channel of the second block, Chan 20.
    runUntil([&] { return readingRows(ombrel).size() == 18 && !ombrel->StringGrid1->cells(1, 1).isEmpty(); });
    EXPECT_EQ(readingRows(ombrel).at(9), QStringLiteral("Chan 20"));
    EXPECT_TRUE(sim.requests().contains("OMBR:COUN?"));
    EXPECT_EQ(ombrel->ChannelUnits[0], 0);
}

TEST_F(OmbrelWindowTest, ErrorWordsAndTextsWithoutANumberAreSentinelsAndThePollGoesOn)
{
    sim.change([](OmbrelInstrument& o) {
        // A count of 5 adds no block and the three channels stay, so Chan 2 is polled under its
        // own name.
        o.expansion = "5";
        o.texts[1] = "Error 5";
        o.texts[2] = "abc";
    });
    startPolling();
    runUntil([&] { return !ombrel->StringGrid1->cells(1, 2).isEmpty(); });
    // "Error 5" contains a digit, yet the error word decides: the row gets -6000 and not 5. A text
    // with neither an error word nor a number gives -5000, so the two cases stay apart in the
    // grid.
    EXPECT_EQ(ombrel->StringGrid1->cells(1, 1), QStringLiteral("-6000"));
    EXPECT_EQ(ombrel->StringGrid1->cells(1, 2), QStringLiteral("-5000"));
    EXPECT_EQ(readingRows(ombrel), (QStringList{"Chan 1", "Chan 2", "Chan 3"}));
}

TEST_F(OmbrelWindowTest, AReplySplitOverTicksIsOneLineWithoutItsBlanks)
{
    sim.change([](OmbrelInstrument& o) {
        o.expansion = "5";
        o.texts[2] = "2 2.5";
    });
    startPolling();
    // Set once polling runs, so that the start sequence still gets its replies whole.
    sim.setReplySplit(3, 100);
    // Each tick finds another part of a reply, 100 ms of real time after the one before.
    for (int i = 0; i < 40 && ombrel->StringGrid1->cells(1, 2).isEmpty(); ++i) {
        // The parts arrive in real time while step() moves the program's clock, so the loop waits
        // for bytes before it lets a tick read them.
        waitUntil([&] { return ombrel->port().bytesWaiting() > 0; });
        step();
    }
    EXPECT_EQ(ombrel->StringGrid1->cells(1, 2), QStringLiteral("22.5"));
    const QStringList lines = log();
    EXPECT_TRUE(lines.contains(QStringLiteral("22.5")));
    // The list is searched for whole entries, so "22.5" does not match here. An entry "2" or "22"
    // would mean that a part of the reply, or the text up to its blank, had been taken for a line.
    EXPECT_FALSE(lines.contains(QStringLiteral("2")));
    EXPECT_FALSE(lines.contains(QStringLiteral("22")));
}

TEST_F(OmbrelWindowTest, WithEveryChannelOffThePollKeepsAskingTheFirstChannel)
{
    // Switches off the two channels that are on in a new window, which leaves none for the poll to
    // choose.
    ombrel->toggleChannel(0);
    ombrel->toggleChannel(1);
    ombrel->Button1Click();
    runUntil([&] { return sim.requestCount() >= 15; });
    const QList<QByteArray> requests = sim.requests();
    const qsizetype first = requests.indexOf("MEAS:TEMP1?");
    ASSERT_GE(first, 0);
    for (qsizetype i = first; i < requests.size(); ++i)
        EXPECT_EQ(requests[i], QByteArray("MEAS:TEMP1?"));
    // The trend moves on at every fifth reading, with every channel's newest value.
    ASSERT_GE(requests.size() - first, 6);
    EXPECT_GE(ombrel->trendHistory().scrollCounter(), 1);
    EXPECT_EQ(ombrel->trendHistory().values(0).back(), 21.0);
    // Channel index 1 was never read and enters the trend as the missing value -1000, so the
    // curves keep the same length.
    EXPECT_EQ(ombrel->trendHistory().values(1).back(), -1000.0);
}

TEST_F(OmbrelWindowTest, SaveNeedsTheIdentificationAndLoadTakesOnlyRequests)
{
    ombrel->Button15Click();
    EXPECT_EQ(scriptedDialogs().texts(), QStringList{"Please make sure that this Ombrel is running."});
    EXPECT_FALSE(QFile::exists(ombrel->setupFilePath()));
    ombrel->Button14Click();
    // The boxes add up over the test: one from Save, one from Load, both refused before the
    // identification is known.
    EXPECT_EQ(scriptedDialogs().texts().size(), 2);

    startPolling();
    scriptedDialogs().clear();
    ombrel->Button14Click();
    EXPECT_EQ(scriptedDialogs().texts(), QStringList{"Nothing saved for this Ombrel."});

    // Marks the units of row 3, so that a skipped line can be seen to leave them alone.
    ombrel->ChannelUnits[2] = 3;
    writeSetupFile("MEAS:TEMP1? IEC60751(4-Wire),K,460,NORM\r\n"
                   "MEAS:SCAL:RES10? 460,NORM,4\r\n"
                   "*RST\r\n"
                   "none\r\n"
                   "MEAS:TEMP12? IEC60751(4-Wire),C,460,NORM;SYST:PASS 0\r\n");
    scriptedDialogs().clear();
    ombrel->Button14Click();
    EXPECT_EQ(ombrel->StringGrid2->cells(3, 1), QStringLiteral("MEAS:TEMP1? IEC60751(4-Wire),K,460,NORM"));
    EXPECT_EQ(ombrel->ChannelUnits[0], 5);
    EXPECT_EQ(ombrel->StringGrid2->cells(3, 2), QStringLiteral("MEAS:SCAL:RES10? 460,NORM,4"));
    EXPECT_EQ(ombrel->ChannelUnits[1], 2);
    // Skipped lines leave their rows without request, with their flags and units.
    EXPECT_EQ(ombrel->StringGrid2->cells(3, 3), QString());
    EXPECT_EQ(ombrel->ChannelOn[2], 0);
    EXPECT_EQ(ombrel->ChannelUnits[2], 3);
    EXPECT_EQ(ombrel->ChannelOn[3], 0);
    EXPECT_EQ(ombrel->StringGrid2->cells(3, 5), QString());
    ASSERT_EQ(scriptedDialogs().texts().size(), 1);
    EXPECT_TRUE(scriptedDialogs().texts().first().endsWith(QStringLiteral("3, 5")));
    EXPECT_TRUE(log().contains(QStringLiteral("Setup line 3 skipped: *RST")));

    // The requests loaded are what the poll now sends.
    sim.clearRecords();
    // Records were cleared just before, so a match here was sent after the load.
    runUntil([&] { return sim.requests().contains("MEAS:SCAL:RES10? 460,NORM,4"); });
    EXPECT_TRUE(sim.requests().contains("MEAS:TEMP1? IEC60751(4-Wire),K,460,NORM"));
    EXPECT_FALSE(sim.receivedText().contains("*RST"));

    // Save asks before replacing, and writes a line per channel.
    scriptedDialogs().clear();
    ombrel->Button15Click();
    EXPECT_EQ(scriptedDialogs().texts(), QStringList{"Replace existing setup file? "});
    // The answer must be waiting before the click, because the question is asked and answered
    // inside it.
    scriptedDialogs().answerQuestion(DialogButton::Yes);
    ombrel->Button15Click();
    const FileContents saved = readRegularFile(ombrel->setupFilePath(), 4096);
    ASSERT_TRUE(saved.ok());
    EXPECT_TRUE(saved.bytes.startsWith("MEAS:TEMP1? IEC60751(4-Wire),K,460,NORM\r\nMEAS:SCAL:RES10? 460,NORM,4\r\nnone\r\n"));
    // Save writes one line for each of the ten rows, with "none" for a row without a request, so
    // the five-line file grows to ten and keeps the line-to-row match that Load relies on.
    EXPECT_EQ(saved.bytes.count("\r\n"), 10);
}

TEST_F(OmbrelWindowTest, ACurrentInputLineLoadsInMilliampsAndExtraLinesAreIgnored)
{
    // Without expansion channels the third row is Chan 3, the current input, and a fourth line has
    // no row to go to.
    sim.change([](OmbrelInstrument& o) { o.expansion = "0"; });
    startPolling();
    writeSetupFile("none\r\nnone\r\nMEAS:CURR?\r\nMEAS:TEMP1? IEC60751(4-Wire),K,460,NORM\r\n");
    ombrel->Button14Click();
    EXPECT_EQ(ombrel->ChannelUnits[2], 6);
    // The two "none" lines switch off channels that were on, and the third line switches on one
    // that was off.
    EXPECT_EQ(ombrel->ChannelOn, (std::vector<unsigned char>{0, 0, 1}));
    EXPECT_EQ(ombrel->StringGrid1->rowCount(), 4);
    // A line beyond the last row is passed over without being reported, unlike a refused line
    // within the rows.
    EXPECT_TRUE(scriptedDialogs().texts().isEmpty());
    sim.clearRecords();
    runUntil([&] { return ombrel->StringGrid1->cells(1, 3) == QStringLiteral("23.000"); });
    EXPECT_EQ(ombrel->StringGrid1->cells(2, 3), QStringLiteral("mA"));
    EXPECT_TRUE(sim.receivedText().contains("MEAS:CURR?\r"));
}

// ---------------------------------------------------------------- the settings page

class OmbrelSettingsTest : public OmbrelWindowTest {};

TEST_F(OmbrelSettingsTest, TheRtdDialogBuildsTheRequestOfItsChoices)
{
    sim.change([](OmbrelInstrument& o) { o.expansion = "1"; });
    startPolling();
    {
        // The runner is shared by all dialogs and is cleared when this object goes. Each one
        // therefore lives in its own block: an older one destroyed after a newer one was built
        // would take the newer runner away.
        ScriptedChannelDialog dialog([](OmbrelChannelDialog& d) {
            d.UnitsBox->setItemIndex(0);
            d.PrtTypeBox->setItemIndex(0);
            d.CurrentBox->setItemIndex(1);
            d.RangeBox->setItemIndex(0);
        });
        // In the settings grid, releasing the mouse in column 1 opens the RTD dialog and in column
        // 2 the thermocouple or current dialog. Row 2 is Chan 10 here.
        clickCell(ombrel->StringGrid2, 1, 2, true);
        EXPECT_EQ(dialog.opened.heading, QStringLiteral("Channel 10 - Settings for RTD Input"));
        EXPECT_EQ(dialog.opened.units, 1);
        EXPECT_EQ(dialog.opened.rtdType, QStringLiteral("PRT"));
    }
    // Units 0 give K, range 0 gives 115 and current 1 gives ROOT2.
    EXPECT_EQ(ombrel->StringGrid2->cells(3, 2), QStringLiteral("MEAS:TEMP10? IEC60751(3-Wire),K,115,ROOT2"));
    // The choices are kept as box indexes joined by bars, units first, so that the dialog can be
    // opened again as it was left.
    EXPECT_EQ(ombrel->StringGrid2->cells(4, 2), QStringLiteral("0|1|0|0"));
    EXPECT_EQ(ombrel->ChannelUnits[1], 5);
    {
        // Reopened, it shows the stored choices.
        ScriptedChannelDialog dialog({}, false);
        clickCell(ombrel->StringGrid2, 1, 2, true);
        EXPECT_EQ(dialog.opened.units, 0);
    }
    // Cancel leaves the request as OK had built it.
    EXPECT_EQ(ombrel->StringGrid2->cells(3, 2), QStringLiteral("MEAS:TEMP10? IEC60751(3-Wire),K,115,ROOT2"));
    {
        ScriptedChannelDialog dialog([](OmbrelChannelDialog& d) { d.UnitsBox->setItemIndex(3); });
        clickCell(ombrel->StringGrid2, 1, 1, true);
    }
    // With units in ohms the request changes its form, and the boxes left alone supply their
    // defaults, 460 and NORM.
    EXPECT_EQ(ombrel->StringGrid2->cells(3, 1), QStringLiteral("MEAS:SCAL:RES1? 460,NORM,4"));
    EXPECT_EQ(ombrel->ChannelUnits[0], 2);
    {
        ScriptedChannelDialog dialog([](OmbrelChannelDialog& d) { d.RtdTypeBox->setItemIndex(1); });
        clickCell(ombrel->StringGrid2, 1, 3, true);
    }
    // Both blanks after the question mark belong to the expected request; the line is searched for
    // the same bytes at the end of this test.
    EXPECT_EQ(ombrel->StringGrid2->cells(3, 3), QStringLiteral("MEAS:SCAL:RES11?  500000,NORM,4"));
    // OK in the dialog also switches the channel on; row 3 was off when the window opened.
    EXPECT_EQ(ombrel->ChannelOn[2], 1);
    {
        ScriptedChannelDialog dialog({}, false);
        clickCell(ombrel->StringGrid2, 1, 3, true);
        EXPECT_EQ(dialog.opened.rtdType, QStringLiteral("Thermistor"));
        EXPECT_FALSE(dialog.opened.unitsEnabled);
    }
    // The poll sends what the dialogs built, and the units column follows.
    runUntil([&] { return sim.requests().contains("MEAS:TEMP10? IEC60751(3-Wire),K,115,ROOT2"); });
    runUntil([&] { return ombrel->StringGrid1->cells(1, 2) == QStringLiteral("30.000"); });
    EXPECT_EQ(ombrel->StringGrid1->cells(2, 2), QStringLiteral("K"));
    // Waits in real time without another step, since the request may still be on its way when Chan
    // 10's reading shows.
    EXPECT_TRUE(waitUntil([&] { return sim.receivedText().contains("MEAS:SCAL:RES11?  500000,NORM,4\r"); }));
}

TEST_F(OmbrelSettingsTest, TheThermocoupleAndCurrentDialogsAndTheirRefusals)
{
    startPolling();
    {
        ScriptedChannelDialog dialog([](OmbrelChannelDialog& d) {
            d.UnitsBox->setItemIndex(3);
            d.TypeBox->setItemIndex(3);
            d.JunctionBox->setItemIndex(1);
        });
        clickCell(ombrel->StringGrid2, 2, 4, true);
        EXPECT_EQ(dialog.opened.heading, QStringLiteral("Channel 12 - Settings for Thermocouple Input"));
    }
    EXPECT_EQ(ombrel->StringGrid2->cells(3, 4), QStringLiteral("MEAS:VOLT12? NON,TYPE K"));
    // Units index 3 gives code 1 here but code 2 in the RTD dialog, so ChannelUnits holds a code
    // of its own and not the box index.
    EXPECT_EQ(ombrel->ChannelUnits[3], 1);

    // Chan 3 is the last row whatever the expansion count, so its row is worked out from the row
    // count and the name is checked before use.
    const int ch3 = ombrel->StringGrid2->rowCount() - 1;
    ASSERT_EQ(ombrel->StringGrid2->cells(0, ch3), QStringLiteral("Ch 3"));
    {
        // No choices are made: OK on the dialog as it opens is enough to build the request.
        ScriptedChannelDialog dialog;
        clickCell(ombrel->StringGrid2, 2, ch3, true);
        EXPECT_EQ(dialog.opened.heading, QStringLiteral("Channel 3 - Settings for 4-20mA Input"));
        EXPECT_EQ(dialog.opened.units, 3);
    }
    EXPECT_EQ(ombrel->StringGrid2->cells(3, ch3), QStringLiteral("MEAS:CURR?"));
    EXPECT_EQ(ombrel->ChannelUnits[std::size_t(ch3 - 1)], 6);
    {
        // "C" without a probe is refused and the row stays as it was.
        ScriptedChannelDialog dialog([](OmbrelChannelDialog& d) { d.UnitsBox->setItemIndex(1); });
        clickCell(ombrel->StringGrid2, 1, ch3, true);
    }
    EXPECT_EQ(scriptedDialogs().texts(), QStringList{OmbrelProtocol::inputUnitsRefusal});
    // The choices of the accepted dialog are still there, so the refusal came before anything was
    // stored.
    EXPECT_EQ(ombrel->StringGrid2->cells(4, ch3), QStringLiteral("3|0"));
}

TEST_F(OmbrelSettingsTest, AProbeIsChosenByItsPlaceNotByAName)
{
    // "TC-1" occurs in the item of "TC-12": a name search would take the wrong probe.
    sim.change([](OmbrelInstrument& o) {
        o.probes = {{"TC-12", "S1", "Thermocouple"}, {"TC-1", "S2", "Thermocouple"}, {"PRT-9", "S3", "PRT"}};
    });
    startPolling();
    {
        ScriptedChannelDialog dialog([](OmbrelChannelDialog& d) {
            d.UnitsBox->setItemIndex(1);
            d.ProbeBox->setItemIndex(1);
        });
        clickCell(ombrel->StringGrid2, 2, 2, true);
        // The thermocouple dialog offers the thermocouple probes alone, behind "Not Used", so list
        // place 1 is the first of them, TC-12.
        EXPECT_EQ(dialog.opened.probes,
                  (QStringList{"Not Used", "Name: TC-12 (Ser No: S1)", "Name: TC-1 (Ser No: S2)"}));
    }
    EXPECT_EQ(ombrel->StringGrid2->cells(3, 2), QStringLiteral("MEAS:TEMP10? 1,C,INT"));
    {
        ScriptedChannelDialog dialog([](OmbrelChannelDialog& d) { d.ProbeBox->setItemIndex(1); });
        clickCell(ombrel->StringGrid2, 1, 3, true);
        EXPECT_EQ(dialog.opened.probes, (QStringList{"Not Used", "Name: PRT-9| (Ser No: S3)"}));
    }
    // PRT-9 is at place 1 in its filtered list but is the instrument's third probe, and the
    // request must carry the 3. The units were left at the C the dialog opens with.
    EXPECT_EQ(ombrel->StringGrid2->cells(3, 3), QStringLiteral("MEAS:TEMP11? 3,C,460,NORM"));
    {
        // A probe with units in ohms is refused.
        ScriptedChannelDialog dialog([](OmbrelChannelDialog& d) {
            d.UnitsBox->setItemIndex(3);
            d.ProbeBox->setItemIndex(1);
        });
        clickCell(ombrel->StringGrid2, 1, 4, true);
    }
    EXPECT_EQ(scriptedDialogs().texts(), QStringList{OmbrelProtocol::unitsRefusal});
    EXPECT_EQ(ombrel->StringGrid2->cells(3, 4), QString());
}

TEST_F(OmbrelSettingsTest, SwitchingChannelsOnAndOff)
{
    const int ch3 = 3;
    // Pressing the mouse in column 6 of the reading grid toggles the channel, as column 4 of the
    // settings grid does below. Polling was never started, so row 3 is Chan 3.
    clickCell(ombrel->StringGrid1, 6, ch3, false);
    EXPECT_EQ(ombrel->ChannelOn[2], 1);
    EXPECT_EQ(ombrel->StringGrid1->cells(5, ch3), QStringLiteral("TRUE"));
    EXPECT_EQ(ombrel->StringGrid2->cells(3, ch3), QStringLiteral("MEAS:CURR?"));
    // Switching on fills in the default request but leaves the units at 0; the 6 for milliamps
    // comes from the dialog or from a loaded file.
    EXPECT_EQ(ombrel->ChannelUnits[2], 0);
    {
        ScriptedChannelDialog dialog([](OmbrelChannelDialog& d) { d.UnitsBox->setItemIndex(0); });
        clickCell(ombrel->StringGrid2, 2, 1, true);
    }
    // Makes sure there are choices to lose, or the check for an empty cell below would prove
    // nothing.
    ASSERT_FALSE(ombrel->StringGrid2->cells(4, 1).isEmpty());
    // Off erases the request and the choices; on again starts from the default request.
    clickCell(ombrel->StringGrid2, 4, 1, false);
    EXPECT_EQ(ombrel->ChannelOn[0], 0);
    EXPECT_EQ(ombrel->StringGrid2->cells(3, 1), QString());
    EXPECT_EQ(ombrel->StringGrid2->cells(4, 1), QString());
    EXPECT_EQ(ombrel->ChannelUnits[0], 0);
    EXPECT_EQ(ombrel->StringGrid1->cells(5, 1), QStringLiteral("FALSE"));
    clickCell(ombrel->StringGrid2, 4, 1, false);
    EXPECT_EQ(ombrel->ChannelOn[0], 1);
    EXPECT_EQ(ombrel->requestOf(0), QStringLiteral("MEAS:TEMP1?"));
}


// ---------------------------------------------------------------- what the line brings

// The instrument holds its replies and the test lets them out, reply by reply, before each
// step; rows 1 and 2 (Chan 1 reading 21.000, Chan 10 reading 30.000) are looked at after
// every step.
class OmbrelLineTest : public OmbrelWindowTest {
protected:
    void SetUp() override
    {
        OmbrelWindowTest::SetUp();
        // A single probe gives a single name query, the one whose answer the tests below delay.
        sim.change([](OmbrelInstrument& o) { o.probes = {{"PRT-A", "S100", "PRT"}}; });
    }
    // Lets out every reply held, in order, as far as `hold` allows the oldest one to go.
    void letOut(const std::function<bool(int request)>& hold)
    {
        // The simulator answers a request a moment before it records it: `hold` may look the
        // request up.
        const auto heard = [&](int request) { return waitUntil([&] { return sim.requestsInAll() > request; }); };
        // Replies leave strictly in the order of their requests: as soon as `hold` keeps the
        // oldest one, everything behind it waits too. A negative number means that nothing is
        // held, and release(-1) lets the whole oldest reply go.
        for (int oldest = sim.oldestHeldReply(); oldest >= 0 && heard(oldest) && !hold(oldest);
             oldest = sim.oldestHeldReply())
            release(-1);
    }
    // Lets out bytes of the oldest reply held and waits until they are on the line.
    void release(qsizetype bytes)
    {
        const qint64 sent = sim.bytesSentInAll() + sim.releaseHeldBytes(bytes);
        ASSERT_TRUE(waitUntil([&] { return sim.bytesSentInAll() >= sent; }));
    }
    // What a reading row may show: its own value, nothing yet, or missing.
    void lookAtRows()
    {
        static const QStringList own[] = {{"", "-1000", "21.000"}, {"", "-1000", "30.000"}};
        for (int row = 1; row <= 2; ++row) {
            const QString shown = ombrel->StringGrid1->cells(1, row);
            // Wrong values are collected instead of failing at once, so one that shows for a
            // single step is still reported after a later reading has overwritten it.
            if (!own[row - 1].contains(shown))
                wrongValues << QStringLiteral("row %1 showed %2").arg(row).arg(shown);
        }
    }
    bool reading() const
    {
        return ombrel->StringGrid1->cells(1, 1) == QStringLiteral("21.000")
               && ombrel->StringGrid1->cells(1, 2) == QStringLiteral("30.000");
    }
    // A request's number as the held replies count them, from the requests since `from`; -1
    // until it was heard.
    int requestIndex(const QByteArray& request, int from = 0) const
    {
        // Records can be cleared while the held replies are numbered from the first request on.
        // With 40 requests in all and 12 recorded, the records begin at 28, so a match at place 3
        // is request 31, and a search from 30 starts at place 2.
        const int recordsBegin = sim.requestsInAll() - sim.requestCount();
        const qsizetype at = sim.requests().indexOf(request, std::max(from - recordsBegin, 0));
        return at < 0 ? -1 : recordsBegin + int(at);
    }

    QStringList wrongValues;
};

// How the answer to the first user-probe name query comes.
struct LateProbeName {
    // Also becomes part of the test's name, where GoogleTest accepts no blanks or punctuation.
    const char* what;
    qint64 lateMs;        // held this long after it was asked
    qsizetype firstPart;  // 0: in one piece; else the bytes before a pause longer than a tick
};

class OmbrelProbeNameTest : public OmbrelLineTest, public ::testing::WithParamInterface<LateProbeName> {};

TEST_P(OmbrelProbeNameTest, IsFiledAsTheProbeNameAndNeverAsAReading)
{
    const LateProbeName& c = GetParam();
    sim.holdReplies(true);
    ombrel->Button1Click();
    qint64 askedAt = -1;
    bool firstPartOut = false;
    qint64 restDueAt = 0;
    int nameAsked = -1;
    // Stays 0 until the name shows in the probe grid, then holds how often it had been asked by
    // that time.
    int askedWhenFiled = 0;
    // Ends once the name is filed and both channels read right; the limit of 80 steps turns a
    // stalled sequence into failed checks below.
    for (int i = 0; i < 80 && !(askedWhenFiled > 0 && reading()); ++i) {
        letOut([&](int request) {
            // Looked up once and then kept. Until the query is heard the number is -1, which
            // matches no reply, so the earlier replies pass.
            if (nameAsked < 0)
                nameAsked = requestIndex("PROB:NAME1?");
            if (request != nameAsked)
                return false;
            const qint64 now = Clock::monotonicMs();
            if (askedAt < 0)
                askedAt = now;
            // Counted from the first time the held answer is seen. At two seconds a step, 17000 ms
            // are not yet over after eight steps (16000) and are after nine (18000).
            if (now - askedAt < c.lateMs)
                return true;
            if (c.firstPart > 0 && !firstPartOut) {
                // Lets out two bytes, "PR" of "PRT-A", and keeps the rest for 2500 ms, longer than
                // the 2000 ms of a step, so that a tick meets the unfinished line.
                release(c.firstPart);
                firstPartOut = true;
                restDueAt = now + 2500;
                return true;
            }
            // An answer in one piece is let go here; the rest of a split one waits until it is
            // due.
            return c.firstPart > 0 && now < restDueAt;
        });
        step();
        lookAtRows();
        if (askedWhenFiled == 0 && !ombrel->StringGrid3->cells(1, 1).isEmpty()) {
            EXPECT_EQ(ombrel->StringGrid3->cells(1, 1), QStringLiteral("PRT-A"));
            askedWhenFiled = int(sim.requests().count("PROB:NAME1?"));
        }
    }
    // Filed from the question it answers, before the instrument was asked it again.
    EXPECT_EQ(askedWhenFiled, 1);
    EXPECT_TRUE(log().contains(QStringLiteral("PROB:NAME1? : PRT-A")));
    EXPECT_TRUE(reading());
    EXPECT_EQ(readingRows(ombrel).at(1), QStringLiteral("Chan 10"));
    EXPECT_EQ(ombrel->StringGrid3->cells(2, 1), QStringLiteral("S100"));
    EXPECT_EQ(ombrel->StringGrid3->cells(3, 1), QStringLiteral("PRT"));
    EXPECT_TRUE(wrongValues.isEmpty()) << wrongValues.join(QStringLiteral("; ")).toStdString();
}

// The first case is later than the fifteen seconds of silence that restart a running poll, and the
// name must still be filed from its first query. The second is not late but arrives unfinished.
INSTANTIATE_TEST_SUITE_P(Answers, OmbrelProbeNameTest,
                         ::testing::Values(LateProbeName{"LaterThanTheWait", 17000, 0},
                                           LateProbeName{"InTwoPartsOverATick", 0, 2}),
                         [](const ::testing::TestParamInfo<LateProbeName>& info) {
                             return std::string(info.param.what);
                         });

// No user probes: the probe count "0" is held past the time it is owed, and the expansion
// count is asked meanwhile; then both come, read at one tick. The first line answers the count
// given up on: taken for the expansion count, "0" would give Chan 2 the row Chan 10 reads.
TEST_F(OmbrelLineTest, AProbeCountThatComesWithTheExpansionCountIsNotTakenForIt)
{
    sim.change([](OmbrelInstrument& o) { o.probes.clear(); });
    sim.holdReplies(true);
    ombrel->Button1Click();
    int countAsked = -1;
    for (int i = 0; i < 80 && !reading(); ++i) {
        letOut([&](int request) {
            if (countAsked < 0)
                countAsked = requestIndex("PROB:COUN?");
            // Both replies go in the same call once the expansion count has been asked, so the
            // next tick finds two lines waiting.
            return request == countAsked && requestIndex("OMBR:COUN?") < 0;
        });
        step();
        lookAtRows();
    }
    // The whole entry is compared: nothing stands after the colon, which shows that the count had
    // been given up on and not read as 0.
    EXPECT_TRUE(log().contains(QStringLiteral("User probe count: ")));
    EXPECT_TRUE(reading());
    EXPECT_EQ(ombrel->Label4->caption(), QStringLiteral("1"));
    EXPECT_EQ(readingRows(ombrel).at(1), QStringLiteral("Chan 10"));
    EXPECT_TRUE(wrongValues.isEmpty()) << wrongValues.join(QStringLiteral("; ")).toStdString();
}

TEST_F(OmbrelLineTest, ALineThatCannotBeTheAnswerIsDroppedAndTheAnswerAfterItFiled)
{
    struct Case {
        const char* what;
        QByteArray line;   // sent ahead of Chan 10's answer
    };
    // The first three are complete lines. The last has no line end, so it runs together with the
    // answer that follows it.
    const Case cases[] = {
        {"an echo of the request", "MEAS:TEMP10?\r"},
        {"a noise line", "#?~noise\r"},
        {"a bare line end", "\r"},
        {"a stray byte in front of the answer", "\xFF"},
    };
    startPolling();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim.holdReplies(true);
        // Keeps the search below away from the requests of the start and of the cases before.
        const int from = sim.requestsInAll();
        int asked = -1;
        bool sent = false;
        // A fixed number of steps, because both rows may already show their values from before and
        // reading() would end the loop too early. What counts is that no step shows a wrong value.
        for (int i = 0; i < 12; ++i) {
            letOut([&](int request) {
                // The first one held: a request heard as the hold began may have been answered.
                if (asked < 0)
                    asked = requestIndex("MEAS:TEMP10?", std::max(from, request));
                if (request != asked || sent)
                    return false;
                // Goes straight onto the line, past the replies still held, and so arrives ahead
                // of Chan 10's answer.
                sim.send(c.line);
                sent = true;
                return true;   // the answer comes at the next step, after the line
            });
            step();
            lookAtRows();
        }
        EXPECT_TRUE(sent);
        EXPECT_TRUE(reading());
        EXPECT_TRUE(wrongValues.isEmpty()) << wrongValues.join(QStringLiteral("; ")).toStdString();
        sim.holdReplies(false);
        // Each case starts with an empty list, so a wrong value is reported under the case that
        // caused it.
        wrongValues.clear();
    }
}

}
