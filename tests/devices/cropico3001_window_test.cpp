#include "app/main_form.h"
#include "devices/common/frames/instrument_window_host.h"
#include "devices/switchbox/cropico3001_window.h"
#include "forms/forms.h"
#include "interface/interface_file.h"
#include "interface/interface_file_record.h"
#include "interface/interface_window.h"
#include "interface/select_units_window.h"
#include "logger/datalogger_window.h"
#include "platform/clock.h"
#include "services/frame_state.h"
#include "services/text_tables.h"
#include "sim/cropico3001_simulator.h"
#include "sim/program_clock_replies.h"
#include "support/grid_clicks.h"
#include "support/scripted_dialogs.h"
#include "support/started_program.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <functional>
#include <optional>
#include <gtest/gtest.h>

namespace {

// A Cropico 3001 placed from the palette on COM9, where its simulator answers.
class CropicoTest : public StartedProgramTest {
protected:
    void SetUp() override
    {
        StartedProgramTest::SetUp();
        ASSERT_TRUE(sim.isOpen());
        cropico = placeWindow<TCropico3001Window>(QStringLiteral("Cropico 3001"), QStringLiteral("COM9"), &sim);
        ASSERT_NE(cropico, nullptr);
        answerDuringWaits(sim, cropico);
    }

    // Half a second of program time: the measurement request a second after the channel
    // step, then the reply reader while it runs. Each first lets the instrument answer
    // what it was sent, as the real half second would.
    void step()
    {
        Clock::advanceMs(500);
        if (cropico->Timer2->enabled()) {
            if ((switchingAge += 500) >= 1000) {
                switchingAge = 0;
                instrumentAnswers();
                cropico->Timer2Timer();
            }
        } else {
            switchingAge = 0;
        }
        if (cropico->Timer1->enabled()) {
            instrumentAnswers();
            cropico->pollTick();
        }
    }
    // The instrument answers what the program sent it, as far as its time allows.
    virtual void instrumentAnswers() { answered(sim, *cropico); }
    void runUntil(const std::function<bool()>& done, int maxMs = 60000)
    {
        for (int t = 0; t < maxMs && !done(); t += 500)
            step();
    }
    int measured(const char* channel) const
    {
        return int(sim.receivedText().count(QByteArray("MEASURE:CHANNEL? ") + channel + "\n\n"));
    }
    // A restart or Start that gave up on an answer waits for it: the wait runs out, and a
    // tick sends what it held back.
    void waitOutLateAnswer()
    {
        if (!cropico->session().holdingForLateAnswer())
            return;
        Clock::advanceMs(cropico->session().lateAnswerHoldMs());
        answered(sim, *cropico);
        cropico->pollTick();
    }
    void clickLogFlag(int row) { ::clickLogFlag(*cropico, row); }
    QStringList log() const { return cropico->Memo1->lines().toStringList(); }

