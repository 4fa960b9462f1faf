/*
 * Checks how the registry turns a node text and the text of its parent into window creation plans.
 * The Names table ties each device name to its position, key and window class. The later tests
 * take chosen names and look into the plan itself: caption, port, grid rows, component settings
 * and whether a window can be created. The helper onlyPlan serves the checks that expect exactly
 * one match, and plansFor is called directly where none or several can come back. The registry
 * belongs to the fixture, while the property captions are global, so the test that changes them
 * has to put them back itself.
 */
#include "interface/device_names.h"
#include "interface/device_registry.h"
#include "services/text_tables.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

namespace {

// GoogleTest constructs a new fixture object for each test, so the registry below is built anew
// each time and a test has to register the factories it relies on itself.
class RegistryTest : public ProgramTest {
protected:
    DeviceRegistry registry;

    // Returns the plan by value, because the vector it comes from ends with this call. Each call
    // asks the registry again, so a plan fetched after a factory is registered can differ from one
    // fetched before. The default parent stands for an ordinary serial port, for tests where the
    // port does not matter.
    CreationPlan onlyPlan(const QString& node, const QString& parent = QStringLiteral("COM1"))
    {
        const std::vector<CreationPlan> plans = registry.plansFor(node, parent);
        // EXPECT is used because ASSERT macros return without a value and do not compile in a
        // function that returns one. The node text is added to the message since many callers
        // share this line.
        EXPECT_EQ(plans.size(), 1u) << node.toStdString();
        // Calling front() on an empty vector is undefined, so a node without a match yields a
        // default plan after the failure has been recorded.
        return plans.empty() ? CreationPlan{} : plans.front();
    }
};

// Reduces the settings to their component names in list order, so that one list comparison checks
// count, names and sequence together. Actions and texts are dropped here and need checks of their
// own.
QStringList componentsOf(const std::vector<ModelSetting>& settings)
{
    QStringList names;
    for (const ModelSetting& s : settings)
        names << s.component;
    return names;
}

// Gives row names in a form that does not depend on the captions currently in force. A name that
// refers to property caption 32 becomes "#32", while a fixed text such as "Ref Sens" is returned
// as it is. The expected lists in the tests use this same notation.
QStringList literalsOf(const std::vector<CaptionText>& names)
{
    QStringList texts;
    // An index of zero or more refers to a property caption, so caption 0 counts as a reference; a
    // negative index means the literal applies.
    for (const CaptionText& c : names)
        texts << (c.propertyCaption >= 0 ? QStringLiteral("#%1").arg(c.propertyCaption) : c.literal);
    return texts;
}

struct NameCase {
    // Position in DeviceNames. It is written out in each row so that a name moved to another place
    // fails the comparison.
    int index;
    const char* name;
    int key;             // 0: no key takes the name
    // Compared only when the key is not 0; the empty texts in the other rows are not read.
    const char* windowClass;
};

// Each name as it must be spelled, and the one key and class it selects on a serial port.
const NameCase Names[] = {
    {0, "My Computer", 0, ""},
    {1, "Com", 0, ""},
    {2, "ASL F250 Precision Thermometer", 58, "TF250Window"},
    {3, "ASL SB250 16 Chan Switchbox", 0, ""},
    {4, "Channel", 0, ""},
    {5, "Bxxx Metal Block Calibrator", 74, "TASLBxxxWindow"},
    {6, "Dravenor Tollin-Block", 18, "TDravenorBathWindow"},
    {7, "Dravenor PRT Switch", 49, "TSwitchboxWindow"},
    {8, "Temperature Bath", 0, ""},
    {9, "ASL F150 Precision Thermometer", 59, "TF150Window"},
    {10, "F150 PRT Expansion Unit", 59, "TF150Window"},
    {11, "Anville 415", 75, "TAnville415Window"},
    {12, "Anville 425", 76, "TAnville415Window"},
    {13, "Anville 410", 77, "TAnville415Window"},
    {14, "Anville 420", 78, "TAnville415Window"},
    {15, "ASL SB250 8 Chan Switchbox", 0, ""},
    {16, "ASL SB158 Switchbox", 0, ""},
    {17, "F150 T/C Expansion Unit", 59, "TF150Window"},
    {18, "ASL F200 2-Chan", 4, "TF200Window"},
    {19, "ASL F200 8-Chan", 4, "TF200Window"},
    {20, "Fluke Dry-Well Calibrator", 43, "THartWellWindow"},
    {21, "Hart 1529 Chub", 48, "THART1529Window"},
    {22, "Fluke 9150 Furnace", 44, "THartFurnaceWindow"},
    {23, "Dravenor Vexa-7", 67, "TVexa7Window"},
    {24, "ASL Bxxx Block", 74, "TASLBxxxWindow"},
    {25, "Dravenor TC Switch", 50, "TTCSwitchboxWindow"},
    {26, "Quorvel Video Link", 79, "TVideoWindow"},
    {27, "Webcam Video", 0, ""},
    {28, "Dravenor Sarnel-Block", 39, "TDravenorBathWindowS"},
    {29, "Labfacility Tempmaster", 52, "TTempmasterWindow"},
    {30, "Labcal Plus", 53, "TLabCalPlusWindow"},
    {31, "Julabo Calibration Bath", 30, "TJulaboBathWindow"},
    {32, "Jofra ETC/CTC/ITC Calibration Block", 29, "TJofraCTCWindow"},
    {33, "Dravenor Liquid Bath", 38, "TDravenorLiquidBathWindow"},
    {34, "Dostmann 600", 54, "TDostmann600Window"},
    {35, "Techne Block", 36, "TTechneBlockWindow"},
    {36, "Cropico 3001", 60, "TCropico3001Window"},
    {37, "Techne H-Block", 37, "TTechneBlockWindow"},
    {38, "Jofra DTI-1000", 73, "TJofraDTIWindow"},
    {39, "Dravenor Vexa-2", 71, "TVexa2Window"},
    {40, "Druck DBC Calibration Block", 27, "TDruckDBCWindow"},
    {41, "Hart Surface Probe Calibrator", 41, "THartSurfaceProbeWindow"},
    {42, "Prema 3040 Precision Thermometer", 66, "TPrema3040Window"},
    {43, "Dostmann ATP4200", 56, "TDostmann4200Window"},
    {44, "Dostmann DDM1000", 57, "TDostmannDMM1000Window"},
    {45, "AOiP PHP 601", 51, "TPHP601Window"},
    {46, "Techne Tecal-F", 33, "TTechneBlockWindow"},
    {47, "Techne TU20xx", 32, "TTechneBlockWindow"},
    {48, "Dravenor Pyxant", 62, "TPyxantWindow"},
    {49, "Dravenor Vexa-1", 70, "TVexa1Window"},
    {50, "Haake B7 Liquid Bath", 35, "THaakeBathWindow"},
    {51, "Techne Accu-Temp ll", 61, "TAccuTemp2Window"},
    {52, "Martel 3001", 68, "TMartel3001Window"},
    {53, "Eurotherm PID", 20, "TEurotherm2000Window"},
    {54, "Hart Black Stack", 42, "TBlackStackWindow"},
    {55, "Dravenor PYXANT-SB", 63, "TPyxantSBWindow"},
    {56, "Techne Tecal 700", 34, "TTecal700Window"},
    {57, "Lauda Ecoline Staredition", 31, "TLaudaBathWindow"},
    {58, "FFi2", 25, "TPellworthWindow"},
    {59, "RKC-FB900", 28, "TRCKFB900Window"},
    {60, "Dravenor Selbryn", 19, "TSelbrynWindow"},
    {61, "Dravenor Vexa-22", 72, "TVexa22Window"},
    {62, "Dravenor Vexa -10", 55, "TVexa10Window"},
    {63, "Dravenor Ombrel-SB", 64, "TOmbrelSBWindow"},
    {64, "Dravenor Ombrel-MS", 65, "TOmbrelWindow"},
    {65, "FFi3", 26, "TPellworthFFi3Window"},
    {66, "Hart 1502 Readout", 47, "THART1520Window"},
    {67, "Mensor CPC3000", 24, "TMensorCPC3000Window"},
    {68, "Hart 7012 Calibration Bath", 46, "THart7012Window"},
    {69, "Accurate Thermal FTB", 21, "TAccuthermFTBWindow"},
    {70, "Ethernet", 0, ""},
    {71, "Dravenor Advanced", 13, "TDravenorAdvancedWindow"},
    {72, "Fluke Compact Bath", 9, "THartWellWindow"},
    {73, "Fluke Micro Bath", 10, "THartWellWindow"},
    {74, "1586A Super-DAQ", 15, "TSuperDAQWindow"},
    {75, "Fluke 9142P Well", 8, "THartWellWindow"},
    {76, "Fluke 1551A STIK", 69, "TFlukeSTIKWindow"},
    {77, "WIKA CTR3000", 6, "TCTR3000Window"},
    {78, "VWR Water Bath", 17, "TVWRBathWindow"},
    {79, "WIKA Calibration Bath", 22, "TWIKABathWindow"},
    {80, "159x Super Thermometer", 16, "TSuperThermometerWindow"},
    {81, "Fluke 6109A/7109A Portable Bath", 12, "TFluke6109WellWindow"},
    {82, "Fluke 9118A Furnace", 45, "TFluke6109WellWindow"},
    {83, "Quorvel Universal", 3, "TUniversalWindow"},
    {84, "Fluke 418x IR Calibrator", 11, "TFluke4180IRWindow"},
    {85, "Dravenor Black Body Source", 40, "TDravenorBlackBodyWindow"},
    {86, "Additel 875 Block", 14, "TAdditel875Window"},
    {87, "Additel 875 PC Block", 14, "TAdditel875Window"},
    {88, "Fluke 9173 Well", 7, "TFluke9173Window"},
    {89, "HART Protocol Device", 5, "THartProtocolWindow"},
    {90, "Yokogawa GX10", 2, "TGP10EthernetWindow"},
    {91, "Kambic OB Bath", 1, "TKambicBathWindow"},
    {92, "WIKA CTD9300", 23, "TWIKACTD9300Window"},
};

// Needs one row in Names for each entry of DeviceNames. A name added to one without the other
// fails the size check, even if it is spelled correctly and matches a key.
TEST_F(RegistryTest, EveryDeviceNameIsSpelledExactlyAndSelectsItsOneKey)
{
    // Must stop the test on a mismatch, since the loop below uses the rows' indexes on DeviceNames
    // without a further range check.
    ASSERT_EQ(std::size(Names), static_cast<std::size_t>(DeviceNameCount));
    for (const NameCase& c : Names) {
        const QString name = QString::fromLatin1(c.name);
        // Adds the device name to each failure in this pass of the loop, because the line number
        // alone would not tell the rows apart.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DeviceNames[static_cast<std::size_t>(c.index)], name);
        const std::vector<CreationPlan> plans = registry.plansFor(name, QStringLiteral("COM1"));
        // Names such as "Channel" must match no key at all. The row ends here because there is no
        // first plan to look at.
        if (c.key == 0) {
            EXPECT_TRUE(plans.empty());
            continue;
        }
        // Guards the access to plans[0]. A failed ASSERT leaves the whole test, so the rows after
        // it are not examined in that run.
        ASSERT_EQ(plans.size(), 1u);
        // Key and class are checked separately because neither determines the other in both
        // directions. "ASL F150 Precision Thermometer" and "F150 PRT Expansion Unit" share key 59,
        // while keys 75 to 78 are different keys with the same class, TAnville415Window.
        EXPECT_EQ(plans[0].key->number, c.key);
        ASSERT_NE(plans[0].windowClass, nullptr);
        EXPECT_EQ(plans[0].windowClass->className, QString::fromLatin1(c.windowClass));
    }
}

// Key numbers run from 1 to 79 without gaps, each one higher than its position in the table.
// Inserting a key therefore shifts the numbers after it, and the key column of Names has to
// follow.
TEST_F(RegistryTest, KeysAreTestedInTableOrderAndEachMatchCreatesAWindow)
{
    const auto& keys = registry.creationKeys();
    ASSERT_EQ(keys.size(), 79u);
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(keys[i].number, static_cast<int>(i) + 1);

    // A text holding two keys gets both windows, in key order.
    const auto plans = registry.plansFor(QStringLiteral("Techne Block Haake"), QStringLiteral("COM1"));
    // Both plans must exist before they are indexed below.
    ASSERT_EQ(plans.size(), 2u);
    // Haake is key 35 and Techne Block is key 36, so the Haake window comes first although its
    // word stands last in the text. The order comes from the table and not from where the match
    // lies.
    EXPECT_EQ(plans[0].windowClass->className, QStringLiteral("THaakeBathWindow"));
    EXPECT_EQ(plans[1].windowClass->className, QStringLiteral("TTechneBlockWindow"));

    // The tests are case-sensitive.
    EXPECT_TRUE(registry.plansFor(QStringLiteral("dravenor vexa-7"), QStringLiteral("COM1")).empty());
}

// The parent text takes part in choosing the class for this one key: the same node gives
// TOmbrelTCPWindow under "Ethernet" and TOmbrelWindow under "COM2".
TEST_F(RegistryTest, OmbrelThermometerOnEthernetGetsTheNetworkWindow)
{
    EXPECT_EQ(onlyPlan(QStringLiteral("Dravenor Ombrel-MS"), QStringLiteral("Ethernet")).windowClass->className,
              QStringLiteral("TOmbrelTCPWindow"));
    EXPECT_EQ(onlyPlan(QStringLiteral("Dravenor Ombrel-MS"), QStringLiteral("COM2")).windowClass->className,
              QStringLiteral("TOmbrelWindow"));
    // The switchbox model has no network window.
    EXPECT_EQ(onlyPlan(QStringLiteral("Dravenor Ombrel-SB"), QStringLiteral("Ethernet")).windowClass->className,
              QStringLiteral("TOmbrelSBWindow"));
    // The network class changes nothing in how caption and port text are formed; both still use
    // the parent text as given.
    const CreationPlan tcp = onlyPlan(QStringLiteral("Dravenor Ombrel-MS"), QStringLiteral("Ethernet"));
    EXPECT_EQ(tcp.caption, QStringLiteral("Dravenor Ombrel-MS on Ethernet"));
    EXPECT_EQ(tcp.portText, QStringLiteral("Ethernet"));
}

TEST_F(RegistryTest, CommonSettingsOfANewWindow)
{
    // The row count is one more than the number of row names: captions 32 and 31 fill two rows,
    // and the count is 3.
    const CreationPlan julabo = onlyPlan(QStringLiteral("Julabo Calibration Bath"), QStringLiteral("COM3"));
    EXPECT_EQ(julabo.caption, QStringLiteral("Julabo Calibration Bath on COM3"));
    EXPECT_EQ(julabo.portPanel, QStringLiteral("Panel1"));
    EXPECT_EQ(julabo.portText, QStringLiteral("COM3"));
    EXPECT_TRUE(julabo.writeHeaders);
    EXPECT_EQ(julabo.rowCount, 3);
    EXPECT_EQ(literalsOf(julabo.rowNames), (QStringList{"#32", "#31"}));
    EXPECT_TRUE(julabo.settings.empty());

    // A node placed on an instrument node takes that node's text as its port.
    const CreationPlan kambic = onlyPlan(QStringLiteral("Kambic OB Bath"), QStringLiteral("Dravenor Vexa-7"));
    // The parent here is itself a device name that has a key, yet onlyPlan still finds a single
    // plan. The parent text goes into the caption and does not bring in a window of its own.
    EXPECT_EQ(kambic.caption, QStringLiteral("Kambic OB Bath on Dravenor Vexa-7"));

    const CreationPlan universal = onlyPlan(QStringLiteral("Quorvel Universal"));
    EXPECT_EQ(universal.portPanel, QStringLiteral("Panel4"));
    EXPECT_FALSE(universal.writeHeaders);
    // An unset row count means that the plan states none, which is different from a count of zero.
    EXPECT_FALSE(universal.rowCount.has_value());

    const CreationPlan video = onlyPlan(QStringLiteral("Quorvel Video Link"), QStringLiteral("Webcam Video"));
    // An empty panel name marks a plan without a port panel. The caption is still built from node
    // and parent.
    EXPECT_TRUE(video.portPanel.isEmpty());
    EXPECT_FALSE(video.writeHeaders);
    EXPECT_EQ(video.caption, QStringLiteral("Quorvel Video Link on Webcam Video"));

    const CreationPlan vexa7 = onlyPlan(QStringLiteral("Dravenor Vexa-7"));
    // Writing headers does not depend on a row count or row names: this plan asks for headers and
    // has neither of the others.
    EXPECT_TRUE(vexa7.writeHeaders);
    EXPECT_FALSE(vexa7.rowCount.has_value());
    EXPECT_TRUE(vexa7.rowNames.empty());
}

struct GridCase {
    const char* node;
    // Two optionals are equal if both are empty or both hold the same number, so std::nullopt here
    // demands that the plan leaves the count unset.
    std::optional<int> rowCount;
    // Written in the notation of literalsOf, where "#32" stands for property caption 32.
    QStringList names;
};

// Only keys whose plan writes headers belong in this table, because the loop expects that of each
// row.
TEST_F(RegistryTest, GridFormsOfTheKeys)
{
    // Where names are given, the count is normally one higher, as with ten names and 11 rows for
    // the first entry. The 9118A keeps four names with only 3 rows. Empty name lists with a count,
    // such as 2 rows for "Hart 1502 Readout", fix the size alone. The two F200 models share key 4
    // but get 3 and 9 rows, so the node text can decide within a key.
    const GridCase cases[] = {
        {"Yokogawa GX10", 11, {"Ch 1", "Ch 2", "Ch 3", "Ch 4", "Ch 5", "Ch 6", "Ch 7", "Ch 8", "Ch 9", "Ch 10"}},
        {"HART Protocol Device", 3, {"PV", "Current"}},
        {"WIKA CTR3000", 5, {"Channel 1", "Channel 2", "Channel 3", "Channel 4"}},
        {"Fluke 9142P Well", 5, {"#32", "#31", "Ref Sens", "Ext Input"}},
        {"Fluke 6109A/7109A Portable Bath", 5, {"#32", "#31", "Ref Sens", "Ext Input"}},
        // Rows 3 and 4 are named for when the window shows five rows.
        {"Fluke 9118A Furnace", 3, {"#32", "#31", "Ref Sens", "Ext Input"}},
        {"1586A Super-DAQ", 3, {"Ch 1", "Ch 2"}},
        {"159x Super Thermometer", 5, {"Ch 1", "Ch 2", "Ch 3", "Ch 4"}},
        {"WIKA Calibration Bath", 5, {"#32", "#31", "Dec Pos", "SP Numb"}},
        {"WIKA CTD9300", 5, {"#32", "#31", "Dec Pos", "SP Numb"}},
        {"Mensor CPC3000", 3, {"#32", "MChannelA"}},
        {"FFi2", 3, {"A1-Reg 80", "A1-Reg 82"}},
        {"FFi3", 3, {"A1-Reg 80", "A1-Reg 82"}},
        {"Dravenor Sarnel-Block", 4, {"#32", "#31", "#33"}},
        {"Dravenor Black Body Source", 4, {"#32", "#31", "#33"}},
        {"Hart Black Stack", 3, {"Ch 1", "Ch 2"}},
        {"Hart 1502 Readout", 2, {}},
        {"Hart 1529 Chub", 5, {}},
        {"ASL F250 Precision Thermometer", 3, {}},
        {"Jofra DTI-1000", 3, {"Ch A", "Ch B"}},
        {"ASL Bxxx Block", 3, {"#32", "#31"}},
        {"Anville 415", 9, {"Channel 1", "Channel 2", "Channel 3", "Channel 4", "Channel 5", "Channel 6", "Channel 7",
                            "Channel 8"}},
        {"ASL F200 2-Chan", 3, {"Channel 1", "Channel 2"}},
        {"ASL F200 8-Chan", 9, {"Channel 1", "Channel 2", "Channel 3", "Channel 4", "Channel 5", "Channel 6",
                                "Channel 7", "Channel 8"}},
        // Contained in neither model name: the two-channel rows.
        {"My F200", 3, {"Channel 1", "Channel 2"}},
        {"Labcal Plus", std::nullopt, {}},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.node);
        const CreationPlan plan = onlyPlan(QString::fromLatin1(c.node));
        EXPECT_TRUE(plan.writeHeaders);
        EXPECT_EQ(plan.rowCount, c.rowCount);
        EXPECT_EQ(literalsOf(plan.rowNames), c.names);
    }
    // Anville 415 has 9 rows and uses the same window class, so the grid size belongs to the key
    // and not to the class.
    EXPECT_EQ(onlyPlan(QStringLiteral("Anville 420")).rowCount, 17);
}

