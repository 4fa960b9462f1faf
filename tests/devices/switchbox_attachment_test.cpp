// Switchboxes in front of a master's inputs, told on the Vexa-7: adding and naming
// boxes, the channel lists they give, the relay each channel selects and what a
// channel whose box is missing reads.

#include "app/main_form.h"
#include "devices/switchbox/channel_configuration.h"
#include "devices/switchbox/switchbox_attachment.h"
#include "devices/switchbox/switchbox_window.h"
#include "devices/switchbox/vexa7_protocol.h"
#include "forms/forms.h"
#include "interface/interface_file.h"
#include "interface/interface_window.h"
#include "logger/datalogger_window.h"
#include "platform/port_names.h"
#include "services/text_tables.h"
#include "support/scripted_dialogs.h"
#include "support/test_environment.h"
#include "support/test_files.h"

#include <QCoreApplication>
#include <QDir>
#include "vexa7_test_support.h"

namespace {

using Side = SwitchboxAttachment::Side;

TEST(ChannelConfigurationTest, CommandsCarryTheCodesOfTheChosenItems)
{
    using namespace ChannelConfiguration;
    const std::pair<PrtSettings, const char*> prt[] = {
        {{}, "CONF:TEMP:RTD Pt100,3,4,+I,0"},                       // EN60751, 4 wire, positive, root 2 off
        {{.standardCode = 4, .wires = 0, .root2 = 1, .current = 2}, "CONF:TEMP:RTD Pt100,4,3,AVE,1"},
        {{.standardCode = 1, .wires = 1, .root2 = 0, .current = 1}, "CONF:TEMP:RTD Pt100,1,4,-I,0"},
        {{.standardCode = 23, .wires = 1, .root2 = 0, .current = 0}, "CONF:TEMP:RTD Pt100,23,4,+I,0"},
    };
    for (const auto& [settings, command] : prt)
        EXPECT_EQ(prtCommand(settings), QString::fromLatin1(command)) << command;
    const std::pair<ThermocoupleSettings, const char*> thermocouple[] = {
        {{.type = "K", .rjMode = 2, .rjStandard = 3}, "CONF:TEMP:TC K,EXT,3"},
        {{.type = "K", .rjMode = 1, .rjStandard = 3}, "CONF:TEMP:TC K,INT,0"},   // the standard only with EXT
        {{.type = "N", .rjMode = 0, .rjStandard = 5}, "CONF:TEMP:TC N,OFF,0"},
        {{.type = "T", .rjMode = 2, .rjStandard = 23}, "CONF:TEMP:TC T,EXT,23"},
        {{.type = "B", .rjMode = 2, .rjStandard = 0}, "CONF:TEMP:TC B,EXT,0"},
    };
    for (const auto& [settings, command] : thermocouple)
        EXPECT_EQ(thermocoupleCommand(settings), QString::fromLatin1(command)) << command;
    // The RJ standard's index is the PRT standard code of the same standard.
    EXPECT_EQ(rjStandardItems().indexOf(QStringLiteral("EN60751")), 3);
    EXPECT_EQ(rjStandardItems().size(), 24);
    EXPECT_EQ(thermocoupleCommand({.type = QString(60, QLatin1Char('X')), .rjMode = 1, .rjStandard = 0}).size(), 50);
}

TEST(ChannelConfigurationTest, BanksLandAtTheEntriesOfTheirChannels)
{
    using namespace Vexa7Protocol;
    const auto bank = [](const char* stem) {
        BankCommands b;
        for (int k = 0; k < 8; ++k)
            b[std::size_t(k)] = QString::fromLatin1(stem) + QString::number(k + 1);
        return b;
    };
    struct Case {
        const char* what;
        InputChoices inputs;
        InputBanks a, b;
        std::vector<std::pair<int, const char*>> entries;   // entry, text
    };
    const Case cases[] = {
        {"a thermocouple box on B alone: B1 is entry 1", {.boxOnB = true}, {}, {bank("tb"), {}},
         {{0, ""}, {1, "tb1"}, {2, "tb2"}, {8, "tb8"}, {9, ""}}},
        {"boxes on both, no slaves", {.boxOnA = true, .boxOnB = true}, {bank("a"), {}}, {bank("b"), {}},
         {{0, "a1"}, {7, "a8"}, {8, "b1"}, {15, "b8"}, {16, ""}}},
        {"a slave on A moves B to 16", {.boxOnA = true, .slaveOnA = true, .boxOnB = true}, {bank("a"), bank("as")},
         {bank("b"), {}}, {{8, "as1"}, {15, "as8"}, {16, "b1"}, {23, "b8"}}},
        {"slaves on both fill all 32", {.boxOnA = true, .slaveOnA = true, .boxOnB = true, .slaveOnB = true},
         {bank("a"), bank("as")}, {bank("b"), bank("bs")}, {{24, "bs1"}, {31, "bs8"}}},
        {"the expansion card moves B to 5", {.onlyExpansionCard = true, .boxOnB = true}, {}, {bank("b"), {}},
         {{4, ""}, {5, "b1"}, {12, "b8"}}},
    };
    for (const Case& c : cases) {
        std::vector<QString> strings(setupStringCount);
        placeSetupStrings(strings, channelList(c.inputs).aChannelCount, c.a, c.b);
        for (const auto& [entry, text] : c.entries)
            EXPECT_EQ(strings[std::size_t(entry)], QString::fromLatin1(text)) << c.what << ", entry " << entry;
    }
    // Entries past the end are left out, entries of no bank keep their text.
    std::vector<QString> strings(setupStringCount, QStringLiteral("kept"));
    placeSetupStrings(strings, 28, {}, {bank("b"), {}});
    EXPECT_EQ(strings[27], QStringLiteral("kept"));
    EXPECT_EQ(strings[31], QStringLiteral("b4"));
}

class SwitchboxAttachmentTest : public Vexa7Test {
protected:
    QStringList informations() const { return scriptedDialogs().texts(QStringLiteral("information")); }
    TreeNode* portNode(const QString& port) const
    {
        for (TreeNode* node : InterfaceWindow->TreeView1->nodes())
            if (node->text() == port)
                return node;
        return nullptr;
    }
    static QStringList numbered(const char* stem, int first, int last)
    {
        QStringList names;
        for (int i = first; i <= last; ++i)
            names << QString::fromLatin1(stem) + QString::number(i);
        return names;
    }
    // Starts the Vexa-7 and runs its start dialogue until the first switching step is due.
    void start()
    {
        vexa->Button1Click();
        runUntil([&] { return vexa->Timer2->enabled(); });
    }
    // Measures one channel in Celsius at the next switching step; its row's value.
    QString measure(const QString& channel)
    {
        const int index = int(vexa->ChannelNames.indexOf(channel));
        EXPECT_GE(index, 0) << channel.toStdString();
        vexa->CurrentChannel = index;
        vexa->ChannelUnits[std::size_t(index)] = 0;
        vexa->StringGrid1->setCell(1, index + 1, QString());
        vexa->Timer2Timer();
        runUntil([&] { return !vexa->StringGrid1->cells(1, index + 1).isEmpty(); }, 5000);
        return vexa->StringGrid1->cells(1, index + 1);
    }
};

TEST_F(SwitchboxAttachmentTest, AddingAndNamingBoxes)
{
    // Steps taken in order on one Vexa-7, as a user would.
    struct Step {
        const char* what;
        std::function<void()> act;
        QStringList messages;   // information boxes shown by the step
        std::function<void()> check;
    };
    const QString prtOn7 = QStringLiteral("Dravenor PRT Switch on COM7");
    const QString tcOn8 = QStringLiteral("Dravenor TC Switch on COM8");
    const Step steps[] = {
        {"a PRT box added for A on the free COM7", [&] { addBox(vexa->attachment(), Side::A, "COM7"); }, {},
         [&] {
             TreeNode* port = portNode("COM7");
             ASSERT_EQ(port->count(), 1);
             EXPECT_EQ(port->item(0)->text(), QStringLiteral("Dravenor PRT Switch"));
             EXPECT_EQ(port->item(0)->imageIndex(), 2);
             ASSERT_NE(switchboxNamed(prtOn7), nullptr);
             EXPECT_TRUE(switchboxNamed(prtOn7)->portOpen());
             EXPECT_TRUE(boxSim("COM7").waitForRequests(2));
             EXPECT_EQ(vexa->SBoxA->text(), prtOn7);
             EXPECT_TRUE(vexa->CheckBox2->checked());
             EXPECT_TRUE(vexa->Panel5->visible());
             EXPECT_FALSE(vexa->Panel13->visible());
             EXPECT_TRUE(vexa->Panel6->visible());
             EXPECT_TRUE(vexa->RadioButton10->checked());
         }},
        {"a thermocouple box added for B on COM8", [&] { addBox(vexa->attachment(), Side::B, "COM8", false); }, {},
         [&] {
             EXPECT_EQ(portNode("COM8")->item(0)->text(), QStringLiteral("Dravenor TC Switch"));
             EXPECT_EQ(vexa->SBoxB->text(), tcOn8);
             EXPECT_TRUE(vexa->Panel12->visible());
             EXPECT_FALSE(vexa->Panel9->visible());
             // Both lists offer both boxes, PRT boxes first.
             EXPECT_EQ(vexa->SBoxA->items(), (QStringList{"None", prtOn7, tcOn8}));
         }},
        {"an Add on a port that holds a device", [&] { addBox(vexa->attachment(), Side::B, "COM7"); },
         {"COM7 is already occupied by Dravenor PRT Switch"},
         [&] {
             EXPECT_EQ(portNode("COM7")->count(), 1);
             EXPECT_EQ(vexa->SBoxB->text(), tcOn8);
         }},
        {"the A slave \"Pt100\" shows that box's PRT Slave tab only", [&] { vexa->RadioButton9->setChecked(true); },
         {},
         [&] {
             EXPECT_TRUE(switchboxNamed(prtOn7)->TabSheet2->tabVisible());
             EXPECT_FALSE(switchboxNamed(prtOn7)->TabSheet3->tabVisible());
             EXPECT_FALSE(switchboxNamed(tcOn8)->TabSheet2->tabVisible());
             EXPECT_TRUE(vexa->Panel14->visible());
             EXPECT_FALSE(vexa->Panel7->visible());
         }},
        {"the A box chosen by hand on B too",
         [&] {
             vexa->SBoxB->setText(prtOn7);
             vexa->SBoxB->onChange();
         },
         {MessageTexts[36].current, MessageTexts[29].current},
         [&] {
             EXPECT_EQ(vexa->SBoxB->text(), prtOn7);
             EXPECT_TRUE(vexa->RadioButton11->checked());
         }},
        {"B given back its own box by hand",
         [&] {
             vexa->SBoxB->setText(tcOn8);
             vexa->SBoxB->onChange();
         },
         {MessageTexts[29].current},
         [&] { EXPECT_TRUE(vexa->RadioButton11->checked()); }},
        {"A set to None by hand loses its slave",
         [&] {
             vexa->SBoxA->setText("None");
             vexa->SBoxA->onChange();
         },
         {MessageTexts[29].current},
         [&] {
             EXPECT_TRUE(vexa->RadioButton10->checked());
             EXPECT_FALSE(vexa->CheckBox2->checked());
             EXPECT_FALSE(vexa->Panel6->visible());
             EXPECT_FALSE(vexa->Panel5->visible());
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        scriptedDialogs().clear();
        step.act();
        EXPECT_EQ(informations(), step.messages);
        step.check();
    }
}

TEST_F(SwitchboxAttachmentTest, ChannelListsAndTheRelayEachChannelSelects)
{
    using Kind = SwitchboxAttachment::SlaveKind;
    addBox(vexa->attachment(), Side::A, "COM7");
    addBox(vexa->attachment(), Side::B, "COM8");
    addBox(vexa->attachment(), Side::B, "COM9", false);
    const QString prt7 = QStringLiteral("Dravenor PRT Switch on COM7");
    const QString prt8 = QStringLiteral("Dravenor PRT Switch on COM8");
    const QString tc9 = QStringLiteral("Dravenor TC Switch on COM9");
    struct Case {
        QString a;
        Kind aSlave;
        QString b;
        Kind bSlave;
        QStringList names;
        QString channel;
        QString boxPort;
        QByteArray relay;
        QString line;           // in the box's log and the master's
        QByteArray configuration;
    };
    const Case cases[] = {
        {prt7, Kind::None, prt8, Kind::None, numbered("A", 1, 8) + numbered("B", 1, 8), "B3", "COM8", "C03R",
         "Box B3 - " + prt8, "CONF:CHAN B0\n\nCONF:TEMP:RTD Pt100,3,4,+I,0\n\n"},
        {prt7, Kind::None, prt8, Kind::None, numbered("A", 1, 8) + numbered("B", 1, 8), "A3", "COM7", "C03R",
         "Box A 3 - " + prt7, "CONF:CHAN A0\n\nCONF:TEMP:RTD Pt100,3,4,+I,0\n\n"},
        {prt7, Kind::Prt, tc9, Kind::None, numbered("A", 1, 16) + numbered("B", 1, 8), "A12", "COM7", "C12T",
         "Box A 12 - " + prt7, "CONF:CHAN A0\n\nCONF:TEMP:RTD Pt100,3,4,+I,0\n\n"},
        {prt7, Kind::Prt, tc9, Kind::None, numbered("A", 1, 16) + numbered("B", 1, 8), "B1", "COM9", "C01R",
         "Box B1 - " + tc9, "CONF:CHAN B0\n\nCONF:TEMP:TC B,EXT,3\n\n"},
        {tc9, Kind::Thermocouple, "None", Kind::None, numbered("A", 1, 16) << "B0", "A9", "COM9", "C09T",
         "Box A 9 - " + tc9, "CONF:CHAN A0\n\nCONF:TEMP:TC B,EXT,3\n\n"},
        {"None", Kind::None, prt8, Kind::Prt, QStringList{"A0"} + numbered("B", 1, 16), "B16", "COM8", "C16T",
         "Box B16 - " + prt8, "CONF:CHAN B0\n\nCONF:TEMP:RTD Pt100,3,4,+I,0\n\n"},
    };
    const auto chooseSlave = [&](Side side, Kind kind) {
        const bool a = side == Side::A;
        RadioButton* button = kind == Kind::Prt            ? (a ? vexa->RadioButton9 : vexa->RadioButton12)
                              : kind == Kind::Thermocouple ? (a ? vexa->RadioButton4 : vexa->RadioButton8)
                                                           : (a ? vexa->RadioButton10 : vexa->RadioButton11);
        button->setChecked(true);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel.toStdString() + " through " + c.boxPort.toStdString());
        vexa->attachment().setBoxName(Side::A, c.a);
        vexa->attachment().setBoxName(Side::B, c.b);
        vexa->Button19Click();
        vexa->Button20Click();
        chooseSlave(Side::A, c.aSlave);
        chooseSlave(Side::B, c.bSlave);
        sim.attachSwitchbox(c.channel.startsWith(QLatin1Char('A')) ? 'A' : 'B', &boxSim(c.boxPort));
        start();
        EXPECT_EQ(vexa->ChannelNames, c.names);
        // Every box named is started again with the list: channel 1 selected.
        EXPECT_TRUE(boxSim(c.boxPort).waitForRelay(1));

        SwitchboxWindow* box = switchboxNamed(c.boxPort == "COM9" ? tc9 : "Dravenor PRT Switch on " + c.boxPort);
        ASSERT_NE(box, nullptr);
        boxSim(c.boxPort).clearRecords();
        sim.clearRecords();
        const int relay = c.relay.mid(1, 2).toInt();
        EXPECT_EQ(measure(c.channel), QStringLiteral("%1.000").arg(20 + relay));
        // Selections of channel 1 by the restarts may still be on their way.
        QList<QByteArray> relays = boxSim(c.boxPort).requests();
        relays.removeAll("C01R");
        EXPECT_EQ(relays, c.relay == "C01R" ? QList<QByteArray>{} : QList<QByteArray>{c.relay});
        EXPECT_EQ(boxSim(c.boxPort).requests().last(), c.relay);
        EXPECT_EQ(box->Memo1->lines().toStringList().filter(c.line).size(), 1);
        EXPECT_TRUE(vexa->Memo1->lines().toStringList().contains(c.line));
        EXPECT_TRUE(sim.receivedText().startsWith(c.configuration)) << sim.receivedText().constData();
    }
}

TEST_F(SwitchboxAttachmentTest, AChannelWhoseBoxIsAbsentOrClosedReadsMinus1000AndSaysWhy)
{
    SwitchboxWindow* box = addBox(vexa->attachment(), Side::B, "COM8");
    ASSERT_NE(box, nullptr);
    const QString absent = QStringLiteral("Dravenor PRT Switch on COM12");
    vexa->attachment().setBoxName(Side::A, absent);
    vexa->Button19Click();
    start();
    ASSERT_EQ(vexa->ChannelNames, numbered("A", 1, 8) + numbered("B", 1, 8));
    // The box on B can't open its port once the Vexa-7 has started it again.
    clearTestComMappings();
    mapComNameForTest(QStringLiteral("COM6"), sim.devicePath());
    mapComNameForTest(QStringLiteral("COM8"), QStringLiteral("/nonexistent/tty"));
    box->Button1Click();
    ASSERT_FALSE(box->portOpen());

    struct Case {
        QString channel;
        QString line;
    };
    const Case cases[] = {
        {"A2", "A2 not measured: switchbox " + absent + " is not open"},
        {"B5", "B5 not measured: switchbox Dravenor PRT Switch on COM8 has its port closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel.toStdString());
        const int index = int(vexa->ChannelNames.indexOf(c.channel));
        vexa->CurrentChannel = index;
        sim.clearRecords();
        vexa->Timer2Timer();
        EXPECT_EQ(vexa->StringGrid1->cells(1, index + 1), QStringLiteral("-1000"));
        EXPECT_TRUE(vexa->Memo1->lines().toStringList().contains(c.line));
        // Nothing is asked of the input; the next channel's units go out.
        sim.waitForBytes(1, 100);
        EXPECT_FALSE(sim.receivedText().contains("MEASURE")) << sim.receivedText().constData();
        EXPECT_FALSE(sim.receivedText().contains("CONF:")) << sim.receivedText().constData();
        // The cycle moves on: the next logged channel is switched to a second later.
        EXPECT_TRUE(vexa->Timer2->enabled());
        EXPECT_NE(vexa->CurrentChannel, index);
    }
    ASSERT_NE(datalogger(), nullptr);
    EXPECT_TRUE(datalogger()->DataGrid->cells(1, 2).startsWith(QStringLiteral("-1000")));
}

}

namespace {

TEST_F(SwitchboxAttachmentTest, ABoxChannelIsSwitchedConfiguredAfter300MsAndMeasuredAfterASecondOfSettling)
{
    addBox(vexa->attachment(), Side::A, "COM7");
    addBox(vexa->attachment(), Side::B, "COM8");
    start();
    ASSERT_EQ(vexa->ChannelNames, numbered("A", 1, 8) + numbered("B", 1, 8));
    // Channel 2 of the B box: 3 wire, "Average", root 2 on, standard "User Defined 1".
    vexa->ComboBox10->setItemIndex(0);
    vexa->ComboBox11->setItemIndex(1);
    vexa->ComboBox12->setItemIndex(2);
    boxOn("COM8")->selector(2, SwitchboxWindow::Sensor::Prt)->setText(QStringLiteral("User Defined 1"));
    vexa->CurrentChannel = int(vexa->ChannelNames.indexOf("B2"));

    // What the log shows, at which moment of the program's clock.
    std::vector<std::pair<qint64, QString>> timeline;
    vexa->Memo1->onChange = [&] {
        if (vexa->Memo1->lines().count() > 0)
            timeline.emplace_back(Clock::monotonicMs(), vexa->Memo1->lines().toStringList().last());
    };
    // Something another window does while this one settles.
    QTimer::singleShot(0, vexa, [&] { timeline.emplace_back(Clock::monotonicMs(), QStringLiteral("elsewhere")); });
    sim.clearRecords();
    const qint64 t0 = Clock::monotonicMs();
    vexa->Timer2Timer();
    vexa->Memo1->onChange = nullptr;

    const std::vector<std::pair<qint64, QString>> expected = {
        {t0, "Box B2 - Dravenor PRT Switch on COM8"},
        {t0, "CONF:CHAN B0"},
        {t0 + 300, "CONF:TEMP:RTD Pt100,4,3,AVE,1"},
        {t0 + 300, "elsewhere"},
        {t0 + 1300, "MEASURE:CHANNEL? B0"},
    };
    EXPECT_EQ(timeline, expected);
    EXPECT_TRUE(boxSim("COM8").waitForRelay(2));
    waitUntil([&] { return sim.receivedText().endsWith("MEASURE:CHANNEL? B0\n\n"); });
    EXPECT_EQ(sim.receivedText(), QByteArray("CONF:CHAN B0\n\nCONF:TEMP:RTD Pt100,4,3,AVE,1\n\nMEASURE:CHANNEL? B0\n\n"))
        << sim.receivedText().constData();
    EXPECT_EQ(vexa->SetupStrings[9], QStringLiteral("CONF:TEMP:RTD Pt100,4,3,AVE,1"));
    // Only the B side is configured; the A box stays where it was.
    EXPECT_TRUE(boxSim("COM7").waitForRelay(1));
}

}

namespace {

TEST_F(SwitchboxAttachmentTest, AnInterfaceFileKeepsTheBoxesAndOptionsAndReattachesThem)
{
    const QString prt7 = QStringLiteral("Dravenor PRT Switch on COM7");
    const QString tc8 = QStringLiteral("Dravenor TC Switch on COM8");
    addBox(vexa->attachment(), Side::A, "COM7");
    addBox(vexa->attachment(), Side::B, "COM8", false);
    vexa->RadioButton9->setChecked(true);    // A slave "Pt100"
    vexa->RadioButton8->setChecked(true);    // B slave "Thermocouple"
    vexa->RadioButton16->setChecked(true);   // the next B box a thermocouple box
    vexa->ComboBox2->setItemIndex(0);        // A wires "3 wire"
    vexa->ComboBox21->setItemIndex(2);       // A slave current "Average"
    vexa->ComboBox24->setItemIndex(5);       // B RJ standard "User Defined 2"
    vexa->ComboBox14->setItemIndex(1);       // B slave RJ mode "Internal"
    vexa->CheckBox4->setChecked(true);
    vexa->RadioButton1->setChecked(true);    // "TC Expansion"
    vexa->ComboBox30->setText(QStringLiteral("COM9"));

    const QString path = QDir(testExecutableFolder()).filePath(QStringLiteral("boxes.int"));
    ASSERT_TRUE(SaveInterfaceFile(path, *selector()));
    const std::vector<InterfaceFileRecord> records = ParseInterfaceFile(readFile(path)).value_or(std::vector<InterfaceFileRecord>{});
    QStringList devices;
    for (const InterfaceFileRecord& r : records)
        if (r.port.startsWith(QLatin1String("COM")))
            devices << r.port + QLatin1Char(' ') + r.device;
    EXPECT_EQ(devices, (QStringList{"COM6 Dravenor Vexa-7", "COM7 Dravenor PRT Switch", "COM8 Dravenor TC Switch"}));
    const InterfaceFileRecord& record = records[0];
    ASSERT_EQ(record.device, QStringLiteral("Dravenor Vexa-7"));
    EXPECT_EQ((std::array<QString, 4>{record.texts[0], record.texts[1], record.texts[2], record.texts[3]}),
              (std::array<QString, 4>{"COM7", prt7, "COM9", tc8}));
    // PRT on A, not on B; slaves A "Pt100", B "Thermocouple"; CheckBox1, CheckBox4, "TC Expansion".
    const std::array<bool, 11> flags{true, false, false, false, true, false, true, false, false, true, true};
    EXPECT_EQ(record.flags, flags);
    const std::array<qint32, 20> lists{0, 0, 0, 2, 3, 1, 2, 0, 2, 3, 1, 0, 0, 2, 5, 1, 3, 1, 0, 0};
    EXPECT_TRUE(std::equal(lists.begin(), lists.end(), record.values.begin()));

    // Loaded back: everything closes first, the windows come back in file order.
    scriptedDialogs().clear();
    ASSERT_TRUE(LoadInterfaceFile(path, *selector()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    vexa = dynamic_cast<TVexa7Window*>(MainForm->findChildByCaption(QStringLiteral("Dravenor Vexa-7 on COM6")));
    ASSERT_NE(vexa, nullptr);
    ASSERT_NE(switchboxNamed(prt7), nullptr);
    ASSERT_NE(switchboxNamed(tc8), nullptr);
    EXPECT_EQ(vexa->SBoxA->text(), prt7);
    EXPECT_EQ(vexa->SBoxB->text(), tc8);
    EXPECT_EQ(vexa->ComboBox30->text(), QStringLiteral("COM9"));
    EXPECT_TRUE(vexa->RadioButton9->checked());
    EXPECT_TRUE(vexa->RadioButton8->checked());
    EXPECT_TRUE(vexa->RadioButton16->checked());
    EXPECT_TRUE(vexa->RadioButton1->checked());
    EXPECT_TRUE(vexa->CheckBox4->checked());
    EXPECT_EQ(vexa->ComboBox2->itemIndex(), 0);
    EXPECT_EQ(vexa->ComboBox21->itemIndex(), 2);
    EXPECT_EQ(vexa->ComboBox24->itemIndex(), 5);
    EXPECT_EQ(vexa->ComboBox14->itemIndex(), 1);
    // The re-apply buttons ran: boxes fitted, panels shown, the channel list built; the
    // box windows show the slave tab of their slave kind. No restart message.
    EXPECT_TRUE(vexa->CheckBox2->checked());
    EXPECT_TRUE(vexa->CheckBox3->checked());
    EXPECT_TRUE(vexa->Panel5->visible());
    EXPECT_TRUE(vexa->Panel12->visible());
    EXPECT_TRUE(vexa->Panel14->visible());
    EXPECT_TRUE(vexa->Panel11->visible());
    EXPECT_EQ(vexa->ChannelNames, numbered("A", 1, 16) + numbered("B", 1, 16) + numbered("AS", 1, 4));
    EXPECT_TRUE(switchboxNamed(prt7)->TabSheet2->tabVisible());
    EXPECT_TRUE(switchboxNamed(tc8)->TabSheet3->tabVisible());
    EXPECT_FALSE(scriptedDialogs().texts(QStringLiteral("information")).contains(MessageTexts[29].current));
    // Not started.
    EXPECT_FALSE(vexa->running());
    EXPECT_FALSE(vexa->Timer1->enabled());
}

}

namespace {

TEST_F(SwitchboxAttachmentTest, ARestartAfterSilenceSwitchesTheBoxBeforeAskingAgain)
{
    addBox(vexa->attachment(), Side::B, "COM8");
    start();
    ASSERT_EQ(vexa->ChannelNames, QStringList{"A0"} + numbered("B", 1, 8));
    // Silent while measuring A0 and through its second wait: the restart goes to index 1,
    // the box channel B1.
    vexa->CurrentChannel = 0;
    sim.setSilent(true);
    sim.clearRecords();
    vexa->Timer2Timer();
    ASSERT_TRUE(answered(sim, *vexa));
    ASSERT_TRUE(sim.receivedText().endsWith("MEASURE:CHANNEL? A0\n\n"));
    boxSim("COM8").clearRecords();
    sim.clearRecords();
    // Its answer may still come: A0 is asked again at once, nothing switched.
    Clock::advanceMs(15001);
    vexa->pollTick();
    EXPECT_EQ(vexa->CurrentChannel, 0);
    ASSERT_TRUE(answered(sim, *vexa));
    EXPECT_EQ(sim.receivedText(), QByteArray("MEASURE:CHANNEL? A0\n\n"));
    sim.clearRecords();
    // Silent through that second wait: the restart goes to index 1, the box channel B1.
    Clock::advanceMs(15001);
    vexa->pollTick();
    EXPECT_EQ(vexa->CurrentChannel, 1);
    EXPECT_TRUE(vexa->Memo1->lines().toStringList().contains("Box B1 - Dravenor PRT Switch on COM8"));
    // Asked once the answer given up on can no longer come.
    ASSERT_TRUE(answered(sim, *vexa));
    EXPECT_TRUE(sim.receivedText().isEmpty());
    ASSERT_TRUE(vexa->session().holdingForLateAnswer());
    Clock::advanceMs(vexa->session().lateAnswerHoldMs());
    vexa->pollTick();
    waitUntil([&] { return sim.receivedText().endsWith("MEASURE:CHANNEL? B0\n\n"); });
    EXPECT_EQ(sim.receivedText(), QByteArray("SENSE:TEMP:UNIT K\n\nCONF:CHAN B0\n\nCONF:TEMP:RTD Pt100,3,4,+I,0\n\n"
                                             "MEASURE:CHANNEL? B0\n\n"));
    EXPECT_TRUE(boxSim("COM8").waitForRequests(1));
    EXPECT_EQ(boxSim("COM8").requests().last(), QByteArray("C01R"));
}

}

namespace {

// The box on A whose relay the instrument's input A reads: box channel k reads 20 + k,
// its probe output that of a Pt100 at that temperature.
QString probeOutputOfRelay(int relay)
{
    return QString::number(100.0 * (1 + 0.00385 * (20 + relay)), 'f', 4);
}

TEST_F(SwitchboxAttachmentTest, InterfaceWhileAReadingIsAwaitedDropsItAndMeasuresTheFirstChannelOnItsOwnRelay)
{
    sim.attachSwitchbox('A', &boxSim("COM7"));
    addBox(vexa->attachment(), Side::A, "COM7");
    start();
    ASSERT_EQ(vexa->ChannelNames, numbered("A", 1, 8) + QStringList{"B0"});
    clickLogFlag(5);
    // A5's probe output is asked for and its answer, box channel 5's, waits in the port.
    runUntil([&] { return vexa->CurrentChannel == 4 && vexa->awaitingReply() && vexa->session().lastRequestText().startsWith("FETCH"); });
    ASSERT_EQ(vexa->CurrentChannel, 4);
    instrumentsAnswered();
    vexa->Button2Click();
    EXPECT_EQ(vexa->CurrentChannel, 0);
    // A1 is read afresh on relay 1, in Celsius, its first channel's units.
    runUntil([&] { return !vexa->StringGrid1->cells(1, 1).isEmpty(); });
    EXPECT_EQ(vexa->StringGrid1->cells(1, 1), QStringLiteral("21.000"));
    EXPECT_EQ(vexa->StringGrid1->cells(2, 1), QStringLiteral("C"));
    EXPECT_TRUE(vexa->Memo1->lines().toStringList().contains(QStringLiteral("A0,") + probeOutputOfRelay(5)));
    // A5 gets its own channel's value again when its turn comes.
    runUntil([&] { return !vexa->StringGrid1->cells(1, 5).isEmpty(); });
    EXPECT_EQ(vexa->StringGrid1->cells(1, 5), probeOutputOfRelay(5));
}

TEST_F(SwitchboxAttachmentTest, AcknowledgementsOfSetCommandsAreDroppedAndEveryRowKeepsItsOwnReading)
{
    sim.setAcknowledging(true);
    sim.attachSwitchbox('A', &boxSim("COM7"));
    addBox(vexa->attachment(), Side::A, "COM7");
    start();
    EXPECT_EQ(vexa->Label16->caption(), QStringLiteral("DRAVENOR,VEXA-7,70412,2.10"));
    clickLogFlag(3);
    // Two rounds of A1 (Celsius), A2 and A3 (probe output), each on its own relay.
    runUntil([&] { return sim.receivedText().count("CONF:CHAN A0") >= 7; });
    runUntil([&] { return vexa->Timer2->enabled(); });
    EXPECT_EQ(vexa->StringGrid1->cells(1, 1), QStringLiteral("21.000"));
    EXPECT_EQ(vexa->StringGrid1->cells(2, 1), QStringLiteral("C"));
    EXPECT_EQ(vexa->StringGrid1->cells(1, 2), probeOutputOfRelay(2));
    EXPECT_EQ(vexa->StringGrid1->cells(2, 2), QStringLiteral("Probe"));
    EXPECT_EQ(vexa->StringGrid1->cells(1, 3), probeOutputOfRelay(3));
    EXPECT_EQ(vexa->StringGrid1->cells(2, 3), QStringLiteral("Probe"));
    // The acknowledgements are logged as what they are.
    EXPECT_TRUE(vexa->Memo1->lines().toStringList().contains(QStringLiteral("OK")))
        << vexa->Memo1->lines().toStringList().join('|').toStdString();
}

TEST_F(SwitchboxAttachmentTest, ARestartOnAProbeOutputBoxChannelReadsItsOwnProbeOutputFromAnAcknowledgingInstrument)
{
    sim.setAcknowledging(true);
    sim.attachSwitchbox('A', &boxSim("COM7"));
    addBox(vexa->attachment(), Side::A, "COM7");
    start();
    // Silent while A1 is measured and through its second wait: the restart goes to index 1,
    // A2, on probe output.
    runUntil([&] { return vexa->CurrentChannel == 0 && vexa->Timer2->enabled(); });
    sim.setSilent(true);
    runUntil([&] { return vexa->awaitingReply() && vexa->session().lastRequestText().startsWith(Vexa7Protocol::measurePrefix + "A0"); });
    instrumentsAnswered();
    Clock::advanceMs(15001);
    vexa->pollTick();
    EXPECT_EQ(vexa->CurrentChannel, 0);
    instrumentsAnswered();
    sim.setSilent(false);
    Clock::advanceMs(15001);
    vexa->pollTick();
    EXPECT_EQ(vexa->CurrentChannel, 1);
    runUntil([&] { return !vexa->StringGrid1->cells(1, 2).isEmpty() && vexa->StringGrid1->cells(1, 2) != "-1000"; });
    EXPECT_EQ(vexa->StringGrid1->cells(1, 2), probeOutputOfRelay(2));
    EXPECT_EQ(vexa->StringGrid1->cells(2, 2), QStringLiteral("Probe"));
}

TEST_F(SwitchboxAttachmentTest, ASilentInstrumentWithAnAbsentBoxIsAskedAgainEveryFifteenSeconds)
{
    vexa->attachment().setBoxName(Side::A, QStringLiteral("Dravenor PRT Switch on COM12"));
    vexa->Button19Click();
    sim.setSilent(true);
    vexa->Button1Click();
    const auto restarts = [&] { return vexa->Memo1->lines().toStringList().filter(QStringLiteral("Restarted: ")).size(); };
    Clock::advanceMs(15001);
    vexa->pollTick();
    ASSERT_EQ(restarts(), 1);
    // The identification is asked again at once; silent through that second wait, the
    // restart waits for the answer it gave up on, then its channel can't be measured and
    // nothing is asked: the next restart still waits its fifteen seconds.
    Clock::advanceMs(15001);
    vexa->pollTick();
    ASSERT_EQ(restarts(), 2);
    qint64 heldUntil = -1;
    const qint64 secondRestart = Clock::monotonicMs();
    for (int t = 0; t < 120000 && restarts() == 2; t += 500) {
        if (heldUntil < 0 && !vexa->session().holdingForLateAnswer())
            heldUntil = Clock::monotonicMs();
        Clock::advanceMs(500);
        vexa->pollTick();
    }
    ASSERT_EQ(restarts(), 3);
    ASSERT_GE(heldUntil, secondRestart);
    EXPECT_GE(Clock::monotonicMs() - heldUntil, 14500);
}

}
