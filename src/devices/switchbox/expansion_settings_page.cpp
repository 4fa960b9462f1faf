/*
 * Builds the controls of the two input sides and turns them into settings, a command list and
 * interface-file records. The constructor lays out one tab per side from a table of component
 * names and keeps pointers to the controls in that side's structure. Clicks only change which
 * panels show and whether the card's controls can be used; the choices are read when settings() is
 * called. Saving and restoring use no such pointers but look the controls up by name in the window
 * they are given, so the name tables must agree.
 */
#include "devices/switchbox/expansion_settings_page.h"

#include "devices/switchbox/channel_configuration.h"
#include "devices/switchbox/switchbox_protocol.h"
#include "forms/check_box.h"
#include "forms/combo_box.h"
#include "forms/form.h"
#include "forms/group_box.h"
#include "forms/label.h"
#include "forms/memo.h"
#include "forms/page_control.h"
#include "forms/panel.h"
#include "forms/radio_button.h"
#include "forms/tab_sheet.h"
#include "interface/interface_file_record.h"
#include "services/text_tables.h"

using namespace ChannelConfiguration;

// Names and caption entries for one input 0 or one card. Input 0 fills only the first entry of
// standards and of types; the others are null and are not read, because buildInput stops at its
// input count.
struct ExpansionSettingsPage::InputNames {
    const char* kindPanel;
    const char* prt;
    int prtCaption;   // PropertyCaptions entries
    const char* thermocouple;
    int thermocoupleCaption;
    const char* settingsPanel;
    const char* prtPanel;
    const char* thermocouplePanel;
    const char* standards[ExpansionSettings::cardInputs];
    const char* wires;
    const char* root2;
    const char* current;
    const char* types[ExpansionSettings::cardInputs];
    const char* rjMode;
    const char* rjStandard;
};

struct ExpansionSettingsPage::SideNames {
    const char* tab;
    int caption;
    const char* group;
    InputNames input0;
    const char* cardFitted;
    int cardFittedCaption;
    InputNames card;
};

namespace {

// A new window's thermocouples: type J, internal junction, no RJ standard.
constexpr int initialThermocoupleType = 4;
constexpr int initialJunctionMode = 1;
constexpr int initialJunctionStandard = 0;
const int firstLabel = 30;
// An input's four lists stand in one row across the instrument window.
constexpr int listWidth = 88;
// Leaves a gap of 4 between lists: the fourth starts at 4 + 3 * 92 = 280 and ends at 368, inside
// the input's 376.
constexpr int listPitch = 92;
constexpr int inputWidth = 376;

// The lists of an input follow the member order of InputNames. The file order in valueLists
// differs: ComboBox38, 40, 39 there against 38, 39, 40 here, so one table cannot stand in for the
// other.
const ExpansionSettingsPage::SideNames sideNames[] = {
    {"TabSheet1", 5, "GroupBox1",
     {"Panel5", "RadioButton5", 13, "RadioButton6", 14, "Panel6", "Panel7", "Panel8",
      {"ComboBox45"}, "ComboBox38", "ComboBox39", "ComboBox40", {"ComboBox33"}, "ComboBox31", "ComboBox32"},
     "CheckBox2", 15,
     {"Panel9", "RadioButton1", 12, "RadioButton2", 11, "Panel10", "Panel11", "Panel12",
      {"ComboBox1", "ComboBox2", "ComboBox3", "ComboBox4"}, "ComboBox10", "ComboBox11", "ComboBox12",
      {"ComboBox7", "ComboBox8", "ComboBox9", "ComboBox13"}, "ComboBox16", "ComboBox17"}},
    {"TabSheet2", 6, "GroupBox2",
     {"Panel13", "RadioButton7", 16, "RadioButton8", 17, "Panel14", "Panel15", "Panel16",
      {"ComboBox41"}, "ComboBox35", "ComboBox36", "ComboBox37", {"ComboBox34"}, "ComboBox5", "ComboBox6"},
     "CheckBox3", 18,
     {"Panel17", "RadioButton3", 12, "RadioButton4", 11, "Panel18", "Panel19", "Panel20",
      {"ComboBox26", "ComboBox27", "ComboBox28", "ComboBox29"}, "ComboBox23", "ComboBox24", "ComboBox25",
      {"ComboBox19", "ComboBox20", "ComboBox21", "ComboBox22"}, "ComboBox14", "ComboBox15"}},
};

// The interface file's flags: each PRT choice with the button that takes its opposite, then the card boxes.
const std::pair<const char*, const char*> flagButtons[] = {
    {"RadioButton5", "RadioButton6"}, {"RadioButton1", "RadioButton2"},
    {"RadioButton7", "RadioButton8"}, {"RadioButton3", "RadioButton4"},
};
const char* const flagBoxes[] = {"CheckBox2", "CheckBox3"};
// The interface file's values 0 to 39.
const char* const valueLists[] = {
    "ComboBox38", "ComboBox40", "ComboBox39", "ComboBox45", "ComboBox10", "ComboBox12", "ComboBox11",
    "ComboBox1",  "ComboBox2",  "ComboBox3",  "ComboBox4",  "ComboBox35", "ComboBox37", "ComboBox36",
    "ComboBox41", "ComboBox23", "ComboBox25", "ComboBox24", "ComboBox26", "ComboBox27", "ComboBox28",
    "ComboBox29", "ComboBox31", "ComboBox32", "ComboBox33", "ComboBox16", "ComboBox17", "ComboBox7",
    "ComboBox8",  "ComboBox9",  "ComboBox13", "ComboBox5",  "ComboBox6",  "ComboBox34", "ComboBox14",
    "ComboBox15", "ComboBox19", "ComboBox20", "ComboBox21", "ComboBox22",
};
// capture and restore go by position in this list, so moving an entry changes which list a stored
// value belongs to. The count is checked here, the order is not.
static_assert(std::size(valueLists) == 40);

Panel* plainPanel(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    auto* panel = new Panel(parent, QString::fromLatin1(name));
    panel->setBounds(left, top, width, height);
    return panel;
}

}

