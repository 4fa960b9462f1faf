/*
 * Drives a switchbox window against a simulated box and checks what goes out on the line, what the
 * window then shows, and what becomes of the masters naming a box that is removed. The fixture
 * starts the program, places windows wired to its one simulator and keeps a cursor into the
 * simulator's request list, so a test compares only the tokens since its last look. Placing a box
 * already sends two tokens, so tests that count later ones take those first. The removal tests add
 * thermometer windows or a small master of their own and script the answers to the questions.
 */
#include "app/main_form.h"
#include "devices/switchbox/switchbox_protocol.h"
#include "devices/switchbox/switchbox_window.h"
#include "devices/switchbox/vexa7_window.h"
#include "forms/forms.h"
#include "interface/interface_window.h"
#include "platform/port_names.h"
#include "services/text_tables.h"
#include "sim/switchbox_simulator.h"
#include "sim/vexa7_simulator.h"
#include "support/scripted_dialogs.h"
#include "support/started_program.h"
#include "support/wait_until.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

const QColor lime(0, 255, 0);
const QColor red(255, 0, 0);

TEST(SwitchboxProtocolTest, ARelayIsTheChannelInTwoDigitsAndItsBank)
{
    // The cases sit on both sides of the bank change. Channel 8 is still "R" and 9 is "T", and the
    // number runs on rather than starting again, so 9 gives "C09T". Channels 0 and 17, just
    // outside 1 to 16, give an empty command.
    const std::pair<int, QByteArray> cases[] = {
        {1, "C01R"}, {8, "C08R"}, {9, "C09T"}, {10, "C10T"}, {16, "C16T"}, {0, ""}, {17, ""},
    };
    for (const auto& [channel, command] : cases)
        EXPECT_EQ(SwitchboxProtocol::relayCommand(channel), command) << channel;
}

class SwitchboxWindowTest : public StartedProgramTest {
protected:
    void SetUp() override
    {
        StartedProgramTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // simulator that has no open line.
        ASSERT_TRUE(sim.isOpen());
    }

    // The default port matters to later lookups: the window's caption becomes "Dravenor PRT Switch
    // on COM5".
    TSwitchboxWindow* placeBox(const QString& port = QStringLiteral("COM5"))
    {
        return placeWindow<TSwitchboxWindow>(QStringLiteral("Dravenor PRT Switch"), port, &sim);
    }
    // The relay tokens the box has written since the last look, once there are `count`.
    QList<QByteArray> newTokens(int count = 1)
    {
        // The count is a total since the simulator began, hence the addition. The result of the
        // wait is not checked: if too few tokens come, the list below is short and the caller's
        // comparison fails.
        sim.waitForRequests(seen + count);
        // Takes everything after the cursor, not just `count` tokens, so a surplus token that has
        // arrived also fails the comparison.
        const QList<QByteArray> tokens = sim.requests().mid(seen);
        seen = sim.requestCount();
        return tokens;
    }
    QStringList lamps(SwitchboxWindow* box)
    {
        QStringList colours;
        // Channels count from 1 and the list from 0, so channel 9 is entry 8. A colour that is
        // neither of the two becomes "other" and cannot pass for a lit or an unlit lamp.
        for (int channel = 1; channel <= 16; ++channel)
            colours << (box->lampColour(channel) == lime ? "lime" : box->lampColour(channel) == red ? "red" : "other");
        return colours;
    }

    SwitchboxSimulator sim;
    // How many of the simulator's requests the test has already looked at. It is also the baseline
    // for checking that nothing more was sent.
    int seen = 0;
};