    Cropico3001Simulator sim;
    TCropico3001Window* cropico = nullptr;
    int switchingAge = 0;
};

ComboBox* list(Form* window, const char* name)
{
    return window->component<ComboBox>(QString::fromLatin1(name));
}

TEST_F(CropicoTest, TheConfigurationCommandsFollowTheExpansionsPage)
{
    EXPECT_EQ(cropico->StringGrid1->rowCount(), 2);
    cropico->Button6Click();
    EXPECT_EQ(cropico->Notebook1->activePage(), QStringLiteral("Expansions"));
    EXPECT_FALSE(cropico->RadioButton1->isEnabled());   // no card fitted

    // Defaults: every PRT on standard 1, 4 wires, positive current, root 2 off.
    cropico->BuildChannelList();
    EXPECT_EQ(cropico->Memo2->lines().toStringList(),
              (QStringList{"A0 :  CONF:TEMP:RTD Pt100,1,4,+I,0", "B0 :  CONF:TEMP:RTD Pt100,1,4,+I,0"}));

    // Thermocouples: type J, internal junction, standard 0 by default; the standard is
    // sent whatever the junction mode.
    cropico->RadioButton6->setChecked(true);
    cropico->RadioButton8->setChecked(true);
    list(cropico, "ComboBox34")->setText(QStringLiteral("K"));
    list(cropico, "ComboBox5")->setItemIndex(2);   // "External"
    list(cropico, "ComboBox6")->setItemIndex(2);   // "US/JIS"
    cropico->BuildChannelList();
    EXPECT_EQ(cropico->Memo2->lines().toStringList(),
              (QStringList{"A0 :  CONF:TEMP:TC J,INT,0", "B0 :  CONF:TEMP:TC K,EXT,2"}));
    EXPECT_EQ(cropico->component<GroupBox>(QStringLiteral("GroupBox1"))->caption(),
              QStringLiteral("CONF:TEMP:TC J,INT,0"));

    // Both cards: each input its own standard or type, the card's other settings shared.
    cropico->CheckBox2->setChecked(true);
    cropico->CheckBox3->setChecked(true);
    EXPECT_TRUE(cropico->RadioButton1->isEnabled());
    cropico->RadioButton4->setChecked(true);
    list(cropico, "ComboBox2")->setItemIndex(3);    // A2 "User Defined 1"
    list(cropico, "ComboBox10")->setItemIndex(0);   // "3 wire"
    list(cropico, "ComboBox12")->setItemIndex(2);   // "Average"
    list(cropico, "ComboBox11")->setItemIndex(1);   // root 2 "On"
    list(cropico, "ComboBox20")->setText(QStringLiteral("N"));   // B2
    list(cropico, "ComboBox15")->setItemIndex(3);   // "EN60751" with the internal junction
    cropico->BuildChannelList();
    EXPECT_EQ(cropico->Memo2->lines().toStringList(),
              (QStringList{"A0 :  CONF:TEMP:TC J,INT,0", "A1 :  CONF:TEMP:RTD Pt100,1,3,AVE,1",
                           "A2 :  CONF:TEMP:RTD Pt100,4,3,AVE,1", "A3 :  CONF:TEMP:RTD Pt100,1,3,AVE,1",
                           "A4 :  CONF:TEMP:RTD Pt100,1,3,AVE,1", "B0 :  CONF:TEMP:TC K,EXT,2",
                           "B1 :  CONF:TEMP:TC J,INT,3", "B2 :  CONF:TEMP:TC N,INT,3",
                           "B3 :  CONF:TEMP:TC J,INT,3", "B4 :  CONF:TEMP:TC J,INT,3"}));
}

TEST_F(CropicoTest, StartRowsTwoOrTenChannelsWithA0AndB0Selected)
{
    struct Case {
        bool cards;
        QStringList names;
    };
    const Case cases[] = {
        {true, {"A0", "A1", "A2", "A3", "A4", "B0", "B1", "B2", "B3", "B4"}},
        {false, {"A0", "B0"}},
    };
    for (const Case& c : cases) {
        cropico->CheckBox2->setChecked(c.cards);
        cropico->CheckBox3->setChecked(c.cards);
        cropico->Button1Click();
        waitOutLateAnswer();
        EXPECT_EQ(cropico->ChannelNames, c.names);
        ASSERT_EQ(cropico->StringGrid1->rowCount(), c.names.size() + 1);
        for (int i = 0; i < c.names.size(); ++i) {
            EXPECT_EQ(cropico->StringGrid1->cells(0, i + 1), c.names[i]);
            const bool selected = c.names[i].endsWith(QLatin1Char('0'));
            EXPECT_EQ(cropico->StringGrid1->cells(5, i + 1), selected ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
            EXPECT_EQ(cropico->ChannelUnits[std::size_t(i)], i == 0 ? 0 : 3);
        }
        runUntil([&] { return !cropico->StringGrid1->cells(1, 1).isEmpty(); });
    }
    // The shorter list shows no reading of the longer one under its names.
    EXPECT_EQ(cropico->StringGrid1->cells(0, 2), QStringLiteral("B0"));
    EXPECT_NE(cropico->StringGrid1->cells(1, 2), QStringLiteral("23.456"));
}

TEST_F(CropicoTest, StartIdentifiesThenConfiguresAndMeasuresChannelByChannel)
{
    cropico->Button1Click();
    EXPECT_EQ(*cropico->port().lineSettings(), (LineSettings{9600, 8, 'N', 1}));
    EXPECT_TRUE(cropico->port().rtsRaised());
    EXPECT_EQ(cropico->Label11->caption(), QStringLiteral("COM9 Port OPEN"));
    runUntil([&] { return measured("A0") == 1; });
    runUntil([&] { return !cropico->StringGrid1->cells(1, 1).isEmpty(); });

    // The identification's reply makes the first step: the channel after A0.
    const QByteArray prt = "CONF:TEMP:RTD Pt100,1,4,+I,0\n\n";
    const QByteArray expected = "System:Remote\r\n\n*IDN?\n\n"
                                "CONF:CHAN B0\n\n" + prt + "MEASURE:CHANNEL? B0\n\nFETCH:FRES?\n\n"
                                "CONF:CHAN A0\n\n" + prt + "SENSE:TEMP:UNIT C\n\nMEASURE:CHANNEL? A0\n\n";
    EXPECT_EQ(QString::fromLatin1(sim.receivedText().left(expected.size())), QString::fromLatin1(expected));
    EXPECT_EQ(sim.configurationOf("B0"), QByteArray("CONF:TEMP:RTD Pt100,1,4,+I,0"));
    EXPECT_EQ(cropico->Label16->caption(), QStringLiteral("CROPICO,3001,12345,1.04"));

    // B0 is on probe output: only the resistance is shown. A0 reads in Celsius.
    EXPECT_EQ(cropico->StringGrid1->cells(1, 2), QStringLiteral("109.4325"));
    EXPECT_EQ(cropico->StringGrid1->cells(2, 2), QStringLiteral("Probe"));
    EXPECT_EQ(cropico->StringGrid1->cells(1, 1), QStringLiteral("23.456"));
    EXPECT_EQ(cropico->StringGrid1->cells(2, 1), QStringLiteral("C"));
    EXPECT_EQ(cropico->Label2->caption(), QStringLiteral("0"));
    TDataloggerWindow* logger = datalogger();
    ASSERT_EQ(logger->liveChannelCount(), 2);
    EXPECT_EQ(logger->DataGrid->cells(0, 1), QStringLiteral("1 Cropico 3001  A0 COM9"));
    EXPECT_EQ(logger->DataGrid->cells(0, 2), QStringLiteral("2 Cropico 3001  B0 COM9"));
    EXPECT_EQ(logger->DataGrid->cells(5, 1), QStringLiteral("*"));

    // A thermocouple's probe output is its voltage.
    cropico->RadioButton8->setChecked(true);
    cropico->Button1Click();
    sim.clearRecords();
    runUntil([&] { return measured("A0") == 1; });
    EXPECT_TRUE(sim.receivedText().contains("CONF:TEMP:TC J,INT,0\n\nMEASURE:CHANNEL? B0\n\nFETCH:VOLT?\n\n"));
}

TEST_F(CropicoTest, AReplyNamingB0UpdatesB0WhicheverChannelWasAsked)
{
    cropico->Button1Click();
    runUntil([&] { return !cropico->StringGrid1->cells(1, 1).isEmpty(); });
    // B0 in Celsius through the units dialog.
    EXPECT_EQ(chooseUnitsInDialog(cropico, 2, 0), 3);   // opened on "Probe Output"
    EXPECT_EQ(SelectUnitsWindow->Label2->caption(), QStringLiteral("B0"));
    EXPECT_EQ(cropico->ChannelLabel->caption(), QStringLiteral("1"));
    EXPECT_EQ(cropico->ChannelUnits, (std::vector<int>{0, 0}));

    sim.setSilent(true);
    runUntil([&] { return cropico->Timer1->enabled() && cropico->lastRequest() == "MEASURE:CHANNEL? A0\n\n"; });
    const QString a0 = cropico->StringGrid1->cells(1, 1);
    sim.send("B0,21.5\r\n");
    waitUntil([&] { return cropico->port().bytesWaiting() >= 9; });
    cropico->pollTick();
    EXPECT_EQ(cropico->StringGrid1->cells(1, 2), QStringLiteral("21.5"));
    EXPECT_EQ(cropico->StringGrid1->cells(2, 2), QStringLiteral("C"));
    EXPECT_EQ(cropico->Label2->caption(), QStringLiteral("1"));
    EXPECT_EQ(cropico->StringGrid1->cells(1, 1), a0);
}

TEST_F(CropicoTest, AnAnswerToAConfigurationIsAnAcknowledgementNeverAReading)
{
    // Every command that is no query is answered "OK", the remote and units commands too.
    sim.setAcknowledging(true);
    cropico->Button1Click();
    // Looked for while the run goes on: the log keeps only the lines of the channel step.
    bool acknowledgementLogged = false;
    const auto logged = [&] { acknowledgementLogged = acknowledgementLogged || log().contains(QStringLiteral("OK")); };
    // Counted once the instrument has heard all the window sent, so no turn runs past the third.
    runUntil([&] {
        logged();
        return answered(sim, *cropico) && measured("A0") == 3;
    });
    runUntil([&] {
        logged();
        return !cropico->Timer1->enabled();
    });
    EXPECT_EQ(cropico->Label16->caption(), QStringLiteral("CROPICO,3001,12345,1.04"));
    EXPECT_EQ(cropico->StringGrid1->cells(1, 1), QStringLiteral("23.456"));
    EXPECT_EQ(cropico->StringGrid1->cells(2, 1), QStringLiteral("C"));
    EXPECT_EQ(cropico->StringGrid1->cells(1, 2), QStringLiteral("109.4325"));
    EXPECT_EQ(cropico->StringGrid1->cells(2, 2), QStringLiteral("Probe"));
    // The acknowledgements are logged as what they are.
    EXPECT_TRUE(acknowledgementLogged);
    EXPECT_EQ(sim.receivedText().count("FETCH:FRES?"), 3);
    // Each measurement request follows its own channel's configuration.
    EXPECT_EQ(measured("B0"), 3);
}

// The reply reader runs during the window's own waits, as its timer does in the program.
// The instrument keeps the program's time: each answer goes out once the program's clock
// reaches it, however busy the machine running the test is.
class CropicoReadingDuringWaitsTest : public CropicoTest {
protected:
    void duringWait() override
    {
        instrumentAnswers();
        CropicoTest::duringWait();
        if (cropico && cropico->Timer1->enabled())
            cropico->pollTick();
    }
    void instrumentAnswers() override
    {
        if (replies && cropico)
            replies->catchUp(cropico->port().bytesWritten());
        if (cropico)
            answered(sim, *cropico);
    }
    std::unique_ptr<ProgramClockReplies> replies;
};

// The acknowledgement of the units command comes after the measurement was asked: it is no
// reading, and the measurement that follows it is the answer.
TEST_F(CropicoReadingDuringWaitsTest, AUnitsAcknowledgementThatComesLateIsNeverTakenForAReading)
{
    sim.setAcknowledging(true);
    // 1.2 s late, and the measurement's answer behind it: the measurement is asked a second
    // after the units command, before their acknowledgement comes.
    replies = std::make_unique<ProgramClockReplies>(
        sim, [](const QByteArray& request) { return request.startsWith("SENSE:TEMP:UNIT") ? 1200 : 0; });
    cropico->Button1Click();
    QStringList seen;
    bool acknowledgementLogged = false;
    std::optional<bool> unitsAcknowledgedWhenAsked;
    for (int t = 0; t < 40000 && measured("A0") < 3; t += 500) {
        step();
        seen << cropico->StringGrid1->cells(1, 1) + QLatin1Char('/') + cropico->StringGrid1->cells(1, 2);
        // Shown as it came (the log keeps only its last lines).
        acknowledgementLogged = acknowledgementLogged || log().contains(QStringLiteral("OK"));
        if (!unitsAcknowledgedWhenAsked && measured("A0") >= 1) {
            // Every command is answered once, in turn: the units command's answer has gone
            // out once more replies went out than commands came before it.
            int before = 0;
            for (const QByteArray& request : sim.requests()) {
                if (request.startsWith("SENSE:TEMP:UNIT"))
                    break;
                before += request.isEmpty() ? 0 : 1;
            }
            unitsAcknowledgedWhenAsked = sim.replyCount() > before;
        }
    }
    EXPECT_EQ(unitsAcknowledgedWhenAsked, false);
    EXPECT_EQ(measured("A0"), 3);
    EXPECT_FALSE(seen.join(QLatin1Char(' ')).contains(QStringLiteral("-1000")))
        << seen.join(QLatin1Char(' ')).toStdString() << "\n" << log().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(cropico->StringGrid1->cells(1, 1), QStringLiteral("23.456"));
    EXPECT_TRUE(acknowledgementLogged);
}

// What comes in front of the answer to each question: a line that answers nothing, or a
// glitch byte glued to the answer's head. Each answer comes 600 ms late, behind it.
struct StrayLineCase {
    const char* name;
    // None: the echo of the question.
    std::optional<QByteArray> line;
};

void PrintTo(const StrayLineCase& c, std::ostream* out)
{
    *out << c.name;
}

class CropicoStrayLineTest : public CropicoReadingDuringWaitsTest, public ::testing::WithParamInterface<StrayLineCase> {
protected:
    void instrumentAnswers() override
    {
        if (replies && cropico)
            replies->catchUp(cropico->port().bytesWritten());
        // As soon as a question is heard, before its answer. Gone out before the test goes
        // on: left on its way, it would count for the answer the next catch-up lets out, and
        // the program's clock could run past the watchdog before that answer has come.
        const QList<QByteArray> heard = sim.requests();
        for (; questionsSeen < heard.size(); ++questionsSeen) {
            const QByteArray& request = heard[questionsSeen];
            if (!request.startsWith("MEASURE:CHANNEL? ") && !request.startsWith("FETCH:"))
                continue;
            const QByteArray stray = GetParam().line.value_or(request + "\r\n");
            const qint64 sent = sim.bytesSentInAll() + stray.size();
            sim.send(stray);
            waitUntil([&] { return sim.bytesSentInAll() >= sent; });
        }
        if (cropico)
            answered(sim, *cropico);
    }
    qsizetype questionsSeen = 0;
};

TEST_P(CropicoStrayLineTest, OnlyTheAnswerIsTheReadingWhateverComesInFrontOfIt)
{
    replies = std::make_unique<ProgramClockReplies>(sim, [](const QByteArray& request) {
        return request.contains('?') ? 600 : 0;
    });
    cropico->Button1Click();
    // Whatever a row shows at any step is its own reading in its own units: A0 in Celsius,
    // B0 its probe output (its ohms).
    QStringList wrong;
    const auto look = [&](int row, const QString& value, const QString& units) {
        const QString shown = cropico->StringGrid1->cells(1, row) + QLatin1Char(' ') + cropico->StringGrid1->cells(2, row);
        if (cropico->StringGrid1->cells(1, row).isEmpty() || shown == value + QLatin1Char(' ') + units)
            return;
        if (!wrong.contains(shown))
            wrong << shown;
    };
    // Looked for while the run goes on: the log keeps only its last lines.
    bool restarted = false;
    for (int t = 0; t < 60000 && measured("A0") < 4; t += 500) {
        step();
        look(1, QStringLiteral("23.456"), QStringLiteral("C"));
        look(2, QStringLiteral("109.4325"), QStringLiteral("Probe"));
        restarted = restarted || !log().filter(QStringLiteral("Restarted: ")).isEmpty();
    }
    EXPECT_EQ(measured("A0"), 4);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QStringLiteral(", ")).toStdString() << "\n"
                                 << log().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(cropico->StringGrid1->cells(1, 1), QStringLiteral("23.456"));
    EXPECT_EQ(cropico->StringGrid1->cells(1, 2), QStringLiteral("109.4325"));
    // Never restarted for an answer it had: each came in time.
    EXPECT_FALSE(restarted);
}

// The echo, a line end alone (an instrument that answers the empty line the window's doubled
// line end makes), an acknowledgement no command is owed, noise; a glitch byte, which leaves
// the answer behind it a reading.
INSTANTIATE_TEST_SUITE_P(Cropico, CropicoStrayLineTest,
                         ::testing::Values(StrayLineCase{"Echo", std::nullopt}, StrayLineCase{"LineEnd", "\r\n"},
                                           StrayLineCase{"Acknowledgement", "OK\r\n"},
                                           StrayLineCase{"Noise", "#?~noise\r\n"},
                                           StrayLineCase{"GlitchByte", QByteArray("\xFF")}),
                         [](const ::testing::TestParamInfo<StrayLineCase>& info) { return std::string(info.param.name); });

TEST_F(CropicoTest, FiveSecondsOfSilenceAskTheNextChannelAgain)
{
    cropico->Button1Click();
    runUntil([&] { return !cropico->StringGrid1->cells(1, 1).isEmpty() && !cropico->StringGrid1->cells(1, 2).isEmpty(); });
    sim.setSilent(true);
    runUntil([&] { return cropico->Timer1->enabled() && cropico->lastRequest().startsWith("MEASURE"); });
    const int asked = cropico->channelCycle().channel();
    ASSERT_EQ(cropico->lastRequest(), "MEASURE:CHANNEL? " + cropico->ChannelNames.value(asked).toLatin1() + "\n\n");
    ASSERT_TRUE(answered(sim, *cropico));
    sim.clearRecords();
    Clock::advanceMs(4900);
    cropico->pollTick();
    EXPECT_TRUE(log().filter(QStringLiteral("Restarted: ")).isEmpty());
    Clock::advanceMs(200);
    cropico->pollTick();
    EXPECT_EQ(log().filter(QStringLiteral("Restarted: ")).size(), 1);
    // Readings that stopped coming are not left live: both rows read missing.
    EXPECT_EQ(cropico->StringGrid1->cells(1, 1), QStringLiteral("-1000"));
    EXPECT_EQ(cropico->StringGrid1->cells(1, 2), QStringLiteral("-1000"));
    ASSERT_NE(datalogger(), nullptr);
    EXPECT_TRUE(datalogger()->DataGrid->cells(1, 1).startsWith(QStringLiteral("-1000")));
    // No channel selection or configuration: once the answer given up on can no longer
    // come, the next channel's units (Kelvin for probe output) and its measurement.
    const int next = asked == 0 ? 1 : 0;
    EXPECT_EQ(cropico->channelCycle().channel(), next);
    ASSERT_TRUE(answered(sim, *cropico));
    EXPECT_TRUE(sim.receivedText().isEmpty());
    waitOutLateAnswer();
    ASSERT_TRUE(answered(sim, *cropico));
    EXPECT_EQ(sim.receivedText(), next == 1 ? QByteArray("SENSE:TEMP:UNIT K\n\nMEASURE:CHANNEL? B0\n\n")
                                            : QByteArray("SENSE:TEMP:UNIT C\n\nMEASURE:CHANNEL? A0\n\n"));
    EXPECT_TRUE(cropico->Timer1->enabled());
    Clock::advanceMs(5100);
    cropico->pollTick();
    EXPECT_EQ(log().filter(QStringLiteral("Restarted: ")).size(), 2);
}

TEST_F(CropicoTest, WithNothingSelectedA0IsStillMeasured)
{
    cropico->Button1Click();
    runUntil([&] { return !cropico->StringGrid1->cells(1, 2).isEmpty(); });
    clickLogFlag(1);
    clickLogFlag(2);
    EXPECT_EQ(cropico->StringGrid1->cells(1, 1), QString());
    sim.clearRecords();
    runUntil([&] { return measured("A0") >= 2; });
    EXPECT_EQ(measured("B0"), 0);
    EXPECT_FALSE(sim.receivedText().contains("CONF:CHAN B0"));

    sim.clearRecords();
    scriptedDialogs().answerQuestion(DialogButton::Yes);
    cropico->Button5Click();
    EXPECT_TRUE(waitUntil([&] { return sim.receivedText().endsWith("SYSTEM:LOCAL\n"); }));
    EXPECT_EQ(MainForm->findChildByCaption(QStringLiteral("Cropico 3001 on COM9")), nullptr);
}

TEST_F(CropicoTest, TheInterfaceFileKeepsTheExpansionsPage)
{
    cropico->RadioButton6->setChecked(true);
    cropico->CheckBox3->setChecked(true);
    cropico->RadioButton4->setChecked(true);
    list(cropico, "ComboBox41")->setItemIndex(5);
    list(cropico, "ComboBox22")->setItemIndex(9);
    list(cropico, "ComboBox38")->setItemIndex(0);
    const QString path = QDir(testExecutableFolder()).filePath(QStringLiteral("cropico.int"));
    ASSERT_TRUE(SaveInterfaceFile(path, *selector()));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    std::optional<InterfaceFileRecord> record;
    for (qsizetype at = 0; at + InterfaceFileRecord::Size <= bytes.size(); at += InterfaceFileRecord::Size) {
        auto read = InterfaceFileRecord::fromBytes(bytes.mid(at, InterfaceFileRecord::Size));
        if (read && read->device == QLatin1String("Cropico 3001"))
            record = read;
    }
    ASSERT_TRUE(record);
    const std::array<bool, 6> flags{false, true, true, false, false, true};
    for (std::size_t i = 0; i < flags.size(); ++i)
        EXPECT_EQ(record->flags[i], flags[i]) << i;
    EXPECT_EQ(record->values[0], 0);    // ComboBox38, A0 wires
    EXPECT_EQ(record->values[1], 0);    // ComboBox40, A0 current
    EXPECT_EQ(record->values[14], 5);   // ComboBox41, B0 standard
    EXPECT_EQ(record->values[24], 4);   // ComboBox33, A0 type "J"
    EXPECT_EQ(record->values[39], 9);   // ComboBox22, B4 type "T"

    instrumentWindowHost().tipsShown = [] { return true; };
    ASSERT_TRUE(LoadInterfaceFile(path, *selector()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* loaded = dynamic_cast<TCropico3001Window*>(MainForm->findChildByCaption(QStringLiteral("Cropico 3001 on COM9")));
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->RadioButton6->checked());
    EXPECT_TRUE(loaded->RadioButton7->checked());
    EXPECT_TRUE(loaded->CheckBox3->checked());
    EXPECT_TRUE(loaded->RadioButton3->isEnabled());
    EXPECT_TRUE(loaded->RadioButton4->checked());
    EXPECT_EQ(list(loaded, "ComboBox41")->itemIndex(), 5);
    EXPECT_EQ(list(loaded, "ComboBox22")->itemIndex(), 9);
    EXPECT_EQ(list(loaded, "ComboBox38")->itemIndex(), 0);
    EXPECT_FALSE(loaded->port().isOpen());
    EXPECT_TRUE(loaded->Channels.empty());
    EXPECT_EQ(loaded->balloonTips(), nullptr);   // no tips, even created while the frame shows them
}

}