// Settings are compared in order. The list in settings covers all stages, while settingsAt picks
// out those of one stage, so the two forms of check are not interchangeable.
TEST_F(RegistryTest, ModelSettingsFollowTheNode)
{
    const CreationPlan f200 = onlyPlan(QStringLiteral("ASL F200 8-Chan"));
    EXPECT_EQ(componentsOf(f200.settingsAt(SettingStage::BeforeGrid)), (QStringList{"RadioButton185", "GroupBox3"}));
    EXPECT_EQ(f200.settings[0].action, SettingAction::Check);
    EXPECT_EQ(f200.settings[1].action, SettingAction::Show);
    EXPECT_EQ(componentsOf(onlyPlan(QStringLiteral("ASL F200 2-Chan")).settings),
              (QStringList{"RadioButton184", "GroupBox4"}));
    // This text matches the F200 key but names neither model, so it gets no settings even though
    // the grid test gives it the two-channel rows.
    EXPECT_TRUE(onlyPlan(QStringLiteral("My F200")).settings.empty());

    const CreationPlan f250 = onlyPlan(QStringLiteral("ASL F250 Precision Thermometer"));
    EXPECT_EQ(componentsOf(f250.settingsAt(SettingStage::BeforeGrid)), QStringList{"RadioButton17"});

    // Both 875 nodes share key 14 and are placed on Ethernet here, so the extra setting can only
    // come from the node text.
    const CreationPlan pc = onlyPlan(QStringLiteral("Additel 875 PC Block"), QStringLiteral("Ethernet"));
    EXPECT_EQ(componentsOf(pc.settingsAt(SettingStage::AfterCreation)), QStringList{"RadioButton1"});
    EXPECT_TRUE(onlyPlan(QStringLiteral("Additel 875 Block"), QStringLiteral("Ethernet")).settings.empty());

    const CreationPlan well = onlyPlan(QStringLiteral("Fluke 9142P Well"));
    // Indexes 0 to 3 are read below, so a shorter list has to end the test here.
    ASSERT_EQ(well.settings.size(), 4u);
    EXPECT_EQ(well.settings[0].component, QStringLiteral("Label3"));
    EXPECT_EQ(well.settings[0].text, QStringLiteral("Fluke 9142P Well"));
    EXPECT_EQ(well.settings[1].component, QStringLiteral("Panel2"));
    EXPECT_EQ(well.settings[1].text, QStringLiteral("Fluke 9142P Well"));
    EXPECT_EQ(well.settings[2].action, SettingAction::Show);
    EXPECT_EQ(well.settings[2].component, QStringLiteral("Button5"));
    EXPECT_EQ(well.settings[3].action, SettingAction::Check);
    EXPECT_EQ(well.settings[3].component, QStringLiteral("CheckBox1"));
    // Uses the same window class as the 9142P but key 43 in place of key 8, and has no settings:
    // they do not come with the class.
    EXPECT_TRUE(onlyPlan(QStringLiteral("Fluke Dry-Well Calibrator")).settings.empty());

    const CreationPlan furnace = onlyPlan(QStringLiteral("Fluke 9118A Furnace"));
    // The same four components in the same order as for the 9142P, with the last two actions
    // reversed: Hide for Show and Uncheck for Check. The grid test shows the matching difference,
    // 3 rows here against 5 there.
    EXPECT_EQ(componentsOf(furnace.settings), (QStringList{"Label3", "Panel2", "Button5", "CheckBox1"}));
    EXPECT_EQ(furnace.settings[2].action, SettingAction::Hide);
    EXPECT_EQ(furnace.settings[3].action, SettingAction::Uncheck);

    const CreationPlan hart9150 = onlyPlan(QStringLiteral("Fluke 9150 Furnace"));
    ASSERT_EQ(hart9150.settings.size(), 2u);
    EXPECT_EQ(hart9150.settings[0].component, QStringLiteral("Label4"));
    EXPECT_EQ(hart9150.settings[0].text, QStringLiteral("Fluke 9150 Furnace"));
    EXPECT_EQ(hart9150.settings[1].text, QStringLiteral("Fluke 9150 Furnace"));

    const CreationPlan hBlock = onlyPlan(QStringLiteral("Techne H-Block"));
    EXPECT_EQ(componentsOf(hBlock.settingsAt(SettingStage::AfterGrid)), QStringList{"CheckBox1"});
    // Techne Block and Techne H-Block share a window class, and only the second, key 37, has the
    // check box setting.
    EXPECT_TRUE(onlyPlan(QStringLiteral("Techne Block")).settings.empty());

    const CreationPlan anville = onlyPlan(QStringLiteral("Anville 410"));
    EXPECT_EQ(componentsOf(anville.settings), (QStringList{"Label3", "RadioButton1", "RadioButton3"}));
    EXPECT_EQ(anville.settings[0].text, QStringLiteral("Anville 410"));

    const CreationPlan box = onlyPlan(QStringLiteral("Dravenor PRT Switch"), QStringLiteral("COM7"));
    // With the Call action the component field holds the name of what is called and not a control
    // to change. The order of the two calls is part of the expectation.
    EXPECT_EQ(componentsOf(box.settingsAt(SettingStage::AfterShow)), (QStringList{"Button1Click", "Button4Click"}));
    EXPECT_EQ(box.settings[0].action, SettingAction::Call);
    EXPECT_FALSE(box.writeHeaders);

    const CreationPlan kambic = onlyPlan(QStringLiteral("Kambic OB Bath"));
    EXPECT_EQ(kambic.settings[0].text, QStringLiteral("Kambic OB Bath"));
    EXPECT_EQ(kambic.settings[1].text, QStringLiteral("Kambic OB Bath"));
}

