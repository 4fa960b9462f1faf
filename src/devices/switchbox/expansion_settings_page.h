#pragma once

#include "devices/switchbox/expansion_settings.h"
#include "interface/window_class_entry.h"

#include <vector>

class CheckBox;
class ComboBox;
class GroupBox;
class Memo;
class Panel;
class RadioButton;
class TabSheet;
class QWidget;

// The "Expansions" page of a two-input thermometer with expansion cards: per input side
// the PRT-or-thermocouple choice of input 0 and of the card, whether the card is fitted,
// and the 40 option lists (standards, wires, root 2, current, types, RJ mode and RJ
// standard) that the configuration commands are built from; a tab listing each channel's
// command. Every component has the name the interface files and the window use.
class ExpansionSettingsPage {
public:
    // Input 0 of a side, or its card.
    struct InputControls {
        RadioButton* prt = nullptr;
        RadioButton* thermocouple = nullptr;
        Panel* prtPanel = nullptr;
        Panel* thermocouplePanel = nullptr;
        std::vector<ComboBox*> standards;   // one per input
        ComboBox* wires = nullptr;
        ComboBox* root2 = nullptr;
        ComboBox* current = nullptr;
        std::vector<ComboBox*> types;       // one per input
        ComboBox* rjMode = nullptr;
        ComboBox* rjStandard = nullptr;
    };
    struct SideControls {
        GroupBox* group = nullptr;
        InputControls input0;
        CheckBox* cardFitted = nullptr;
        InputControls card;
    };

    // Builds the page's components on `page`.
    explicit ExpansionSettingsPage(QWidget* page);

    SideControls a;
    SideControls b;
    Memo* Memo2 = nullptr;   // one line per channel: name, " :  ", its command

    ExpansionSettings::Settings settings() const;
    // Lists the channels' commands; a thermocouple on A0 also shows its command as the
    // caption of the "Channel A" group.
    void showChannels(const std::vector<ExpansionSettings::Channel>& channels);

    // The page's choices in the interface-file records of these device names: the four
    // PRT-or-thermocouple choices and the two card boxes as flags 0 to 5, the 40 lists'
    // item indices as values 0 to 39.
    static InterfaceFileOptions interfaceFileOptions(const QStringList& deviceNames);

    struct InputNames;
    struct SideNames;

private:
    void buildSide(TabSheet* tab, SideControls& side, const SideNames& names);
    void buildInput(QWidget* parent, int top, InputControls& input, const InputNames& names, int inputs);
    static void showPanels(const InputControls& input);
    static void cardFittedClicked(SideControls& side);

    int labels_ = 0;
};
