/*
 * Checks the Vexa-7 protocol functions by plain calls, then drives the instrument window against a
 * simulated thermometer and compares the bytes on the line with what the window shows. The fixture
 * supplies the window as vexa and the simulator as sim. A typical window test clicks Button1 to
 * open the port, lets runUntil go on until a cell, a timer or a request shows the wanted state,
 * then changes the simulator's answers or moves the clock and reads the grid, labels, log and
 * datalogger. Where only later traffic matters, the simulator's records are cleared first, so the
 * start sequence does not count.
 */
#include "app/main_form.h"
#include "devices/switchbox/vexa7_protocol.h"
#include "devices/switchbox/vexa7_window.h"
#include "forms/forms.h"
#include "interface/interface_window.h"
#include "interface/select_units_window.h"
#include "locale_guard.h"
#include "logger/datalogger_window.h"
#include "platform/clock.h"
#include "platform/port_names.h"
#include "services/frame_state.h"
#include "services/text_tables.h"
#include "sim/vexa7_simulator.h"
#include "support/scripted_dialogs.h"
#include "support/started_program.h"
#include "support/wait_until.h"
#include "vexa7_test_support.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace {

using namespace Vexa7Protocol;

TEST(Vexa7ProtocolTest, TheChannelListFollowsWhatTheInputsCarry)
{
    struct Case {
        InputChoices inputs;
        QStringList names;
        int aChannels;
    };
    // Both ends are included: numbered("A", 0, 4) gives the five names A0 to A4.
    const auto numbered = [](const char* stem, int first, int last) {
        QStringList names;
        for (int i = first; i <= last; ++i)
            names << QString::fromLatin1(stem) + QString::number(i);
        return names;
    };
    // The last column counts the A names at the front of the list, not the whole list: the
    // expansion card alone gives six names, five of them on A. The second and third cases expect
    // the same list, so a box on A changes nothing while onlyExpansionCard is set. A box replaces
    // the plain A0 or B0 by numbers 1 to 8, and a slave carries them on to 16.
    const Case cases[] = {
        {{}, {"A0", "B0"}, 1},
        {{.onlyExpansionCard = true}, numbered("A", 0, 4) << "B0", 5},
        {{.onlyExpansionCard = true, .boxOnA = true}, numbered("A", 0, 4) << "B0", 5},
        {{.boxOnA = true}, numbered("A", 1, 8) << "B0", 8},
        {{.boxOnA = true, .slaveOnA = true, .boxOnB = true}, numbered("A", 1, 16) + numbered("B", 1, 8), 16},
        {{.boxOnB = true, .slaveOnB = true}, QStringList{"A0"} + numbered("B", 1, 16), 1},
        {{.expansionPlusBoxes = true}, QStringList{"A0", "B0"} + numbered("AS", 1, 4), 1},
    };
    for (const Case& c : cases) {
        const ChannelList list = channelList(c.inputs);
        // The expected names are the failure message, as the loop gives no other sign of which
        // case failed.
        EXPECT_EQ(list.names, c.names) << c.names.join(',').toStdString();
        EXPECT_EQ(list.aChannelCount, c.aChannels) << c.names.join(',').toStdString();
    }

    // What a measurement request names.
    const InputChoices plain;
    const InputChoices card{.onlyExpansionCard = true};
    // With both choices set the box channels come first, then B0, then the expansion ones: index 4
    // is A5, index 8 is B0 and index 10 is AS2.
    const InputChoices expansion{.boxOnA = true, .expansionPlusBoxes = true};
    const ChannelList plainList = channelList(plain);
    const ChannelList cardList = channelList(card);
    const ChannelList expansionList = channelList(expansion);
    // The index is the zero-based place in the channel list. The result is the input named to the
    // instrument, which can differ from the channel's own name.
    EXPECT_EQ(measuredInput(plainList, 0, plain), "A0");
    EXPECT_EQ(measuredInput(plainList, 1, plain), "B0");
    EXPECT_EQ(measuredInput(cardList, 3, card), "A3");
    EXPECT_EQ(measuredInput(expansionList, 4, expansion), "A0");   // A5 through the box
    EXPECT_EQ(measuredInput(expansionList, 8, expansion), "B0");
    EXPECT_EQ(measuredInput(expansionList, 10, expansion), "A2");  // AS2
}