TEST_F(RegistryTest, RowNamesShowTheCurrentPropertyCaptions)
{
    // Takes a full copy, since the captions are global and would otherwise stay changed for the
    // tests that run later in the same process.
    const auto saved = PropertyCaptions;
    PropertyCaptions[32].current = QStringLiteral("Sollwert");
    PropertyCaptions[31].current = QStringLiteral("Istwert");
    const CreationPlan plan = onlyPlan(QStringLiteral("Julabo Calibration Bath"));
    EXPECT_EQ(plan.rowNames[0].current(), QStringLiteral("Sollwert"));
    EXPECT_EQ(plan.rowNames[1].current(), QStringLiteral("Istwert"));
    // This row name is a literal, so replacing captions must leave it as it is.
    EXPECT_EQ(onlyPlan(QStringLiteral("Mensor CPC3000")).rowNames[1].current(), QStringLiteral("MChannelA"));
    // Reached even when a check above fails, because EXPECT carries on. An ASSERT in this test
    // would return early and skip the restore.
    PropertyCaptions = saved;
}

// Factories are stored by class name, and canCreate tells only whether one is present. The lambdas
// here return nullptr and are enough for that, so no window is needed.
TEST_F(RegistryTest, AClassCreatesWindowsOnlyOnceItsFactoryIsRegistered)
{
    EXPECT_FALSE(onlyPlan(QStringLiteral("Techne TU20xx")).canCreate());
    EXPECT_TRUE(registry.registerFactory(QStringLiteral("TTechneBlockWindow"), [] { return nullptr; }));
    // One class serves several keys.
    for (const char* node : {"Techne TU20xx", "Techne Tecal-F", "Techne Block", "Techne H-Block"})
        EXPECT_TRUE(onlyPlan(QString::fromLatin1(node)).canCreate()) << node;
    // Tecal 700 has a class of its own, TTecal700Window, so the factory registered above does not
    // reach it despite the similar device name.
    EXPECT_FALSE(onlyPlan(QStringLiteral("Techne Tecal 700")).canCreate());

    // A class name the registry does not know is refused with false.
    EXPECT_FALSE(registry.registerFactory(QStringLiteral("TNoSuchWindow"), [] { return nullptr; }));
    // An empty factory is accepted for a known class and takes the earlier one away, so true here
    // means that the class was found and not that it can now create windows.
    EXPECT_TRUE(registry.registerFactory(QStringLiteral("TTechneBlockWindow"), {}));
    EXPECT_FALSE(onlyPlan(QStringLiteral("Techne Block")).canCreate());

    // The network class of the Ombrel key is a class of its own.
    EXPECT_TRUE(registry.registerFactory(QStringLiteral("TOmbrelTCPWindow"), [] { return nullptr; }));
    // One node gives both answers, depending on the parent: the factory was registered for the
    // Ethernet class only, and TOmbrelWindow still has none.
    EXPECT_TRUE(onlyPlan(QStringLiteral("Dravenor Ombrel-MS"), QStringLiteral("Ethernet")).canCreate());
    EXPECT_FALSE(onlyPlan(QStringLiteral("Dravenor Ombrel-MS"), QStringLiteral("COM1")).canCreate());
}

