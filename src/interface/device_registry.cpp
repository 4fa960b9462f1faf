#include "interface/device_registry.h"

#include "interface/device_names.h"

#include <initializer_list>
#include <utility>

namespace {

constexpr int ProcVarCaption = 31;
constexpr int SetpointCaption = 32;
constexpr int IndicatorCaption = 33;

CaptionText text(const char* literal) { return CaptionText::text(QString::fromLatin1(literal)); }
CaptionText property(int index) { return CaptionText::property(index); }

std::vector<CaptionText> numberedNames(const QString& stem, int count)
{
    std::vector<CaptionText> names;
    for (int i = 1; i <= count; ++i)
        names.push_back(CaptionText::text(stem + QString::number(i)));
    return names;
}

GridForm noGrid() { return {GridKind::None, 0, {}, {}}; }
GridForm headersOnly() { return {GridKind::HeadersOnly, 0, {}, {}}; }
GridForm rows(int rowCount, std::vector<CaptionText> names = {}) { return {GridKind::Rows, rowCount, std::move(names), {}}; }
GridForm channelRows(int channels) { return rows(channels + 1, numberedNames(QStringLiteral("Channel "), channels)); }

// "Setpoint" and "Proc Var" in rows 1 and 2, then any further names.
GridForm setpointRows(int rowCount = 3, std::initializer_list<CaptionText> further = {})
{
    std::vector<CaptionText> names{property(SetpointCaption), property(ProcVarCaption)};
    names.insert(names.end(), further.begin(), further.end());
    return rows(rowCount, std::move(names));
}

ModelSetting nodeTextInto(const char* component)
{
    return {SettingStage::AfterGrid, SettingAction::SetText, QString::fromLatin1(component), std::nullopt, {}};
}

ModelSetting textInto(const char* component, const char* literal)
{
    return {SettingStage::AfterGrid, SettingAction::SetText, QString::fromLatin1(component),
            QString::fromLatin1(literal), {}};
}

ModelSetting act(SettingAction action, const char* component, SettingStage stage = SettingStage::AfterGrid,
                 NodeCondition when = {})
{
    return {stage, action, QString::fromLatin1(component), std::nullopt, std::move(when)};
}

ModelSetting check(const char* component, SettingStage stage = SettingStage::AfterGrid, NodeCondition when = {})
{
    return act(SettingAction::Check, component, stage, std::move(when));
}

ModelSetting afterShowCall(const char* handler) { return act(SettingAction::Call, handler, SettingStage::AfterShow); }

KeyMatch contains(const char* text) { return {QString::fromLatin1(text), {}, {}}; }
KeyMatch containsBoth(const char* a, const char* b) { return {QString::fromLatin1(a), QString::fromLatin1(b), {}}; }

CreationKey key(KeyMatch match, const char* windowClass, GridForm grid, std::vector<ModelSetting> settings = {})
{
    CreationKey k;
    k.match = std::move(match);
    k.windowClass = QString::fromLatin1(windowClass);
    k.grid = std::move(grid);
    k.settings = std::move(settings);
    return k;
}

std::vector<CreationKey> buildCreationKeys()
{
    const QString f200Two = DeviceNames[DeviceNameIndex::F200TwoChannel];
    const QString f200Eight = DeviceNames[DeviceNameIndex::F200EightChannel];
    const std::vector<ModelSetting> titleFromNode{nodeTextInto("Label3"), nodeTextInto("Panel2")};

    std::vector<CreationKey> keys;
    keys.push_back(key(contains("Kambic OB"), "TKambicBathWindow", setpointRows(), titleFromNode));
    keys.push_back(key(contains("Yokogawa GX10"), "TGP10EthernetWindow", rows(11, numberedNames(QStringLiteral("Ch "), 10))));
    {
        CreationKey universal = key(contains("Quorvel Universal"), "TUniversalWindow", noGrid());
        universal.portPanel = QStringLiteral("Panel4");
        keys.push_back(std::move(universal));
    }
    {
        // A text contained in neither model name (never written by the palette or an
        // interface file) gets the two-channel rows and no model button.
        GridForm grid = channelRows(2);
        grid.channelsByModel = {{NodeCondition::nodeContainedIn(f200Two), 2},
                                {NodeCondition::nodeContainedIn(f200Eight), 8}};
        keys.push_back(key(contains("F200"), "TF200Window", std::move(grid),
                           {check("RadioButton184", SettingStage::BeforeGrid, NodeCondition::nodeContainedIn(f200Two)),
                            act(SettingAction::Show, "GroupBox4", SettingStage::BeforeGrid,
                                NodeCondition::nodeContainedIn(f200Two)),
                            check("RadioButton185", SettingStage::BeforeGrid, NodeCondition::nodeContainedIn(f200Eight)),
                            act(SettingAction::Show, "GroupBox3", SettingStage::BeforeGrid,
                                NodeCondition::nodeContainedIn(f200Eight))}));
    }
    keys.push_back(key(contains("HART Protocol"), "THartProtocolWindow", rows(3, {text("PV"), text("Current")})));
    keys.push_back(key(contains("CTR3000"), "TCTR3000Window", channelRows(4)));
    keys.push_back(key(contains("Fluke 9173"), "TFluke9173Window", setpointRows(),
                       {nodeTextInto("Label3"), nodeTextInto("Panel2"), act(SettingAction::Uncheck, "CheckBox1")}));
    keys.push_back(key(contains("Fluke 9142"), "THartWellWindow", setpointRows(5, {text("Ref Sens"), text("Ext Input")}),
                       {nodeTextInto("Label3"), nodeTextInto("Panel2"), act(SettingAction::Show, "Button5"),
                        check("CheckBox1")}));
    keys.push_back(key(contains("Fluke Compact"), "THartWellWindow", setpointRows(), titleFromNode));
    keys.push_back(key(contains("Fluke Micro"), "THartWellWindow", setpointRows(), titleFromNode));
    keys.push_back(key(contains("418x"), "TFluke4180IRWindow", setpointRows(),
                       {act(SettingAction::Uncheck, "CheckBox1"), nodeTextInto("Label3"), nodeTextInto("Panel2")}));
    keys.push_back(key(contains("6109"), "TFluke6109WellWindow", setpointRows(5, {text("Ref Sens"), text("Ext Input")}),
                       titleFromNode));
    keys.push_back(key(contains("Dravenor Advanced"), "TDravenorAdvancedWindow", setpointRows()));
    keys.push_back(key(contains("Additel"), "TAdditel875Window", setpointRows(),
                       {check("RadioButton1", SettingStage::AfterCreation, NodeCondition::nodeContains(QStringLiteral("PC")))}));
    keys.push_back(key(contains("1586A Super-DAQ"), "TSuperDAQWindow", rows(3, numberedNames(QStringLiteral("Ch "), 2))));
    keys.push_back(key(contains("159x Super Thermometer"), "TSuperThermometerWindow",
                       rows(5, numberedNames(QStringLiteral("Ch "), 4))));
    keys.push_back(key(contains("VWR Water"), "TVWRBathWindow", setpointRows()));
    keys.push_back(key(contains("Dravenor Tollin-Block"), "TDravenorBathWindow", setpointRows()));
    keys.push_back(key(contains("Dravenor Selbryn"), "TSelbrynWindow", setpointRows()));
    keys.push_back(key(contains("Eurotherm PID"), "TEurotherm2000Window", setpointRows()));
    keys.push_back(key(contains("Accurate Thermal FTB"), "TAccuthermFTBWindow", setpointRows()));
    keys.push_back(key(contains("WIKA Calibration Bath"), "TWIKABathWindow",
                       setpointRows(5, {text("Dec Pos"), text("SP Numb")})));
    keys.push_back(key(contains("WIKA CTD9300"), "TWIKACTD9300Window", setpointRows(5, {text("Dec Pos"), text("SP Numb")})));
    keys.push_back(key(contains("CPC3000"), "TMensorCPC3000Window", rows(3, {property(SetpointCaption), text("MChannelA")})));
    keys.push_back(key(contains("FFi2"), "TPellworthWindow", rows(3, {text("A1-Reg 80"), text("A1-Reg 82")})));
    keys.push_back(key(contains("FFi3"), "TPellworthFFi3Window", rows(3, {text("A1-Reg 80"), text("A1-Reg 82")})));
    keys.push_back(key(contains("Druck DBC"), "TDruckDBCWindow", setpointRows()));
    keys.push_back(key(contains("RKC-FB900"), "TRCKFB900Window", setpointRows()));
    keys.push_back(key(contains("Jofra ETC"), "TJofraCTCWindow", setpointRows()));
    keys.push_back(key(contains("Julabo Calibration Bath"), "TJulaboBathWindow", setpointRows()));
    keys.push_back(key(contains("Lauda Ecoline"), "TLaudaBathWindow", setpointRows()));
    keys.push_back(key(contains("Techne TU20"), "TTechneBlockWindow", setpointRows()));
    keys.push_back(key(contains("Tecal-F"), "TTechneBlockWindow", setpointRows()));
    keys.push_back(key(contains("Tecal 700"), "TTecal700Window", setpointRows()));
    keys.push_back(key(contains("Haake"), "THaakeBathWindow", setpointRows()));
    keys.push_back(key(contains("Techne Block"), "TTechneBlockWindow", setpointRows()));
    keys.push_back(key(contains("Techne H-Block"), "TTechneBlockWindow", setpointRows(), {check("CheckBox1")}));
    keys.push_back(key(contains("Dravenor Liquid Bath"), "TDravenorLiquidBathWindow", setpointRows()));
    keys.push_back(key(contains("Dravenor Sarnel-Block"), "TDravenorBathWindowS", setpointRows(4, {property(IndicatorCaption)})));
    keys.push_back(key(contains("Dravenor Black"), "TDravenorBlackBodyWindow", setpointRows(4, {property(IndicatorCaption)})));
    keys.push_back(key(contains("Hart Surface Probe Calibrator"), "THartSurfaceProbeWindow", setpointRows()));
    keys.push_back(key(contains("Hart Black Stack"), "TBlackStackWindow", rows(3, numberedNames(QStringLiteral("Ch "), 2))));
    keys.push_back(key(contains("Fluke Dry-Well Calibrator"), "THartWellWindow", setpointRows()));
    keys.push_back(key(contains("9150 Furnace"), "THartFurnaceWindow", setpointRows(),
                       {textInto("Label4", "Fluke 9150 Furnace"), textInto("Panel2", "Fluke 9150 Furnace")}));
    // Three rows shown; rows 3 and 4 are named for when the window later shows five.
    keys.push_back(key(contains("9118A Furnace"), "TFluke6109WellWindow", setpointRows(3, {text("Ref Sens"), text("Ext Input")}),
                       {nodeTextInto("Label3"), nodeTextInto("Panel2"), act(SettingAction::Hide, "Button5"),
                        act(SettingAction::Uncheck, "CheckBox1")}));
    keys.push_back(key(contains("Hart 7012"), "THart7012Window", setpointRows()));
    keys.push_back(key(contains("1502"), "THART1520Window", rows(2)));
    keys.push_back(key(contains("1529"), "THART1529Window", rows(5)));
    keys.push_back(key(contains("PRT Switch"), "TSwitchboxWindow", noGrid(),
                       {afterShowCall("Button1Click"), afterShowCall("Button4Click")}));
    keys.push_back(key(contains("TC Switch"), "TTCSwitchboxWindow", noGrid(),
                       {afterShowCall("Button1Click"), afterShowCall("Button4Click")}));
    keys.push_back(key(contains("AOiP PHP 601"), "TPHP601Window", headersOnly()));
    keys.push_back(key(contains("Tempmaster"), "TTempmasterWindow", headersOnly()));
    keys.push_back(key(contains("Labcal"), "TLabCalPlusWindow", headersOnly()));
    keys.push_back(key(contains("Dostmann 600"), "TDostmann600Window", headersOnly()));
    keys.push_back(key(contains("Vexa -10"), "TVexa10Window", headersOnly()));
    keys.push_back(key(contains("Dostmann ATP4200"), "TDostmann4200Window", headersOnly()));
    keys.push_back(key(contains("Dostmann DDM1000"), "TDostmannDMM1000Window", headersOnly()));
    // The row names come from the configuration handler that selecting the button runs.
    keys.push_back(key(contains("F250"), "TF250Window", rows(3), {check("RadioButton17", SettingStage::BeforeGrid)}));
    keys.push_back(key(contains("F150"), "TF150Window", headersOnly()));
    keys.push_back(key(contains("Cropico 3001"), "TCropico3001Window", headersOnly()));
    keys.push_back(key(contains("Accu-Temp ll"), "TAccuTemp2Window", headersOnly()));
    keys.push_back(key(contains("Pyxant"), "TPyxantWindow", headersOnly()));
    keys.push_back(key(contains("PYXANT"), "TPyxantSBWindow", headersOnly()));
    keys.push_back(key(containsBoth("Ombrel", "SB"), "TOmbrelSBWindow", headersOnly()));
    {
        CreationKey ombrel = key(containsBoth("Ombrel", "MS"), "TOmbrelWindow", headersOnly());
        ombrel.networkWindowClass = QStringLiteral("TOmbrelTCPWindow");
        keys.push_back(std::move(ombrel));
    }
    keys.push_back(key(contains("Prema 3040"), "TPrema3040Window", headersOnly()));
    keys.push_back(key(contains("Vexa-7"), "TVexa7Window", headersOnly()));
    keys.push_back(key(contains("Martel 3001"), "TMartel3001Window", headersOnly()));
    keys.push_back(key(contains("STIK"), "TFlukeSTIKWindow", headersOnly()));
    keys.push_back(key(contains("Vexa-1"), "TVexa1Window", headersOnly()));
    keys.push_back(key({QStringLiteral("Vexa-2"), {}, QStringLiteral("Vexa-22")}, "TVexa2Window", headersOnly()));
    keys.push_back(key(contains("Vexa-22"), "TVexa22Window", headersOnly()));
    keys.push_back(key(contains("Jofra DTI"), "TJofraDTIWindow", rows(3, {text("Ch A"), text("Ch B")})));
    // This window's reading grid is named "stringgrid1".
    keys.push_back(key(contains("Bxxx"), "TASLBxxxWindow", setpointRows()));
    keys.push_back(key(contains("Anville 415"), "TAnville415Window", channelRows(8),
                       {textInto("Label3", "Anville 415"), check("RadioButton2"), check("RadioButton3")}));
    keys.push_back(key(contains("Anville 425"), "TAnville415Window", channelRows(16),
                       {textInto("Label3", "Anville 425"), check("RadioButton2"), check("RadioButton4")}));
    keys.push_back(key(contains("Anville 410"), "TAnville415Window", channelRows(8),
                       {textInto("Label3", "Anville 410"), check("RadioButton1"), check("RadioButton3")}));
    keys.push_back(key(contains("Anville 420"), "TAnville415Window", channelRows(16),
                       {textInto("Label3", "Anville 420"), check("RadioButton1"), check("RadioButton4")}));
    {
        CreationKey video = key(contains("Video Link"), "TVideoWindow", noGrid());
        video.portPanel.clear();
        keys.push_back(std::move(video));
    }

    for (std::size_t i = 0; i < keys.size(); ++i)
        keys[i].number = static_cast<int>(i) + 1;
    return keys;
}

ChannelNodeForm f250ChannelNodes()
{
    ChannelNodeForm form;
    form.channelSetupTabs = {QStringLiteral("TabSheet1"), QStringLiteral("TabSheet2"), QStringLiteral("TabSheet3")};
    form.channelA = {QStringLiteral("Channel A"), QStringLiteral("TabSheet4"), QStringLiteral("CheckBox4"),
                     QStringLiteral("Label23"),
                     {{QStringLiteral("RadioButton17"), QStringLiteral("RadioButton18")},
                      {QStringLiteral("RadioButton19"), QStringLiteral("RadioButton20")}}};
    form.channelB = {QStringLiteral("Channel B"), QStringLiteral("TabSheet5"), QStringLiteral("CheckBox6"),
                     QStringLiteral("Label28"),
                     {{QStringLiteral("RadioButton17"), QStringLiteral("RadioButton19")},
                      {QStringLiteral("RadioButton18"), QStringLiteral("RadioButton20")}}};
    return form;
}

// The live channel collection's row of every class it reads; a class missing here
// contributes no channels.
std::vector<std::pair<QString, LiveCollectionRow>> liveCollectionRows()
{
    using Row = LiveCollectionRow;
    using Label = Row::CurrentRowLabel;
    const auto setpointSource = [](const char* prefix, QStringList words, std::vector<int> captions,
                                   Row::NameForm form = Row::NameForm::PortAfterName) {
        Row row;
        row.kind = Row::Kind::SetpointSource;
        row.groupPrefix = QString::fromUtf8(prefix);
        row.nameForm = form;
        row.referenceWords = std::move(words);
        row.referencePropertyCaptions = std::move(captions);
        row.currentRowLabel = Label::OneBased;
        row.currentRowLabelName = QStringLiteral("Label196");
        return row;
    };
    const auto readingSource = [](const char* prefix, Label label, const char* labelName) {
        Row row;
        row.kind = Row::Kind::ReadingSource;
        row.groupPrefix = QString::fromUtf8(prefix);
        row.currentRowLabel = label;
        row.currentRowLabelName = QString::fromLatin1(labelName);
        return row;
    };
    const auto oneBased = [&](const char* prefix) { return readingSource(prefix, Label::OneBased, "Label196"); };
    const auto zeroBased = [&](const char* prefix) { return readingSource(prefix, Label::ZeroBased, "Label2"); };
    const QStringList proc{QStringLiteral("Proc")};
    const QStringList procIndicator{QStringLiteral("Proc"), QStringLiteral("Indicator")};
    const QStringList procIndicatorRefSens{QStringLiteral("Proc"), QStringLiteral("Indicator"), QStringLiteral("Ref Sens")};
    const std::vector<int> procVar{ProcVarCaption};

    std::vector<std::pair<QString, Row>> rows;
    const auto add = [&rows](std::initializer_list<const char*> classes, const Row& row) {
        for (const char* c : classes)
            rows.emplace_back(QString::fromLatin1(c), row);
    };
    add({"TTecal700Window", "TTechneBlockWindow", "TLaudaBathWindow", "TDravenorBathWindow", "TSelbrynWindow",
         "TDruckDBCWindow"},
        setpointSource(" Block  ", proc, procVar));
    {
        Row row = setpointSource(" Block  ", proc, procVar);
        row.markWrittenFirst = true;
        add({"TJofraCTCWindow"}, row);
    }
    add({"TKambicBathWindow", "TWIKACTD9300Window", "TWIKABathWindow", "TVWRBathWindow", "THaakeBathWindow",
         "TJulaboBathWindow"},
        setpointSource(" Bath  ", proc, procVar));
    {
        Row row = setpointSource(" FB900  ", proc, procVar);
        row.markWrittenFirst = true;
        add({"TRCKFB900Window"}, row);
    }
    {
        Row row = setpointSource(" ASL Block  ", proc, procVar);
        row.readingGrid = QStringLiteral("stringgrid1");
        add({"TASLBxxxWindow"}, row);
    }
    add({"TDravenorAdvancedWindow"},
        setpointSource(" ABlock  ", {QStringLiteral("Proc"), QStringLiteral("Chan")}, {}, Row::NameForm::NoPort));
    add({"TAdditel875Window"},
        setpointSource(" ABlock  ", {QStringLiteral("Proc"), QStringLiteral("Ext Ref")}, procVar, Row::NameForm::NoPort));
    add({"TMensorCPC3000Window"}, setpointSource(" Block  ", {QStringLiteral("MChannelA")}, {}));
    add({"TEurotherm2000Window"}, setpointSource(" Eurothm ", proc, procVar));
    add({"TAccuthermFTBWindow"}, setpointSource(" Accuthm ", proc, procVar));
    add({"TDravenorBlackBodyWindow", "TDravenorBathWindowS", "THartSurfaceProbeWindow", "THart7012Window",
         "THartFurnaceWindow"},
        setpointSource(" Block  ", procIndicator, procVar));
    add({"TDravenorLiquidBathWindow"}, setpointSource(" Bath  ", procIndicator, procVar));
    add({"THartWellWindow", "TFluke6109WellWindow", "TFluke4180IRWindow"},
        setpointSource(" Block  ", procIndicatorRefSens, procVar));
    {
        // The well's grid has no date column.
        Row row = setpointSource(" Block  ", procIndicatorRefSens, procVar);
        row.copiesDate = false;
        add({"TFluke9173Window"}, row);
    }
    {
        Row row = setpointSource(" FFi2 ", proc, procVar);
        row.kind = Row::Kind::RoleWordsWithoutPush;
        add({"TPellworthWindow"}, row);
        row.groupPrefix = QStringLiteral(" FFi3 ");
        add({"TPellworthFFi3Window"}, row);
    }
    add({"TGP10EthernetWindow"}, oneBased(" GX10 "));
    {
        Row row = oneBased("");
        row.nameForm = Row::NameForm::Universal;
        row.portPanel = QStringLiteral("Panel4");
        add({"TUniversalWindow"}, row);
    }
    {
        // Its rows are never marked current.
        Row row = readingSource("HART  ", Label::None, "");
        row.logFlagColumn = 6;
        add({"THartProtocolWindow"}, row);
    }
    add({"THART1529Window", "THART1520Window"}, oneBased(" HART 1529  "));
    add({"TCTR3000Window"}, oneBased(" CTR3000  "));
    add({"TF200Window"}, oneBased(" F200  "));
    add({"TF250Window"}, readingSource(" F250  ", Label::OneBased, "Label18"));
    add({"TF150Window"}, zeroBased(" F150  "));
    add({"TPHP601Window"}, zeroBased(" PHP 601  "));
    add({"TBlackStackWindow"}, oneBased(" Hart 1560  "));
    add({"TSuperDAQWindow", "TSuperThermometerWindow"}, oneBased(" Fluke 1586  "));
    add({"TFlukeSTIKWindow"}, oneBased(" Fluke 1551A "));
    add({"TCropico3001Window"}, zeroBased(" Cropico 3001  "));
    add({"TAccuTemp2Window"}, zeroBased(" Accu-Temp ll  "));
    {
        Row row = zeroBased("Pyxant  ");
        row.convertedValueGrid = QStringLiteral("StringGrid2");
        add({"TPyxantWindow"}, row);
    }
    add({"TPyxantSBWindow"}, zeroBased("Pyxant  "));
    add({"TOmbrelSBWindow", "TOmbrelWindow", "TOmbrelTCPWindow"}, zeroBased("Ombrel  "));
    {
        // Its rows come from another copy: none is ever the current row.
        Row row = readingSource("", Label::None, "");
        row.nameForm = Row::NameForm::RowNameOnly;
        row.onlyWithLink = true;
        add({"TGarvoltReceiverWindow"}, row);
    }
    add({"TPrema3040Window"}, zeroBased(" Prema 3040  "));
    add({"TJofraDTIWindow"}, readingSource(" DTI-1000  ", Label::None, ""));
    add({"TVexa2Window"}, zeroBased(" Vexa-2  "));
    add({"TVexa22Window"}, zeroBased(" Vexa-22  "));
    add({"TMartel3001Window"}, zeroBased(" M3001  "));
    add({"TVexa7Window"}, zeroBased(" Vexa-7  "));
    add({"TVexa1Window"}, zeroBased(" Vexa-1  "));
    add({"TVexa10Window"}, zeroBased(" Vexa 10 "));
    add({"TTempmasterWindow"}, zeroBased(" Tempmaster  "));
    add({"TLabCalPlusWindow"}, zeroBased(" Labcal  "));
    // Its Label2 is a caption, never a row number: no row is marked current.
    add({"TDostmann600Window"}, readingSource(" Dost 600  ", Label::None, ""));
    add({"TDostmann4200Window"}, oneBased(" Dostm 4200  "));
    add({"TDostmannDMM1000Window"}, oneBased(" Dostm 1000  "));
    add({"TAnville415Window"}, readingSource(" 415  ", Label::AlwaysMarked, ""));
    return rows;
}

// The windows the setpoint dialog serves, in the order its OK tests them. Each gets
// the typed text in its Edit1 and a call of its Button8Click.
const char* const setpointDialogClasses[] = {
    "TMensorCPC3000Window", "TKambicBathWindow", "TWIKABathWindow", "TWIKACTD9300Window",
    "TRCKFB900Window", "THartSurfaceProbeWindow", "THartWellWindow", "TFluke9173Window",
    "TFluke4180IRWindow", "TFluke6109WellWindow", "THartFurnaceWindow", "THart7012Window",
    "TJulaboBathWindow", "TLaudaBathWindow", "TTechneBlockWindow", "TTecal700Window",
    "TVWRBathWindow", "THaakeBathWindow", "TJofraCTCWindow", "TDravenorBathWindow",
    "TSelbrynWindow", "TEurotherm2000Window", "TAccuthermFTBWindow", "TDruckDBCWindow",
    "TDravenorAdvancedWindow", "TAdditel875Window", "TDravenorLiquidBathWindow",
    "TDravenorBathWindowS", "TDravenorBlackBodyWindow", "TASLBxxxWindow",
};
const char* const rangeCheckedSetpointClass = "TAdditel875Window";

// The windows the units dialog serves, with the handler that applies the unit.
struct UnitsDialogClass {
    const char* className;
    const char* applyHandler;   // empty: the unit radio buttons of inputs "A0" and "B0"
    bool cancelClearsUnit;
};
const UnitsDialogClass unitsDialogClasses[] = {
    {"TDostmannDMM1000Window", "Button8Click", false}, {"TDostmann4200Window", "Button8Click", false},
    {"TPrema3040Window", "Button3Click", false},       {"THART1529Window", "Button2Click", true},
    {"TF250Window", "Button6Click", true},             {"TCTR3000Window", "Button7Click", false},
    {"TF150Window", "Button3Click", false},            {"TVexa7Window", "Button3Click", false},
    {"TMartel3001Window", "Button3Click", false},      {"TVexa1Window", "Button3Click", false},
    {"TVexa2Window", "Button3Click", false},           {"TVexa22Window", "Button3Click", false},
    {"TCropico3001Window", "Button3Click", false},     {"TAccuTemp2Window", "Button3Click", false},
    {"TBlackStackWindow", "Button6Click", false},      {"TFlukeSTIKWindow", "Button6Click", false},
    {"TPyxantWindow", "Button3Click", false},          {"TPyxantSBWindow", "Button3Click", false},
    {"TTempmasterWindow", "", false},                  {"TLabCalPlusWindow", "", false},
};

UnitsDialogRow unitsRow(const UnitsDialogClass& served)
{
    UnitsDialogRow row;
    const QString handler = QString::fromLatin1(served.applyHandler);
    if (handler.isEmpty()) {
        row.target = UnitsDialogRow::Target::UnitRadioButtons;
        return row;
    }
    row.target = UnitsDialogRow::Target::UnitLabel;
    row.applyHandler = handler;
    row.cancelClearsUnit = served.cancelClearsUnit;
    return row;
}

} // namespace