TEST(Vexa7ProtocolTest, UnitsCommandsAndInputConfigurations)
{
    EXPECT_EQ(unitsCommand(0), QStringLiteral("SENSE:TEMP:UNIT C\n"));
    EXPECT_EQ(unitsCommand(1), QStringLiteral("SENSE:TEMP:UNIT F\n"));
    EXPECT_EQ(unitsCommand(2), QStringLiteral("SENSE:TEMP:UNIT K\n"));
    // Units 3 stand for probe output, which has no temperature unit to select, so the command is
    // empty. With the second argument true the same units ask for kelvin; the restart of channel
    // B0 in the silence test puts that command on the line.
    EXPECT_EQ(unitsCommand(3), QString());
    EXPECT_EQ(unitsCommand(3, true), QStringLiteral("SENSE:TEMP:UNIT K\n"));

    const InputConfiguration prt = inputConfiguration(QStringLiteral("TEMP:RTDPT100,3,4,+I,0"));
    EXPECT_EQ(prt.kind, QStringLiteral("PT100"));
    EXPECT_EQ(prt.resistanceProbe, true);
    const InputConfiguration internal = inputConfiguration(QStringLiteral("TEMP:TCK,INT"));
    EXPECT_EQ(internal.kind, QStringLiteral("TC"));
    EXPECT_EQ(internal.resistanceProbe, false);
    // An internal reference ends the detail in ",0". The external one keeps its own last number,
    // here 3, and so must not end that way.
    EXPECT_TRUE(internal.detail.endsWith(QStringLiteral(",0")));
    EXPECT_FALSE(inputConfiguration(QStringLiteral("TEMP:TCK,Ext,3")).detail.endsWith(QStringLiteral(",0")));
    EXPECT_FALSE(inputConfiguration(QStringLiteral("?")).resistanceProbe);
}

// Adds nothing to the shared fixture; it only gives the window tests a suite name of their own.
class Vexa7WindowTest : public Vexa7Test {};

TEST_F(Vexa7WindowTest, ANewWindowIsIdleWithOnlyHeadersAndNoBoxes)
{
    EXPECT_EQ(vexa->Notebook1->activePage(), QStringLiteral("User"));
    // Row 0 holds the headings and row 1 is still blank, because channel names are filled in when
    // the measuring starts.
    EXPECT_EQ(vexa->StringGrid1->rowCount(), 2);
    EXPECT_EQ(vexa->StringGrid1->cells(1, 0), QStringLiteral("Value"));
    EXPECT_EQ(vexa->StringGrid1->cells(0, 1), QString());
    EXPECT_EQ(vexa->Panel2->caption(), QStringLiteral("Dravenor Vexa-7 Thermometer"));
    EXPECT_EQ(vexa->SBoxA->items(), QStringList{"None"});
    EXPECT_EQ(vexa->SBoxB->text(), QStringLiteral("None"));
    QStringList ports = InterfaceWindow->ComboBox1->items();
    // The last entry of the interface window's port list is not offered here, so it is taken off
    // before the two lists are compared.
    ports.removeLast();
    EXPECT_EQ(vexa->ComboBox29->items(), ports);
    EXPECT_EQ(vexa->ComboBox30->itemIndex(), 0);
    EXPECT_FALSE(vexa->IAmTheServer->isVisible());
    EXPECT_FALSE(vexa->Timer1->enabled());
    EXPECT_FALSE(vexa->Timer2->enabled());
    // Creating the window must leave the line quiet: no byte may come within 50 ms.
    EXPECT_FALSE(sim.waitForBytes(1, 50));
    // Pages keep the heading; Setup shows the boxes.
    vexa->Button6Click();
    EXPECT_EQ(vexa->Notebook1->activePage(), QStringLiteral("Boxes"));
    vexa->Button4Click();
    EXPECT_EQ(vexa->Notebook1->activePage(), QStringLiteral("Graph"));
    EXPECT_EQ(vexa->Panel2->caption(), QStringLiteral("Dravenor Vexa-7 Thermometer"));
}