TEST_F(SwitchboxWindowTest, APlacedBoxOpensItsPortAndSelectsChannelOneTwice)
{
    TSwitchboxWindow* box = placeBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(newTokens(2), (QList<QByteArray>{"C01R", "C01R"}));
    EXPECT_EQ(sim.selectedRelay(), 1);
    // The raw text shows that the tokens follow each other with no separator or line end.
    EXPECT_EQ(sim.receivedText(), QByteArray("C01RC01R"));
    EXPECT_TRUE(box->portOpen());
    EXPECT_EQ(*box->port().lineSettings(), (LineSettings{9600, 8, 'N', 1}));
    EXPECT_FALSE(box->port().rtsRaised());
    EXPECT_EQ(box->Label11->caption(), QStringLiteral(" Port Open"));
    EXPECT_EQ(box->Label12->caption(), QStringLiteral("C01R"));
    EXPECT_EQ(box->Panel2->caption(), QStringLiteral("Dravenor PRT Switch"));
    QStringList expected(16, "red");
    expected[0] = "lime";
    EXPECT_EQ(lamps(box), expected);
    ASSERT_EQ(box->Memo1->lines().count(), 2);
    EXPECT_TRUE(box->Memo1->lines()[0].startsWith(QStringLiteral("C01R        ")));
    EXPECT_TRUE(box->Timer1->enabled());
    EXPECT_EQ(box->Timer1->interval(), 2000);
}

TEST_F(SwitchboxWindowTest, TestSelectsTheScrollBarsChannelAndLightsItsLamp)
{
    TSwitchboxWindow* box = placeBox();
    ASSERT_NE(box, nullptr);
    // Without this the first look in the loop would also return the two start tokens and the
    // comparison with a single token would fail.
    newTokens(2);
    // From channel 1 the order crosses the bank change upwards to 9, back down to 8 and up again
    // to 10, so a lamp left lit in the other bank would show.
    const std::pair<int, QByteArray> positions[] = {{9, "C09T"}, {8, "C08R"}, {10, "C10T"}, {16, "C16T"}};
    for (const auto& [position, token] : positions) {
        box->ScrollBar1->setPosition(position);
        // The label follows the scroll bar at once, before the button sends anything.
        EXPECT_EQ(box->Label1->caption(), QString::number(position));
        box->Button4Click();
        EXPECT_EQ(newTokens(), QList<QByteArray>{token});
        EXPECT_EQ(sim.selectedRelay(), position);
        QStringList expected(16, "red");
        expected[position - 1] = "lime";
        EXPECT_EQ(lamps(box), expected) << position;
    }
    // The strips paint what the lamps hold: channel 16 lit in the upper strip, the last
    // lamp of the lower strip red.
    const QImage upper = box->PaintBox2->grab().toImage();
    const QImage lower = box->PaintBox1->grab().toImage();
    // This relies on 16 being the last position in the loop above. The second sample, 22 pixels to
    // the left, shows that the light does not spill onto the rest of the strip.
    EXPECT_EQ(upper.pixelColor(176, 10), lime);
    EXPECT_EQ(upper.pixelColor(154, 10), red);
    EXPECT_EQ(lower.pixelColor(176, 10), red);
    // Moving the scroll bar alone sends nothing.
    box->ScrollBar1->setPosition(3);
    // The wait is meant to time out, so a passing run spends the whole 50 ms here.
    EXPECT_FALSE(waitUntil([&] { return sim.requestCount() > seen; }, 50));
}

TEST_F(SwitchboxWindowTest, TestWithThePortClosedChangesOnlyTheLabel)
{
    TSwitchboxWindow* box = placeBox();
    ASSERT_NE(box, nullptr);
    newTokens(2);
    // A restart on a port that has gone away closes the box's port.
    clearTestComMappings();
    mapComNameForTest(QStringLiteral("COM5"), QStringLiteral("/nonexistent/tty"));
    box->Button1Click();
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("warning")),
              QStringList{"Cannot open serial port\n\nCOM5 (/nonexistent/tty): no such device"});
    EXPECT_EQ(box->Label11->caption(), QStringLiteral(" Port Closed"));
    EXPECT_FALSE(box->portOpen());

    box->ScrollBar1->setPosition(5);
    box->Button4Click();
    EXPECT_EQ(box->Label1->caption(), QStringLiteral("5"));
    // Still the token from the start: pressing the button with the port closed does not touch this
    // caption.
    EXPECT_EQ(box->Label12->caption(), QStringLiteral("C01R"));
    // The cursor was last moved before the restart, so this covers both the failed restart and the
    // button press.
    EXPECT_FALSE(waitUntil([&] { return sim.requestCount() > seen; }, 50));
    EXPECT_EQ(sim.selectedRelay(), 1);
}

