#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class Button;
class CheckBox;
class ComboBox;
class Form;
class GroupBox;
class Panel;
class QObject;
class QWidget;
class RadioButton;
class StringGrid;
class SwitchboxWindow;

// How a master thermometer window puts switchboxes in front of its inputs: it adds a
// box on a free port, names the box it uses on each input (a box is a master's only
// by its caption), declares a slave bank behind it, restarts the named boxes when it
// rebuilds its channel list and selects a box channel before each measurement.
//
// A master owns one SwitchboxAttachment, declares its inputs ("sides") with the names
// and captions of their components, binds its public component pointers to the ones
// the attachment builds, and calls the attachment from its handlers (Add, the box
// lists' change handlers, the re-apply buttons, its channel-list build and its poll
// step). What differs between masters is data (AttachmentOptions, AttachmentSideNames)
// and two hooks (a side's change handler and its panel routine).
class SwitchboxAttachment {
public:
    enum class Side { A = 0, B = 1 };
    enum class BoxKind { None, Prt, Thermocouple };
    // What a slave choice declares behind the master box. SameAsBox: a slave of the
    // named box's own kind (a plain "Slave" choice).
    enum class SlaveKind { None, Prt, Thermocouple, SameAsBox };

    struct Choice {
        QString name;      // component name, "RadioButton13"
        QString caption;   // "PRT"
    };
    struct SlaveChoice {
        QString name;
        QString caption;
        SlaveKind kind;    // the "None" choice has SlaveKind::None
    };
    // One input of the master: its channels' letter and its components.
    struct AttachmentSideNames {
        QChar letter;                 // 'A' or 'B': the input's channel names hold it
        QString addGroup;             // group box "Add Master Switchbox"; empty: none
        QString listGroup;            // group box around the box list and slave choice; empty: none
        int listGroupCaption = 9;     // PropertyCaptions entry of listGroup
        QString boxList;              // "SBoxA"
        QString portList;             // "ComboBox29"
        QString addButton;            // "Button8"
        Choice prtKind;               // kind of a new box
        std::optional<Choice> thermocoupleKind;   // none: only PRT boxes are added
        QString slavePanel;           // "Panel6", shown while a box is named
        std::vector<SlaveChoice> slaves;          // exactly one of kind None
        QString fittedBox;            // hidden check box "A Expansion Fitted"
        QString fittedCaption;
    };
    // What one master does differently from another.
    struct AttachmentOptions {
        int nodeImage = 2;                    // image of the node Add puts in the port tree
        bool cautionWhenSameBox = true;       // MessageTexts 36 when both inputs name one box
        bool thermocoupleBoxesUsed = true;    // false: thermocouple boxes are listed, never started or switched
        // The box-list refresh puts every listed box (PRT boxes only, without
        // thermocoupleBoxesUsed) on its "User" page with its Setup button hidden.
        bool listedBoxesShowUserPage = false;
        bool slaveTabsShown = true;           // the named box shows the slave tab of the slave kind
    };
    // The components of a side, built by addSide.
    struct SideComponents {
        GroupBox* addGroup = nullptr;
        GroupBox* listGroup = nullptr;
        ComboBox* boxList = nullptr;
        ComboBox* portList = nullptr;
        Button* addButton = nullptr;
        RadioButton* prtKind = nullptr;
        RadioButton* thermocoupleKind = nullptr;
        Panel* slavePanel = nullptr;
        QList<RadioButton*> slaves;   // in the order declared
        RadioButton* noSlave = nullptr;
        CheckBox* fitted = nullptr;

        // The members a window names the components by; null where it names none.
        struct Members {
            ComboBox** boxList = nullptr;
            ComboBox** portList = nullptr;
            Button** addButton = nullptr;
            RadioButton** prtKind = nullptr;
            RadioButton** thermocoupleKind = nullptr;
            Panel** slavePanel = nullptr;
            std::vector<RadioButton**> slaves;   // in the order declared
            CheckBox** fitted = nullptr;
        };
        void bind(const Members& members) const;
    };
    // The choices a channel list is built from, taken by applyChoices(): the master
    // measures, switches and configures by these until its next rebuild, so its
    // channels and what it sends for them always agree.
    struct AppliedSide {
        QString boxName = QStringLiteral("None");
        BoxKind box = BoxKind::None;        // by the name: "PRT S" or "TC S"
        SlaveKind slave = SlaveKind::None;  // SameAsBox resolved to the box's kind
        bool named() const { return box != BoxKind::None || boxName != QStringLiteral("None"); }
        bool slaveFitted() const { return named() && slave != SlaveKind::None; }
    };
    // What a box selection at a poll step found.
    struct Selection {
        enum class Status {
            NoBox,      // the side names no box: the input is measured directly
            Switched,   // the box's relay for the position was selected
            Absent,     // the named box has no window
            Closed,     // the named box's port is not open
        };
        Status status = Status::NoBox;
        Side side = Side::A;
        QString boxName;
        int position = 0;
        QList<SwitchboxWindow*> boxes;   // the windows switched
        // Absent or Closed, and the box had been switched since it was started: the
        // position it was left on. A reading taken there since may have come through a
        // box that was already dead (its relays dropped, the input open). 0 otherwise.
        int lostPosition = 0;
        bool measurable() const { return status == Status::NoBox || status == Status::Switched; }
        // The log line for a channel that cannot be measured through its box.
        QString unmeasuredLine(const QString& channel) const;
    };