TEST_F(Vexa7WindowTest, TheStartSequenceGoesOutByteForByte)
{
    // Set before the start, because the window asks for each input's configuration only once in
    // the sequence below.
    sim.setConfiguration('B', "TEMP:TC K,INT");
    vexa->Button1Click();
    EXPECT_EQ(*vexa->port().lineSettings(), (LineSettings{9600, 8, 'N', 1}));
    EXPECT_TRUE(vexa->port().rtsRaised());
    EXPECT_EQ(vexa->Label11->caption(), QStringLiteral("COM6 Port OPEN"));
    EXPECT_EQ(vexa->ChannelNames, (QStringList{"A0", "B0"}));
    EXPECT_EQ(vexa->StringGrid1->cells(0, 2), QStringLiteral("B0"));
    EXPECT_EQ(vexa->StringGrid1->cells(5, 1), QStringLiteral("TRUE"));
    EXPECT_EQ(vexa->StringGrid1->cells(5, 2), QStringLiteral("TRUE"));
    // A0 starts in Celsius (0) and B0 on probe output (3). This is why the sequence below selects
    // a unit for A0 and sends a FETCH for B0.
    EXPECT_EQ(vexa->ChannelUnits, (std::vector<int>{0, 3}));
    // The measurement of A0 is the last command of the expected text, so waiting for it gives the
    // whole sequence time to go out.
    runUntil([&] { return sim.receivedText().count("MEASURE:CHANNEL? A0") == 1; });

    // Each command is followed by one line feed more than its own line end, hence the doubled
    // ones. B0 is measured before A0. As a thermocouple on probe output it is read with
    // FETCH:VOLT?, while A0 gets its unit command just ahead of its measurement.
    const QByteArray expected = "System:Remote\r\n\n"
                                "*IDN?\n\n"
                                "CONF:CHAN A0\n\n"
                                "CONF?\n\n"
                                "CONF:CHAN B0\n\n"
                                "CONF?\n\n"
                                "MEASURE:CHANNEL? B0\n\n"
                                "FETCH:VOLT?\n\n"
                                "SENSE:TEMP:UNIT C\n\n"
                                "MEASURE:CHANNEL? A0\n\n";
    EXPECT_EQ(sim.receivedText(), expected);
    EXPECT_EQ(vexa->Label16->caption(), QStringLiteral("DRAVENOR,VEXA-7,70412,2.10"));
    EXPECT_EQ(vexa->Label6->caption(), QStringLiteral("PT100"));
    EXPECT_EQ(vexa->Label7->caption(), QStringLiteral("TC"));
    EXPECT_EQ(vexa->ResistanceProbe, (std::vector<int>{1, 0}));
    // The log shows each command without its line ends, and each reply.
    const QStringList log = vexa->Memo1->lines().toStringList();
    // System:Remote has no reply line under it; the first reply in the log is the identification.
    EXPECT_EQ(log.mid(0, 4), (QStringList{"System:Remote", "*IDN?", "DRAVENOR,VEXA-7,70412,2.10", "CONF:CHAN A0"}));
}

TEST_F(Vexa7WindowTest, ACelsiusReadingFillsItsRowAndReachesTheDatalogger)
{
    // With a comma as the decimal separator the grid and the datalogger show 23,456, while Label1
    // keeps the reply with its point, as it came over the line.
    LocaleGuard comma(QLatin1Char(','));
    vexa->Button1Click();
    runUntil([&] { return !vexa->StringGrid1->cells(1, 1).isEmpty(); });
    EXPECT_EQ(vexa->StringGrid1->cells(1, 1), QStringLiteral("23,456"));
    EXPECT_EQ(vexa->StringGrid1->cells(2, 1), QStringLiteral("C"));
    EXPECT_FALSE(vexa->StringGrid1->cells(3, 1).isEmpty());
    EXPECT_FALSE(vexa->StringGrid1->cells(4, 1).isEmpty());
    EXPECT_EQ(vexa->Label2->caption(), QStringLiteral("0"));
    EXPECT_EQ(vexa->Label1->caption(), QStringLiteral("A0,23.456"));

    TDataloggerWindow* logger = datalogger();
    // A missing logger must end the test here, since the lines below go through the pointer.
    ASSERT_NE(logger, nullptr);
    ASSERT_EQ(logger->liveChannelCount(), 2);
    EXPECT_EQ(logger->DataGrid->cells(0, 1), QStringLiteral("1 Vexa-7  A0 COM6"));
    EXPECT_TRUE(logger->DataGrid->cells(1, 1).startsWith(QStringLiteral("23,456")));
    EXPECT_EQ(logger->DataGrid->cells(0, 2), QStringLiteral("2 Vexa-7  B0 COM6"));
}