ExpansionSettingsPage::ExpansionSettingsPage(QWidget* page)
{
    auto* note = new Label(page, QStringLiteral("Label%1").arg(firstLabel - 1));
    note->setCaption(QStringLiteral("Please indicate any expansion cards you may have fitted. You will need to "
                                    "click Start for any changes to take effect."));
    note->setWordWrap(true);
    note->setBounds(8, 4, 390, 30);
    auto* tabs = new PageControl(page, QStringLiteral("PageControl1"));
    tabs->setBounds(4, 38, 399, 360);
    // The order of the two calls fixes the label numbers: with seven captions for each input 0 or
    // card, side A has Label30 to Label43 and side B Label44 to Label57.
    buildSide(new TabSheet(tabs, QString::fromLatin1(sideNames[0].tab)), a, sideNames[0]);
    buildSide(new TabSheet(tabs, QString::fromLatin1(sideNames[1].tab)), b, sideNames[1]);
    auto* data = new TabSheet(tabs, QStringLiteral("TabSheet3"));
    data->setCaption(PropertyCaptions[21].current);
    Memo2 = new Memo(data, QStringLiteral("Memo2"));
    Memo2->setAlign(Align::Client);
    Memo2->setReadOnly(true);
}

// The card's controls must exist before cardFittedClicked runs at the end, since it reaches
// through their pointers; that call sets their state before any click.
void ExpansionSettingsPage::buildSide(TabSheet* tab, SideControls& side, const SideNames& names)
{
    tab->setCaption(PropertyCaptions[names.caption].current);
    side.group = new GroupBox(tab, QString::fromLatin1(names.group));
    side.group->setCaption(PropertyCaptions[names.caption].current);
    side.group->setBounds(4, 4, 386, 324);
    buildInput(side.group, 20, side.input0, names.input0, 1);
    side.cardFitted = new CheckBox(side.group, QString::fromLatin1(names.cardFitted));
    side.cardFitted->setCaption(PropertyCaptions[names.cardFittedCaption].current);
    side.cardFitted->setBounds(8, 124, 200, 17);
    buildInput(side.group, 146, side.card, names.card, ExpansionSettings::cardInputs);
    // The handler keeps a pointer into this page object, so the page must stay at the same address
    // for as long as the box can be clicked. The button handlers in buildInput depend on this too.
    SideControls* s = &side;
    side.cardFitted->onClick = [s] { cardFittedClicked(*s); };
    cardFittedClicked(side);
}