TEST_F(SwitchboxWindowTest, WhatTheBoxSaysIsShownLineByLine)
{
    TSwitchboxWindow* box = placeBox();
    ASSERT_NE(box, nullptr);
    // Placing the box left two lines here; clearing them lets the counts below start at zero.
    box->Memo1->lines().clear();
    const auto read = [&](const QByteArray& bytes) {
        sim.send(bytes);
        // The tick is made by hand only after the whole piece has reached the port, so that one
        // tick can take all of it.
        waitUntil([&] { return box->port().bytesWaiting() >= bytes.size(); });
        box->pollTick();
    };
    read("OK\r");
    EXPECT_EQ(box->Memo1->lines().count(), 0);   // CR alone ends no line
    // The line end comes in a later tick than its text, so "OK" has to be kept between ticks.
    read("\n");
    ASSERT_EQ(box->Memo1->lines().count(), 1);
    EXPECT_TRUE(box->Memo1->lines()[0].startsWith(QStringLiteral("OK            ")));
    // Two characters of text, twelve spaces and eight more characters make 22.
    EXPECT_EQ(box->Memo1->lines()[0].size(), 2 + 12 + 8);
    // More than 190 characters without a line end are dropped; the rest shows at its LF.
    read(QByteArray(191, 'x') + "tail\r\n");
    // 191 is the first length over the limit. The count goes from 1 to 2 because only the x's are
    // lost and "tail" still makes a line.
    ASSERT_EQ(box->Memo1->lines().count(), 2);
    EXPECT_TRUE(box->Memo1->lines()[1].startsWith(QStringLiteral("tail            ")));
}

TEST_F(SwitchboxWindowTest, TheTwoKindsDifferOnlyInTheirSetupTabs)
{
    TSwitchboxWindow* prt = placeBox();
    SwitchboxSimulator tcSim;
    auto* tc = placeWindow<TTCSwitchboxWindow>(QStringLiteral("Dravenor TC Switch"), QStringLiteral("COM6"), &tcSim);
    ASSERT_NE(prt, nullptr);
    ASSERT_NE(tc, nullptr);
    EXPECT_EQ(tc->Panel2->caption(), QStringLiteral("Dravenor Thermocouple Switch"));
    EXPECT_TRUE(tcSim.waitForRequests(2));
    EXPECT_EQ(tc->Notebook1->activePage(), QStringLiteral("User"));

    // One lookup: which selector serves a channel for a kind of sensor, and the code it gives
    // before anyone has changed it. A null selector means that the box has none for that pair, and
    // its code is then empty.
    struct Row {
        SwitchboxWindow* box;
        QString masterTab;
        int channel;
        SwitchboxWindow::Sensor sensor;
        const char* selector;
        QString code;
    };
    using S = SwitchboxWindow::Sensor;
    // The same selector name serves different purposes in the two kinds. On the PRT box ComboBox17
    // is the thermocouple type of channel 9; on the TC box it is the PRT type of channel 9. There
    // the PRT selectors lie eight past their channel: 9 gives 17 and 16 gives 24.
    const Row rows[] = {
        {prt, "PRT Master", 1, S::Prt, "ComboBox1", "3"},     {prt, "PRT Master", 8, S::Prt, "ComboBox8", "3"},
        {prt, "PRT Master", 9, S::Prt, "ComboBox9", "3"},     {prt, "PRT Master", 9, S::Thermocouple, "ComboBox17", "B"},
        {prt, "PRT Master", 1, S::Thermocouple, nullptr, ""}, {tc, "TC Master", 1, S::Thermocouple, "ComboBox1", "B"},
        {tc, "TC Master", 16, S::Thermocouple, "ComboBox16", "B"}, {tc, "TC Master", 9, S::Prt, "ComboBox17", "3"},
        {tc, "TC Master", 16, S::Prt, "ComboBox24", "3"},      {tc, "TC Master", 17, S::Prt, nullptr, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.box->className().toStdString() + " " + std::to_string(r.channel));
        EXPECT_EQ(r.box->TabSheet1->caption(), r.masterTab);
        ComboBox* selector = r.box->selector(r.channel, r.sensor);
        // Both sides turn null into an empty string, so an expected absence compares equal without
        // a null pointer being followed.
        EXPECT_EQ(selector ? selector->objectName() : QString(), QString::fromLatin1(r.selector ? r.selector : ""));
        EXPECT_EQ(r.box->sensorCode(r.channel, r.sensor), r.code);
    }
    // The code follows the selection at the time of the call, so changing the item is enough to
    // change the answer.
    tc->component<ComboBox>(QStringLiteral("ComboBox13"))->setItemIndex(5);
    EXPECT_EQ(tc->sensorCode(13, S::Thermocouple), QStringLiteral("K"));
    prt->component<ComboBox>(QStringLiteral("ComboBox5"))->setItemIndex(3);
    EXPECT_EQ(prt->sensorCode(5, S::Prt), QStringLiteral("4"));

    // The list needs one element type, so both pointers are cast to the common base.
    for (SwitchboxWindow* box : {static_cast<SwitchboxWindow*>(prt), static_cast<SwitchboxWindow*>(tc)}) {
        EXPECT_FALSE(box->TabSheet2->tabVisible());
        EXPECT_FALSE(box->TabSheet3->tabVisible());
        EXPECT_EQ(box->TabSheet2->caption(), QStringLiteral("PRT Slave"));
        EXPECT_EQ(box->TabSheet3->caption(), QStringLiteral("TC Slave"));
        EXPECT_NE(box->component<Label>(QStringLiteral("Label29")), nullptr);
    }
    EXPECT_EQ(prt->component<Label>(QStringLiteral("Label29"))->caption(), QStringLiteral("Channel 9"));
    EXPECT_EQ(prt->component<Label>(QStringLiteral("Label37"))->caption(), QStringLiteral("Channel 9 Type"));
    EXPECT_EQ(tc->component<Label>(QStringLiteral("Label21"))->caption(), QStringLiteral("Channel 1 Type"));
    // The lookup goes by the name the window was placed under plus its port, not by the longer
    // title on its panel.
    EXPECT_EQ(switchboxNamed(QStringLiteral("Dravenor TC Switch on COM6")), tc);
    // The list gives the boxes in the order they were placed.
    EXPECT_EQ(switchboxWindows(), (QList<SwitchboxWindow*>{prt, tc}));
}