TEST_F(Vexa7WindowTest, AProbeOutputChannelIsFetchedAndAReplyWithoutANumberIsMinus1000)
{
    vexa->Button1Click();
    runUntil([&] { return !vexa->StringGrid1->cells(1, 2).isEmpty(); });
    // The expected value is 100 ohms plus 0.385 ohms per degree: 100 + 24.5 * 0.385 = 109.4325.
    EXPECT_EQ(vexa->StringGrid1->cells(1, 2), QStringLiteral("109.4325"));   // 24.5 C as a Pt100
    EXPECT_EQ(vexa->StringGrid1->cells(2, 2), QStringLiteral("Probe"));
    EXPECT_TRUE(sim.receivedText().contains("FETCH:FRES?\n\n"));

    // Twelve digits are refused just as letters are: both must end as -1000 in the grid, while
    // Label1 still shows the text that was received.
    for (const QByteArray& text : {QByteArray("abc"), QByteArray("123456789012")}) {
        sim.setValueText("B0", text);
        runUntil([&] { return vexa->StringGrid1->cells(1, 2) == QStringLiteral("-1000"); });
        EXPECT_EQ(vexa->StringGrid1->cells(1, 2), QStringLiteral("-1000")) << text.constData();
        EXPECT_EQ(vexa->Label1->caption(), QStringLiteral("B0,") + QString::fromLatin1(text));
        sim.setValue("B0", 24.5);
        // Waits until the good value is back in the cell. Otherwise the -1000 of the first text
        // would end the wait of the second one at once, and that text would go untested.
        runUntil([&] { return vexa->StringGrid1->cells(1, 2) != QStringLiteral("-1000"); });
    }
}

TEST_F(Vexa7WindowTest, TheUnitsDialogSetsAChannelsUnitsUntilTheChannelListIsBuiltAgain)
{
    vexa->Button1Click();
    runUntil([&] { return !vexa->StringGrid1->cells(1, 2).isEmpty(); });
    // Row 2 is B0, and the second argument picks units 2, kelvin. The returned 3 is the choice the
    // dialog showed when it opened.
    EXPECT_EQ(chooseUnitsInDialog(2, 2), 3);   // the dialog opened on "Probe Output"
    EXPECT_EQ(SelectUnitsWindow->Label1->caption(), vexa->caption());
    EXPECT_EQ(SelectUnitsWindow->Label2->caption(), QStringLiteral("B0"));
    // The channel is given by its zero-based index, so B0 in grid row 2 reads 1 here.
    EXPECT_EQ(vexa->ChannelLabel->caption(), QStringLiteral("1"));
    EXPECT_EQ(vexa->UnitLabel->caption(), QStringLiteral("2"));
    EXPECT_EQ(vexa->ChannelUnits, (std::vector<int>{0, 2}));

    sim.clearRecords();
    runUntil([&] { return vexa->StringGrid1->cells(2, 2) == QStringLiteral("K"); });
    // 24.5 C is 24.5 + 273.15 = 297.650 K.
    EXPECT_EQ(vexa->StringGrid1->cells(1, 2), QStringLiteral("297.650"));
    EXPECT_TRUE(sim.receivedText().contains("SENSE:TEMP:UNIT K\n\nMEASURE:CHANNEL? B0\n\n"));
    // A temperature unit makes the measurement's own reply the reading, so no FETCH may follow
    // once B0 has left probe output.
    EXPECT_FALSE(sim.receivedText().contains("FETCH"));

    // Interface builds the list again: back to probe output.
    vexa->Button2Click();
    EXPECT_EQ(vexa->ChannelUnits, (std::vector<int>{0, 3}));
    EXPECT_EQ(vexa->Notebook1->activePage(), QStringLiteral("User"));
}