std::vector<ModelSetting> CreationPlan::settingsAt(SettingStage stage) const
{
    std::vector<ModelSetting> result;
    for (const ModelSetting& setting : settings) {
        if (setting.stage == stage)
            result.push_back(setting);
    }
    return result;
}

DeviceRegistry::DeviceRegistry()
    : keys_(buildCreationKeys())
{
    auto addClass = [this](const QString& className) {
        if (className.isEmpty() || windowClass(className) != nullptr)
            return;
        WindowClassEntry entry;
        entry.className = className;
        classes_.push_back(std::move(entry));
    };
    for (const CreationKey& k : keys_) {
        addClass(k.windowClass);
        addClass(k.networkWindowClass);
    }
    // The link windows are opened by the link, not from the port tree.
    addClass(QStringLiteral("TGarvoltReceiverWindow"));
    addClass(QStringLiteral("TGarvoltTransmitterWindow"));

    windowClass(QStringLiteral("TF250Window"))->channelNodes = f250ChannelNodes();
    for (auto& [className, row] : liveCollectionRows()) {
        if (WindowClassEntry* entry = windowClass(className))
            entry->liveCollection = std::move(row);
    }
    for (const char* className : setpointDialogClasses) {
        SetpointDialogRow row;
        row.checksModelRange = qstrcmp(className, rangeCheckedSetpointClass) == 0;
        windowClass(QString::fromLatin1(className))->setpointDialog = row;
    }
    for (const UnitsDialogClass& served : unitsDialogClasses)
        windowClass(QString::fromLatin1(served.className))->unitsDialog = unitsRow(served);
}