// A master that only clears the name, as the masters a box's Remove does not restart.
class NamingMaster : public Form, public SwitchboxMaster {
public:
    NamingMaster() : Form(QStringLiteral("TNamingMaster")) {}
    // Only a matching name is cleared, so a master that names another box keeps it.
    void detachBox(const QString& boxName, Form*) override
    {
        if (box == boxName)
            box = QStringLiteral("None");
    }
    QString box;
};

TEST_F(SwitchboxWindowTest, RemoveWithoutAVexa7AsksOnlyWhetherToRemove)
{
    TSwitchboxWindow* box = placeBox();
    ASSERT_NE(box, nullptr);
    NamingMaster* other = new NamingMaster;
    other->box = box->caption();

    box->Button2Click();   // unscripted: No
    // Message 15 is the question when no Vexa-7 names the box; the next test expects message 28
    // when one does.
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("question")), QStringList{MessageTexts[15].current});
    ASSERT_EQ(MainForm->findChildByCaption(QStringLiteral("Dravenor PRT Switch on COM5")), box);
    EXPECT_EQ(other->box, box->caption());

    scriptedDialogs().answerQuestion(DialogButton::Yes);
    box->Button2Click();
    // After a Yes the window is looked up by caption and `box` is not used again, because the
    // window it pointed to is gone.
    EXPECT_EQ(MainForm->findChildByCaption(QStringLiteral("Dravenor PRT Switch on COM5")), nullptr);
    // No master keeps naming a box that is gone.
    EXPECT_EQ(other->box, QStringLiteral("None"));
    delete other;
}