TEST_F(Vexa7WindowTest, FifteenSecondsOfSilenceAskAgainThenRestartTheMeasuring)
{
    vexa->Button1Click();
    runUntil([&] { return !vexa->StringGrid1->cells(1, 1).isEmpty(); });
    sim.setSilent(true);
    // The silence has to meet a measurement that is waiting for its reply, not a unit command,
    // because the checks below compare the repeated request with this one.
    runUntil([&] { return vexa->Timer1->enabled() && vexa->lastRequest().startsWith("MEASURE"); });
    // Which channel is caught depends on where the cycle stood, so it is noted here and the later
    // expectations are worked out from it.
    const int channel = vexa->CurrentChannel;
    const QByteArray asked = vexa->lastRequest();
    ASSERT_TRUE(answered(sim, *vexa));
    sim.clearRecords();
    // Restarts are counted by their lines in the log.
    const auto restarts = [&] { return vexa->Memo1->lines().toStringList().filter(QStringLiteral("Restarted: ")).size(); };
    // The limit is approached from both sides: 14000 ms is still too early for a restart, and 1001
    // ms more make 15001, just past the 15 seconds. The clock is moved by hand, so each step needs
    // its own pollTick to be noticed.
    Clock::advanceMs(14000);
    vexa->pollTick();
    EXPECT_EQ(restarts(), 0);
    Clock::advanceMs(1001);
    vexa->pollTick();
    EXPECT_EQ(restarts(), 1);
    // Readings that stopped coming are not left live: both rows read missing until a reply comes.
    EXPECT_EQ(vexa->StringGrid1->cells(1, 1), QStringLiteral("-1000"));
    EXPECT_EQ(vexa->StringGrid1->cells(1, 2), QStringLiteral("-1000"));
    ASSERT_NE(datalogger(), nullptr);
    EXPECT_TRUE(datalogger()->DataGrid->cells(1, 1).startsWith(QStringLiteral("-1000")));
    EXPECT_TRUE(datalogger()->DataGrid->cells(1, 2).startsWith(QStringLiteral("-1000")));
    // The measurement given up on may still be answered: it is asked again at once, for the
    // same channel.
    ASSERT_TRUE(sim.waitForBytes(int(asked.size())));
    EXPECT_EQ(sim.receivedText(), asked);
    EXPECT_EQ(vexa->CurrentChannel, channel);

    // Silent through that second wait: restarted on the other of the first two channels,
    // asked once the answer given up on can no longer come. The request asked again is
    // taken off the line whole before the records are cleared: its bytes come before it
    // counts as a request, and counted after the clearing it would pass for one of the next.
    ASSERT_TRUE(answered(sim, *vexa));
    sim.clearRecords();
    Clock::advanceMs(15001);
    vexa->pollTick();
    EXPECT_EQ(restarts(), 2);
    // The restart goes to the other of the two channels: from 1 to 0, and from 0 to 1.
    const int restarted = channel == 1 ? 0 : 1;
    EXPECT_EQ(vexa->CurrentChannel, restarted);
    ASSERT_TRUE(answered(sim, *vexa));
    // The restart is already logged and the channel changed, yet nothing may be sent while the
    // answer given up on could still come and be taken for the new channel's.
    EXPECT_TRUE(sim.receivedText().isEmpty());
    ASSERT_TRUE(vexa->session().holdingForLateAnswer());
    // Moves the clock over the whole hold, so that the next tick may send.
    Clock::advanceMs(vexa->session().lateAnswerHoldMs());
    vexa->pollTick();
    ASSERT_TRUE(sim.waitForRequests(4));
    // Two commands with two line feeds each make the four requests waited for above, as the empty
    // line after a command counts too. For B0, which is on probe output, the restart selects
    // kelvin.
    EXPECT_EQ(sim.receivedText(), QByteArray("SENSE:TEMP:UNIT ") + (restarted == 0 ? "C" : "K")
                                      + "\n\nMEASURE:CHANNEL? " + (restarted == 0 ? "A0" : "B0") + "\n\n");
    EXPECT_TRUE(vexa->Timer1->enabled());

    // Still silent: that measurement is asked again 15 s later, at once.
    sim.clearRecords();
    Clock::advanceMs(15001);
    vexa->pollTick();
    EXPECT_TRUE(sim.waitForRequests(2));
    // This repeat is the measurement alone, without its unit command, so it counts as two requests
    // where the restart before it counted as four.
    EXPECT_EQ(sim.receivedText(), QByteArray("MEASURE:CHANNEL? ") + (restarted == 0 ? "A0" : "B0") + "\n\n");
    EXPECT_EQ(restarts(), 3);
}