// Makes the choice buttons, then a settings panel holding a PRT panel and a thermocouple panel one
// over the other. The inputs argument, 1 for input 0 and 4 for a card, sets the number of standard
// and type lists; the other five lists are made once and serve the whole group.
void ExpansionSettingsPage::buildInput(QWidget* parent, int top, InputControls& input, const InputNames& names,
                                       int inputs)
{
    Panel* kind = plainPanel(parent, names.kindPanel, 8, top, inputWidth, 24);
    input.prt = new RadioButton(kind, QString::fromLatin1(names.prt));
    input.prt->setCaption(PropertyCaptions[names.prtCaption].current);
    input.prt->setBounds(4, 4, 160, 17);
    input.thermocouple = new RadioButton(kind, QString::fromLatin1(names.thermocouple));
    input.thermocouple->setCaption(PropertyCaptions[names.thermocoupleCaption].current);
    input.thermocouple->setBounds(170, 4, 180, 17);
    input.prt->setChecked(true);

    // Room for every input's row of lists inside the panel's edge.
    Panel* settings = plainPanel(parent, names.settingsPanel, 8, top + 26, inputWidth, inputs == 1 ? 72 : 124);
    const int height = settings->height();
    input.prtPanel = plainPanel(settings, names.prtPanel, 0, 0, inputWidth, height);
    input.thermocouplePanel = plainPanel(settings, names.thermocouplePanel, 0, 0, inputWidth, height);
    // Each fills the settings panel inside its edge; one shows at a time.
    input.prtPanel->setAlign(Align::Client);
    input.thermocouplePanel->setAlign(Align::Client);
    // Makes one list, with a label over it when there is a caption. An empty caption uses up no
    // label number, so a card's second to fourth rows leave the numbering alone.
    auto list = [&](QWidget* panel, const char* name, const QString& caption, const QStringList& items, int initial,
                    int left, int listTop) {
        if (!caption.isEmpty()) {
            auto* label = new Label(panel, QStringLiteral("Label%1").arg(firstLabel + labels_++));
            label->setCaption(caption);
            label->setBounds(left, 4, listWidth, 16);
        }
        auto* box = new ComboBox(panel, QString::fromLatin1(name));
        box->setStyle(ComboStyle::DropDownList);
        box->setIgnoreTypedKeys(true);
        box->setItems(items);
        box->setItemIndex(initial);
        box->setBounds(left, listTop, listWidth, 21);
        return box;
    };
    const QString standardCaption = PropertyCaptions[inputs == 1 ? 34 : 35].current;
    // Rows are 24 apart: a card's fourth list runs from 22 + 24 * 3 = 94 to 115, inside the
    // panel's height of 124.
    for (int i = 0; i < inputs; ++i) {
        input.standards.push_back(list(input.prtPanel, names.standards[i], i == 0 ? standardCaption : QString(),
                                       SwitchboxProtocol::prtStandards(), 0, 4, 22 + 24 * i));
        input.types.push_back(list(input.thermocouplePanel, names.types[i], i == 0 ? PropertyCaptions[30].current : QString(),
                                   SwitchboxProtocol::thermocoupleTypes(), initialThermocoupleType, 4, 22 + 24 * i));
    }
    input.wires = list(input.prtPanel, names.wires, QStringLiteral("Wires"), wiresItems(), initialWires, 4 + listPitch, 22);
    input.root2 = list(input.prtPanel, names.root2, QStringLiteral("Root2"), root2Items(), initialRoot2, 4 + 2 * listPitch, 22);
    input.current =
        list(input.prtPanel, names.current, QStringLiteral("Current"), currentItems(), initialCurrent, 4 + 3 * listPitch, 22);
    input.rjMode = list(input.thermocouplePanel, names.rjMode, QStringLiteral("RJ Mode"), rjModeItems(),
                        initialJunctionMode, 4 + listPitch, 22);
    input.rjStandard = list(input.thermocouplePanel, names.rjStandard, QStringLiteral("RJ Std"), rjStandardItems(),
                            initialJunctionStandard, 4 + 2 * listPitch, 22);

    const InputControls* shown = &input;
    input.prt->onClick = [shown] { showPanels(*shown); };
    input.thermocouple->onClick = [shown] { showPanels(*shown); };
    showPanels(input);
}

// Only the PRT button is asked; whatever is not PRT counts as thermocouple, as in inputGroup.
void ExpansionSettingsPage::showPanels(const InputControls& input)
{
    showOneOf({input.prtPanel, input.thermocouplePanel},
              input.prt->checked() ? input.prtPanel : input.thermocouplePanel);
}

