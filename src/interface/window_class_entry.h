#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class Form;
struct InterfaceFileRecord;

// Creates a window of one class with the application as owner, as a child of the frame
// window; the window's own start-up runs inside. Empty until the class is built.
using WindowFactory = std::function<Form*()>;

// Runs one handler of a window of the class (the window passed is of that class).
using WindowHandler = std::function<void(Form* window)>;

// How the live channel collection reads the class's reading grid and names, judges
// and marks its logged rows.
struct LiveCollectionRow {
    enum class Kind {
        SetpointSource,         // role words decide; the setpoint row takes the push
        RoleWordsWithoutPush,   // role words decide; never pushed
        ReadingSource,          // every row may be the reference, none the setpoint
    };
    enum class NameForm {
        PortAfterName,   // row number, prefix, row name, one blank, port caption
        NoPort,          // row number, prefix, row name
        Universal,       // row number, blank, Edit1, blank, row name, blank, port caption
        RowNameOnly,
    };
    enum class CurrentRowLabel {
        None,           // column 5 always empty
        OneBased,       // the label names the grid row
        ZeroBased,      // the label names the grid row less one
        AlwaysMarked,   // every logged row is marked current
    };
    Kind kind = Kind::ReadingSource;
    QString groupPrefix;
    NameForm nameForm = NameForm::PortAfterName;
    QStringList referenceWords;                   // literal words (role-word kinds only)
    std::vector<int> referencePropertyCaptions;   // PropertyCaptions entries that also count
    CurrentRowLabel currentRowLabel = CurrentRowLabel::None;
    QString currentRowLabelName;                  // "Label196", "Label18", "Label2"
    bool markWrittenFirst = false;                // "*" written before the label is read
    QString readingGrid = QStringLiteral("StringGrid1");
    int logFlagColumn = 5;
    QString portPanel = QStringLiteral("Panel1");
    QString convertedValueGrid;   // its column 2, when not empty, replaces the value
    bool copiesDate = true;
    bool onlyWithLink = false;    // collected only while LinkEnabled
};

// What the units dialog does for a window of the class that opened it. A class without
// this gets nothing from the dialog.
struct UnitsDialogRow {
    enum class Target {
        UnitLabel,          // OK writes the unit code into the window's UnitLabel, then runs the apply handler
        UnitRadioButtons,   // OK selects the unit radio button of the channel ("A0", "B0")
    };
    Target target = Target::UnitLabel;
    // UnitLabel: the click handler that applies the unit ("Button3Click"), named so
    // that a name the class does not have is found without opening the dialog.
    QString applyHandler;
    bool cancelClearsUnit = false;   // Cancel writes "-1" into UnitLabel and runs the apply handler
};

// What the setpoint dialog does for a window of the class that opened it: OK writes the
// typed text into the window's Edit1 and runs send. A class without this gets nothing.
struct SetpointDialogRow {
    WindowHandler send;              // acts on Edit1; empty: the window's Button8Click as a setpoint receiver
    // The window reports its model in Label198 ("155", "350", "660") and the model's
    // range text in Label200; a value outside the model's range is refused.
    bool checksModelRange = false;
};

// How the class keeps its options in an interface-file record. Records are matched by
// their device name, since one class can serve several names of which only some keep
// options.
struct InterfaceFileOptions {
    QStringList deviceNames;   // exact device names whose records carry the options
    std::function<void(Form* window, InterfaceFileRecord& record)> capture;
    // Puts the options back and runs the handlers that make them take effect.
    std::function<void(Form* window, const InterfaceFileRecord& record)> restore;
    // Runs on every window of the class once the whole file is loaded, so switchbox
    // windows exist whatever their place in the file. Classes run in ascending order.
    int reattachOrder = 0;     // 0: nothing to run
    WindowHandler reattach;
};

// One F250 channel ("Channel A" or "Channel B") as the F250 window shows it when its
// channel node or the switchbox under it is clicked or a switchbox is placed there.
struct SwitchboxChannelForm {
    QString channelText;          // text of the channel node once a switchbox is on it
    QString switchboxTab;         // the one tab shown for the channel
    QString sixteenChannelBox;    // ticked for a 16-channel switchbox
    QString sizeLabel;            // "SB250-16" or "SB250-8"
    // configuration radio buttons: when the first is selected, the second is selected
    std::vector<std::pair<QString, QString>> configurationChanges;
};

// Channel and switchbox nodes under an instrument node that its window serves through
// its tabs instead of windows of their own (the F250).
struct ChannelNodeForm {
    QStringList channelSetupTabs;   // shown for the instrument node and its "A0"/"B0" nodes
    SwitchboxChannelForm channelA;
    SwitchboxChannelForm channelB;
};

// What the program knows of one window class without including its header.
struct WindowClassEntry {
    QString className;   // "TJulaboBathWindow"
    WindowFactory factory;
    std::optional<LiveCollectionRow> liveCollection;
    std::optional<UnitsDialogRow> unitsDialog;
    std::optional<SetpointDialogRow> setpointDialog;
    std::optional<InterfaceFileOptions> interfaceFileOptions;
    QString tipsSwitch;   // handler the frame's tips button calls; empty: not switched
    std::optional<ChannelNodeForm> channelNodes;
};