TEST_F(Vexa7WindowTest, ClosingSendsLocalAndRemoveAnsweredNoKeepsThePortOpen)
{
    vexa->Button1Click();
    runUntil([&] { return !vexa->StringGrid1->cells(1, 1).isEmpty(); });
    vexa->Button5Click();   // unscripted: No
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("question")), QStringList{MessageTexts[15].current});
    EXPECT_TRUE(vexa->port().isOpen());

    sim.clearRecords();
    // The answer is set before the click, because the question is asked while the click is being
    // handled.
    scriptedDialogs().answerQuestion(DialogButton::Yes);
    vexa->Button5Click();
    // SYSTEM:LOCAL and its line feed are 13 bytes. Unlike the commands of the cycle, it goes out
    // without a second line feed.
    ASSERT_TRUE(sim.waitForBytes(13));
    EXPECT_EQ(sim.receivedText(), QByteArray("SYSTEM:LOCAL\n"));
    EXPECT_EQ(MainForm->findChildByCaption(QStringLiteral("Dravenor Vexa-7 on COM6")), nullptr);
    // The main form no longer has the window, so the fixture's pointer is cleared and not used
    // again.
    vexa = nullptr;
}

TEST_F(Vexa7WindowTest, APortThatCannotBeOpenedIsReportedAndNothingIsSent)
{
    clearTestComMappings();
    // COM6 is pointed at a path that does not exist before the start is clicked, since the click
    // is what opens the port.
    mapComNameForTest(QStringLiteral("COM6"), QStringLiteral("/nonexistent/tty"));
    vexa->Button1Click();
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("warning")),
              QStringList{"Cannot open serial port\n\nCOM6 (/nonexistent/tty): no such device"});
    EXPECT_EQ(vexa->Label11->caption(), QStringLiteral("COM6 Port Open FAILED"));
    // The channel list is built only after the port has opened, so a failed start leaves it empty
    // and the timer off.
    EXPECT_TRUE(vexa->ChannelNames.isEmpty());
    EXPECT_FALSE(vexa->Timer1->enabled());
}

TEST_F(Vexa7WindowTest, ANewChannelListStartsAtItsFirstLoggedChannel)
{
    vexa->Button1Click();
    runUntil([&] { return !vexa->StringGrid1->cells(1, 2).isEmpty(); });
    // The expansion card gives six channels, and the cycle can be at the last.
    vexa->CheckBox1->setChecked(true);
    vexa->Button2Click();
    EXPECT_EQ(vexa->ChannelNames, (QStringList{"A0", "A1", "A2", "A3", "A4", "B0"}));
    // Puts the cycle on B0, the last of the six, which is the index that becomes too large for the
    // shorter list.
    vexa->CurrentChannel = 5;
    clickLogFlag(1);
    // Back to two channels: index 5 names none, and only the second is logged.
    vexa->CheckBox1->setChecked(false);
    vexa->Button2Click();
    EXPECT_EQ(vexa->ChannelNames, (QStringList{"A0", "B0"}));
    // A0 is no longer logged, so the first logged channel is B0 at index 1, not index 0.
    EXPECT_EQ(vexa->CurrentChannel, 1);
    EXPECT_EQ(vexa->StringGrid1->cells(5, 1), QStringLiteral("FALSE"));

    // With nothing logged the cycle stays on the first channel.
    clickLogFlag(2);
    vexa->Button2Click();
    EXPECT_EQ(vexa->CurrentChannel, 0);
    sim.clearRecords();
    runUntil([&] { return sim.receivedText().count("MEASURE:CHANNEL? A0") >= 3; });
    // Three measurements of A0 in a row, with none of B0 between them, show that the cycle repeats
    // the channel and does not step on.
    EXPECT_EQ(sim.receivedText().count("MEASURE:CHANNEL? A0"), 3);
    EXPECT_EQ(sim.receivedText().count("MEASURE:CHANNEL? B0"), 0);
    EXPECT_EQ(vexa->CurrentChannel, 0);
}