const WindowClassEntry* DeviceRegistry::windowClass(const QString& className) const
{
    // Looked up for every window at every live collection: by name, not by a walk
    // through the table. A name listed twice finds its first entry.
    if (indexedClasses_ != classes_.size()) {
        classIndex_.clear();
        for (std::size_t i = 0; i < classes_.size(); ++i)
            if (!classIndex_.contains(classes_[i].className))
                classIndex_.insert(classes_[i].className, i);
        indexedClasses_ = classes_.size();
    }
    const auto found = classIndex_.constFind(className);
    return found == classIndex_.constEnd() ? nullptr : &classes_[*found];
}

WindowClassEntry* DeviceRegistry::windowClass(const QString& className)
{
    ++changes_;
    return const_cast<WindowClassEntry*>(std::as_const(*this).windowClass(className));
}

std::vector<CreationPlan> DeviceRegistry::plansFor(const QString& nodeText, const QString& parentText) const
{
    const bool onEthernet = parentText == DeviceNames[DeviceNameIndex::Ethernet];
    std::vector<CreationPlan> plans;
    for (const CreationKey& k : keys_) {
        if (!k.match.matches(nodeText))
            continue;
        CreationPlan plan;
        plan.key = &k;
        plan.windowClass = windowClass(onEthernet && !k.networkWindowClass.isEmpty() ? k.networkWindowClass : k.windowClass);
        plan.portPanel = k.portPanel;
        plan.portText = parentText;
        plan.caption = nodeText + QStringLiteral(" on ") + parentText;
        plan.writeHeaders = k.grid.writesHeaders();
        if (k.grid.kind == GridKind::Rows) {
            plan.rowCount = k.grid.rowCount;
            plan.rowNames = k.grid.rowNames;
        }
        for (const ModelChannelCount& model : k.grid.channelsByModel) {
            if (model.when.holds(nodeText)) {
                plan.rowCount = model.channels + 1;
                plan.rowNames = numberedNames(QStringLiteral("Channel "), model.channels);
            }
        }
        for (const ModelSetting& setting : k.settings) {
            if (!setting.when.holds(nodeText))
                continue;
            ModelSetting made = setting;
            made.when = NodeCondition::always();
            if (made.action == SettingAction::SetText && !made.text)
                made.text = nodeText;
            plan.settings.push_back(std::move(made));
        }
        plans.push_back(std::move(plan));
    }
    return plans;
}

WindowClassEntry& DeviceRegistry::addWindowClass(const QString& className)
{
    ++changes_;
    if (WindowClassEntry* known = windowClass(className))
        return *known;
    WindowClassEntry entry;
    entry.className = className;
    classes_.push_back(std::move(entry));
    return classes_.back();
}

bool DeviceRegistry::registerFactory(const QString& className, WindowFactory factory)
{
    WindowClassEntry* entry = windowClass(className);
    if (entry == nullptr)
        return false;
    entry->factory = std::move(factory);
    return true;
}

DeviceRegistry& deviceRegistry()
{
    static DeviceRegistry registry;
    return registry;
}