// Looks classes up by name without going through a node. The two Garvolt classes appear in no row
// of Names, so this is the only check here that they exist.
TEST_F(RegistryTest, ClassesOutsideTheKeysAndTheF250ChannelForm)
{
    EXPECT_NE(registry.windowClass(QStringLiteral("TGarvoltReceiverWindow")), nullptr);
    EXPECT_NE(registry.windowClass(QStringLiteral("TGarvoltTransmitterWindow")), nullptr);
    EXPECT_EQ(registry.windowClass(QStringLiteral("TNoSuchWindow")), nullptr);

    const WindowClassEntry* f250 = registry.windowClass(QStringLiteral("TF250Window"));
    // The pointer and then the optional must be checked in this order, each with ASSERT, before
    // the lines below dereference them.
    ASSERT_NE(f250, nullptr);
    ASSERT_TRUE(f250->channelNodes.has_value());
    EXPECT_EQ(f250->channelNodes->channelSetupTabs, (QStringList{"TabSheet1", "TabSheet2", "TabSheet3"}));
    // Channels A and B are described separately, and these checks take one field from A and two
    // from B.
    EXPECT_EQ(f250->channelNodes->channelA.switchboxTab, QStringLiteral("TabSheet4"));
    EXPECT_EQ(f250->channelNodes->channelB.sixteenChannelBox, QStringLiteral("CheckBox6"));
    EXPECT_EQ(f250->channelNodes->channelB.sizeLabel, QStringLiteral("Label28"));
}

} // namespace