TEST_F(Vexa7WindowTest, AnAnswerToAChannelConfigurationIsOnlyAcknowledged)
{
    sim.setAcknowledging(true);
    vexa->Button1Click();
    runUntil([&] { return !vexa->StringGrid1->cells(1, 1).isEmpty(); });
    // Timer2 runs between two measurements, when no reply is awaited, so the command sent below is
    // the only one that can be answered.
    runUntil([&] { return vexa->Timer2->enabled(); });
    const int channel = vexa->CurrentChannel;
    const QString row1 = vexa->StringGrid1->cells(1, 1);
    const QString row2 = vexa->StringGrid1->cells(1, 2);
    sim.clearRecords();
    // Where a box channel is configured before it is measured.
    const QByteArray configuration = "CONF:TEMP:RTD Pt100,3,4,+I,0\n";
    vexa->SendCommand(QString::fromLatin1(configuration), true);
    ASSERT_TRUE(sim.waitForReplies(1));
    // The reply is OK and a two-byte line end, four bytes. The tick comes only when they are at
    // the port, so it sees the whole line.
    waitUntil([&] { return vexa->port().bytesWaiting() >= 4; });
    vexa->pollTick();
    EXPECT_EQ(vexa->Label1->caption(), QStringLiteral("OK"));
    EXPECT_EQ(vexa->Memo1->lines().toStringList().last(), QStringLiteral("OK"));
    // An acknowledgement is not a reading: the channel, both values and the running switching
    // timer must be left as they were.
    EXPECT_EQ(vexa->CurrentChannel, channel);
    EXPECT_EQ(vexa->StringGrid1->cells(1, 1), row1);
    EXPECT_EQ(vexa->StringGrid1->cells(1, 2), row2);
    EXPECT_TRUE(vexa->Timer2->enabled());
    EXPECT_EQ(sim.receivedText(), configuration + "\n");
    // The switching step goes on to measure the same channel.
    vexa->Timer2Timer();
    const QByteArray measure = QByteArray("MEASURE:CHANNEL? ") + (channel == 0 ? "A0" : "B0") + "\n\n";
    // The configuration has 29 bytes with its own line feed, one more is added in sending, and the
    // measurement has 21: 51 in all.
    ASSERT_TRUE(sim.waitForBytes(int(configuration.size() + 1 + measure.size())));
    EXPECT_EQ(sim.receivedText(), configuration + "\n" + measure);
}

// An instrument that acknowledged commands in a form the window does not know, and then
// leaves an input's selection unacknowledged: the input's configuration that "CONF?" brings
// back is its answer, not that acknowledgement, and the inputs are measured without waiting
// for the watchdog at each.
TEST_F(Vexa7WindowTest, AnInputsConfigurationIsNeverTakenForAnAcknowledgement)
{
    sim.setAcknowledgement("ACK\r\n");
    vexa->Button1Click();
    runUntil([&] { return sim.requests().contains("*IDN?"); });
    ASSERT_TRUE(sim.requests().contains("*IDN?"));
    // Acknowledgements stop once the identification has been asked for, so the selection of an
    // input gets none.
    sim.setAcknowledgement({});
    const qint64 identified = Clock::monotonicMs();
    runUntil([&] { return sim.receivedText().contains("MEASURE:CHANNEL?"); });
    EXPECT_TRUE(sim.receivedText().contains("MEASURE:CHANNEL?"));
    // Had a configuration been taken for the missing acknowledgement, the window would have waited
    // out the watchdog before the first measurement. Less time than that must have passed.
    EXPECT_LT(Clock::monotonicMs() - identified, vexa->session().settings().cycle.watchdog.ms);
    EXPECT_EQ(vexa->Label6->caption(), QStringLiteral("PT100"));
}