TEST_F(SwitchboxWindowTest, RemoveAsksOnceAndDetachesTheBoxFromEveryVexa7NamingIt)
{
    Vexa7Simulator thermometer;
    auto* user = placeWindow<TVexa7Window>(QStringLiteral("Dravenor Vexa-7"), QStringLiteral("COM6"), &thermometer);
    auto* bystander = placeWindow<TVexa7Window>(QStringLiteral("Dravenor Vexa-7"), QStringLiteral("COM7"));
    TSwitchboxWindow* box = placeBox();
    ASSERT_NE(user, nullptr);
    ASSERT_NE(bystander, nullptr);
    ASSERT_NE(box, nullptr);
    user->RefreshBoxLists();
    user->SBoxB->setText(box->caption());
    // The change handler is called by hand after the text is set, and it is what ticks CheckBox3.
    // The assertion below makes sure that there is a choice for the removal to undo.
    user->SBoxBChange();
    ASSERT_TRUE(user->CheckBox3->checked());
    // The bystander knows the box from its list but has not chosen it, which is the difference the
    // test is about.
    bystander->RefreshBoxLists();

    // Answered No: nothing changes.
    box->Button2Click();
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("question")), QStringList{MessageTexts[28].current});
    EXPECT_EQ(user->SBoxB->text(), box->caption());
    EXPECT_FALSE(thermometer.waitForRequests(1, 50));

    // The texts pile up, so without this the second check would find the question twice and could
    // not show that it was asked once.
    scriptedDialogs().clear();
    scriptedDialogs().answerQuestion(DialogButton::Yes);
    box->Button2Click();
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("question")), QStringList{MessageTexts[28].current});
    EXPECT_EQ(user->SBoxB->text(), QStringLiteral("None"));
    EXPECT_FALSE(user->CheckBox3->checked());
    EXPECT_TRUE(user->RadioButton11->checked());
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")), QStringList{MessageTexts[29].current});
    // The user of the box is restarted; the bystander is not.
    EXPECT_TRUE(thermometer.waitForRequests(2));
    EXPECT_EQ(thermometer.requests().first(), QByteArray("System:Remote\r"));
    // With no box on either input the restart names one plain channel for each, numbered 0.
    EXPECT_EQ(user->ChannelNames, (QStringList{"A0", "B0"}));
    EXPECT_EQ(bystander->SBoxA->text(), QStringLiteral("None"));
    EXPECT_TRUE(bystander->ChannelNames.isEmpty());
    EXPECT_TRUE(scriptedDialogs().texts(QStringLiteral("warning")).isEmpty());
    EXPECT_EQ(MainForm->findChildByCaption(QStringLiteral("Dravenor PRT Switch on COM5")), nullptr);
}

TEST_F(SwitchboxWindowTest, ABoxChosenByHandIsRestartedWithTheMasterAndBringsNoSlaveChannels)
{
    Vexa7Simulator thermometer;
    auto* vexa = placeWindow<TVexa7Window>(QStringLiteral("Dravenor Vexa-7"), QStringLiteral("COM6"), &thermometer);
    TSwitchboxWindow* box = placeBox();
    ASSERT_NE(vexa, nullptr);
    ASSERT_NE(box, nullptr);
    newTokens(2);
    vexa->Button6Click();
    EXPECT_EQ(vexa->SBoxA->items(), (QStringList{"None", box->caption()}));
    // Entry 0 is "None", so 1 is the box.
    vexa->SBoxA->setItemIndex(1);
    vexa->SBoxA->onChange();
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")), QStringList{MessageTexts[29].current});
    EXPECT_TRUE(vexa->RadioButton10->checked());
    EXPECT_TRUE(vexa->Panel6->isVisibleTo(vexa));
    // The same box on both inputs is worth a caution.
    vexa->RefreshBoxLists();
    vexa->SBoxB->setItemIndex(1);
    vexa->SBoxB->onChange();
    // The first message was checked above and is skipped. The caution comes before the usual
    // message.
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")).mid(1),
              (QStringList{MessageTexts[36].current, MessageTexts[29].current}));
    // Input B goes back to "None", so only input A has the box at the restart.
    vexa->SBoxB->setItemIndex(0);
    vexa->SBoxB->onChange();

    vexa->Button1Click();
    EXPECT_EQ(newTokens(), QList<QByteArray>{"C01R"});
    QStringList names;
    for (int k = 1; k <= 8; ++k)
        names << QStringLiteral("A%1").arg(k);
    // The box has sixteen lamps, yet only A1 to A8 come from it. Input B, without a box, adds
    // "B0", which makes nine names.
    EXPECT_EQ(vexa->ChannelNames, names << "B0");
    EXPECT_EQ(vexa->AChannelCount, 8);
}

}