// Without a card the choice buttons stay in place but disabled, while the lists are hidden. The
// settings panel has no pointer of its own and is reached as the parent of the PRT panel; hiding
// it hides both kinds of list and leaves the choice between them untouched.
void ExpansionSettingsPage::cardFittedClicked(SideControls& side)
{
    const bool fitted = side.cardFitted->checked();
    side.card.prt->setEnabled(fitted);
    side.card.thermocouple->setEnabled(fitted);
    side.card.prtPanel->parentWidget()->setVisible(fitted);
}

namespace {

// Types are taken as text because they go into the command as they stand; the rest are item
// indices. Standards and types get one entry per list, so input i finds its own at index i.
ExpansionSettings::InputGroup inputGroup(const ExpansionSettingsPage::InputControls& input)
{
    ExpansionSettings::InputGroup group;
    group.thermocouple = !input.prt->checked();
    for (ComboBox* standard : input.standards)
        group.standards.push_back(standard->itemIndex());
    for (ComboBox* type : input.types)
        group.types << type->text();
    group.wires = input.wires->itemIndex();
    group.root2 = input.root2->itemIndex();
    group.current = input.current->itemIndex();
    group.rjMode = input.rjMode->itemIndex();
    group.rjStandard = input.rjStandard->itemIndex();
    return group;
}

// The card's choices are read even when it is not fitted; ExpansionSettings::channels leaves them
// out then.
ExpansionSettings::Side side(const ExpansionSettingsPage::SideControls& controls)
{
    return {inputGroup(controls.input0), controls.cardFitted->checked(), inputGroup(controls.card)};
}

}

ExpansionSettings::Settings ExpansionSettingsPage::settings() const
{
    return {side(a), side(b)};
}

void ExpansionSettingsPage::showChannels(const std::vector<ExpansionSettings::Channel>& channels)
{
    Memo2->lines().clear();
    for (const ExpansionSettings::Channel& channel : channels)
        Memo2->lines().add(channel.name + QStringLiteral(" :  ") + channel.configuration);
    // The first channel is A0 whatever is fitted, and the test for an empty list must come before
    // front().
    if (!channels.empty() && channels.front().thermocouple)
        a.group->setCaption(channels.front().configuration);
}

// The two functions hold no pointer to a page and work on the window they are passed. They step
// through the same tables in the same order, so restore finds each choice where capture put it.
InterfaceFileOptions ExpansionSettingsPage::interfaceFileOptions(const QStringList& deviceNames)
{
    InterfaceFileOptions options;
    options.deviceNames = deviceNames;
    options.capture = [](Form* window, InterfaceFileRecord& record) {
        std::size_t flag = 0;
        for (const auto& [prt, opposite] : flagButtons) {
            Q_UNUSED(opposite);
            if (auto* button = window->component<RadioButton>(QString::fromLatin1(prt)))
                record.flags[flag] = button->checked();
            // Counted even when the button is missing, so that the flags after it keep their
            // places; the other counters work the same way.
            ++flag;
        }
        for (const char* name : flagBoxes) {
            if (auto* box = window->component<CheckBox>(QString::fromLatin1(name)))
                record.flags[flag] = box->checked();
            ++flag;
        }
        std::size_t value = 0;
        for (const char* name : valueLists) {
            // The item's position is stored, not its text, so reordering a list's items changes
            // what a stored record means.
            if (auto* list = window->component<ComboBox>(QString::fromLatin1(name)))
                record.values[value] = list->itemIndex();
            ++value;
        }
    };
    options.restore = [](Form* window, const InterfaceFileRecord& record) {
        std::size_t flag = 0;
        for (const auto& [prt, opposite] : flagButtons) {
            auto* button = window->component<RadioButton>(QString::fromLatin1(prt));
            auto* other = window->component<RadioButton>(QString::fromLatin1(opposite));
            // The record holds the PRT choice alone, so the other button gets its opposite: a
            // first flag of false clears RadioButton5 and sets RadioButton6.
            if (button && other) {
                button->setChecked(record.flags[flag]);
                other->setChecked(!record.flags[flag]);
            }
            ++flag;
        }
        for (const char* name : flagBoxes) {
            if (auto* box = window->component<CheckBox>(QString::fromLatin1(name)))
                box->setChecked(record.flags[flag]);
            ++flag;
        }
        std::size_t value = 0;
        for (const char* name : valueLists) {
            if (auto* list = window->component<ComboBox>(QString::fromLatin1(name)))
                list->setItemIndex(record.values[value]);
            ++value;
        }
    };
    return options;
}