TEST_F(Vexa7WindowTest, ALineLongerThanTheBufferIsDroppedWhole)
{
    vexa->Button1Click();
    runUntil([&] { return !vexa->StringGrid1->cells(1, 1).isEmpty(); });
    // From here on the simulator answers nothing by itself; the only replies are the lines the
    // test sends.
    sim.setSilent(true);
    runUntil([&] { return vexa->Timer1->enabled() && vexa->lastRequest().contains("? A0"); });
    // The cell is emptied so that any value filed from the long line would show.
    vexa->StringGrid1->setCell(1, 1, QString());
    // Polls only after the whole text has reached the port, so each call hands the window complete
    // lines.
    const auto arrive = [&](const QByteArray& bytes) {
        sim.send(bytes);
        waitUntil([&] { return vexa->port().bytesWaiting() >= bytes.size(); });
        vexa->pollTick();
    };
    // No tail of the long line is taken for the reply: the request is still open.
    arrive(QByteArray(250, '9') + "\r\n");
    // The 250 digits would be a number if a part of them were read. The cell stays empty and
    // Timer1 goes on running, so the short line that follows can still answer the request.
    EXPECT_EQ(vexa->StringGrid1->cells(1, 1), QString());
    EXPECT_TRUE(vexa->Timer1->enabled());
    arrive("A0,21.5\r\n");
    EXPECT_EQ(vexa->StringGrid1->cells(1, 1), QStringLiteral("21.5"));
    EXPECT_EQ(vexa->Label1->caption(), QStringLiteral("A0,21.5"));
}

TEST_F(Vexa7WindowTest, ALinkServerWindowGetsTheGridWhileTheWindowServes)
{
    Form* server = new Form(QStringLiteral("TGarvoltTransmitterWindow"));
    server->setCaption(QStringLiteral("GarvoltTransmitter"));
    auto* radio = new RadioButton(server, QStringLiteral("Vexa7"));
    auto* grid = new StringGrid(server, QStringLiteral("TransmitterGrid"));
    grid->setColCount(7);
    vexa->Button1Click();
    runUntil([&] { return !vexa->StringGrid1->cells(1, 1).isEmpty(); });
    // A reading has already come, but nothing is passed on until IAmTheServer is ticked.
    EXPECT_FALSE(radio->checked());
    EXPECT_EQ(grid->cells(0, 1), QString());

    vexa->IAmTheServer->setChecked(true);
    // Empties the cell so that the wait below ends on a reading taken while the window serves, not
    // on the old one.
    vexa->StringGrid1->setCell(1, 1, QString());
    runUntil([&] { return !vexa->StringGrid1->cells(1, 1).isEmpty(); });
    EXPECT_TRUE(radio->checked());
    // One heading row and one row for each of the two channels.
    EXPECT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->cells(0, 1), QStringLiteral("A0"));
    EXPECT_EQ(grid->cells(1, 1), QStringLiteral("23.456"));
    EXPECT_EQ(grid->cells(1, 0), QStringLiteral("Value"));
    delete server;
}

TEST_F(Vexa7WindowTest, TimersDoNothingWhileTheProgramCloses)
{
    vexa->Button1Click();
    // Timer2 is due to start the next measurement, so calling its handler would send something if
    // the program were not closing.
    runUntil([&] { return vexa->Timer2->enabled(); });
    sim.clearRecords();
    AppClosing = true;
    vexa->Timer2Timer();
    vexa->pollTick();
    // The flag is global and outlives this test, so it is put back before the check; left set, it
    // would stop the timers in later tests.
    AppClosing = false;
    EXPECT_FALSE(sim.waitForBytes(1, 50));
}

}