    explicit SwitchboxAttachment(Form* master);
    SwitchboxAttachment(Form* master, AttachmentOptions options);

    // Builds a side's components on parent (its box list holds "None", its port list the
    // interface window's ports less the last entry, "PRT" and the slave "None" chosen).
    // Sides are declared in order, A first.
    SideComponents& addSide(QWidget* parent, const AttachmentSideNames& names);
    SideComponents& side(Side side) { return sides_[std::size_t(side)].components; }
    const SideComponents& side(Side side) const { return sides_[std::size_t(side)].components; }
    bool hasSide(Side side) const { return std::size_t(side) < sides_.size(); }

    // The master's change handler of a side (its SBoxAChange): run by the box list's
    // change (with the list as sender), by Add and by detach. By default boxChanged.
    void setChangeHandler(Side side, std::function<void(QObject* sender)> handler);
    // The master's panel routine of a side, run after the attachment's own (the slave
    // panel and the box's slave tabs): option panels by box kind, say.
    void setPanelRoutine(Side side, std::function<void()> routine);

    // ---- the user's operations
    // Refills every side's box list with "None" and the captions of the PRT and then
    // thermocouple box windows, children from the last to the first, keeping each
    // list's shown text.
    void refreshBoxLists();
    // Add: places a box of the chosen kind on the chosen port (refused with " is already
    // occupied by " when the port holds a device), opens it, names it on the side and
    // runs the side's change handler without a sender. True when a box was placed.
    bool add(Side side);
    // The change of a side's box name. A sender (the user, or a box's Remove) gets
    // MessageTexts 36 (both sides name one box) and 29, and the slave choice back to
    // "None"; a side that names no box has no slave either way. Then the fitted box
    // and the panels follow the name.
    void boxChanged(Side side, QObject* sender);
    // A slave choice was clicked: the panels follow it.
    void slaveChosen(Side side);
    // The slave panel, the named box's slave tabs, then the master's panel routine.
    void showPanels(Side side);
    // Makes tab 1 (master), 2 ("PRT Slave") or 3 ("TC Slave") the active page of the
    // box named on the side and brings the box to the front.
    void showBoxTab(Side side, int tab);
    // Names a box on a side as an interface file or a detach does: the name is kept
    // even when no such box is open yet. Runs no handler.
    void setBoxName(Side side, const QString& name);

    // ---- what the master reads
    QString boxName(Side side) const;
    static BoxKind kindOfName(const QString& name);
    // The slave kind chosen on the side (SameAsBox resolved by the name), None without a box.
    SlaveKind slaveChoice(Side side) const;
    // Every box window captioned name: PRT boxes, then thermocouple boxes, each from
    // the last child to the first.
    QList<SwitchboxWindow*> boxesNamed(const QString& name) const;

    // ---- the channel list and the poll step
    // Restarts every box named on a side (Start) and takes the choices the channel list
    // is now built from.
    void applyChoices();
    // Whether a rebuild empties the grid's heading row too: each master keeps its own rule.
    enum class HeadingRow { Kept, Cleared };
    // The start every master's channel-list rebuild shares: the reading grid's cells are
    // emptied, then applyChoices(). False when the master is gone afterwards (a box's
    // restart can run a dialog, and the user can close the master meanwhile): the caller
    // must then return at once.
    bool startChannelListRebuild(StringGrid* grid, HeadingRow heading);
    const AppliedSide& applied(Side side) const { return sides_[std::size_t(side)].applied; }
    // Selects box channel `position` (1 to 16) of the box applied on the side. A box
    // named but absent or closed is never switched, and says so.
    Selection select(Side side, int position);
    // The same for the box named `name`, for a master that switches by the name shown
    // rather than by the applied one.
    Selection selectNamed(Side side, const QString& name, int position);
    // The box channel the side's box is on: the position last switched, 1 once the box
    // was started, 0 when the side names no box or its box was found gone or let go.
    int switchedPosition(Side side) const { return hasSide(side) ? state(side).switched : 0; }
    // Whether what the instrument measured at `position` (switchedPosition when it was asked)
    // still comes through the side's box: the box is on that position, and every box switched
    // there still has its port open and was switched nowhere else since. A side that names no box stands at 0 for good.
    bool stillOn(Side side, int position) const;

    // A box window is going away: every side naming it names "None", through the side's
    // change handler with the box as sender. True when a side named it.
    bool detach(const QString& boxName, QObject* box) { return detachSides(boxName, box) > 0; }
    // As detach; the number of sides that named the box.
    int detachSides(const QString& boxName, QObject* box);

private:
    struct SideState {
        AttachmentSideNames names;
        SideComponents components;
        AppliedSide applied;
        int switched = 0;   // switchedPosition
        std::function<void(QObject*)> change;
        std::function<void()> panels;
    };
    SideState& state(Side side) { return sides_[std::size_t(side)]; }
    const SideState& state(Side side) const { return sides_[std::size_t(side)]; }
    bool used(const SwitchboxWindow* box) const;

    Form* master_;
    AttachmentOptions options_;
    std::vector<SideState> sides_;
};
