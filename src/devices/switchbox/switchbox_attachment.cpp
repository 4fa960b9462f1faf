/*
 * Builds the switchbox controls of up to two inputs and ties them to open switchbox windows. A
 * side keeps its box's caption, not a pointer, so windows are looked up afresh through boxesNamed.
 * The box list's text is the live choice; applyChoices copies it into applied and restarts the
 * boxes, and select then switches by that copy. The switched field holds each side's last relay
 * position, which stillOn checks against the boxes. addSide must come first for a side, since
 * state() indexes the vector without a check.
 */
#include "devices/switchbox/switchbox_attachment.h"

#include "devices/switchbox/switchbox_window.h"
#include "forms/button.h"
#include "forms/check_box.h"
#include "forms/combo_box.h"
#include "forms/form.h"
#include "forms/group_box.h"
#include "forms/notebook.h"
#include "forms/page_control.h"
#include "forms/panel.h"
#include "forms/radio_button.h"
#include "forms/scroll_bar.h"
#include "forms/string_grid.h"
#include "forms/tab_sheet.h"
#include "forms/tree_view.h"
#include "interface/device_names.h"
#include "interface/interface_window.h"
#include "platform/dialogs.h"
#include "services/text_tables.h"

#include <utility>


namespace {

// Must stay equal to the literal in AppliedSide, whose named() compares with it; otherwise a side
// without a box would count as named.
const QString noBox = QStringLiteral("None");

ComboBox* selectionOnlyList(QWidget* parent, const QString& name, const QStringList& items, int left, int top)
{
    auto* list = new ComboBox(parent, name);
    list->setStyle(ComboStyle::DropDownList);
    list->setIgnoreTypedKeys(true);
    list->setItems(items);
    list->setItemIndex(items.isEmpty() ? -1 : 0);
    list->setBounds(left, top, 220, 21);
    return list;
}

// A box whose class name differs from this one counts as a thermocouple box throughout.
bool isPrtBox(const SwitchboxWindow* box)
{
    return box->className() == QLatin1String("TSwitchboxWindow");
}

}

QString SwitchboxAttachment::Selection::unmeasuredLine(const QString& channel) const
{
    // Every status but Absent gets the closed-port wording, so call this when measurable() is
    // false.
    const QString why = status == Status::Absent ? QStringLiteral(" is not open") : QStringLiteral(" has its port closed");
    return channel + QStringLiteral(" not measured: switchbox ") + boxName + why;
}

SwitchboxAttachment::SwitchboxAttachment(Form* master) : SwitchboxAttachment(master, AttachmentOptions()) {}

SwitchboxAttachment::SwitchboxAttachment(Form* master, AttachmentOptions options)
    : master_(master), options_(options)
{
    // Components are handed out by reference: the sides never move.
    sides_.reserve(2);
}

// Copies the pointers as they are now, so it has to follow addSide. Members left null are skipped.
void SwitchboxAttachment::SideComponents::bind(const Members& members) const
{
    const auto set = [](auto** member, auto* component) {
        if (member)
            *member = component;
    };
    set(members.boxList, boxList);
    set(members.portList, portList);
    set(members.addButton, addButton);
    set(members.prtKind, prtKind);
    set(members.thermocoupleKind, thermocoupleKind);
    set(members.slavePanel, slavePanel);
    // Stops at the shorter list, so a window may name fewer slave buttons than the side has.
    for (std::size_t i = 0; i < members.slaves.size() && i < std::size_t(slaves.size()); ++i)
        set(members.slaves[i], slaves[int(i)]);
    set(members.fitted, fitted);
}

SwitchboxAttachment::SideComponents& SwitchboxAttachment::addSide(QWidget* parent, const AttachmentSideNames& names)
{
    // A third side would outgrow the two reserved slots, move the vector and leave earlier
    // SideComponents references dangling.
    Q_ASSERT(sides_.size() < 2);
    // The size before the push is the index: the first call gives 0, side A, the second 1, side B.
    const Side side = Side(sides_.size());
    sides_.push_back({names, {}, {}, 0, {}, {}});
    SideComponents& c = sides_.back().components;

    QWidget* addParent = parent;
    if (!names.addGroup.isEmpty()) {
        c.addGroup = new GroupBox(parent, names.addGroup);
        c.addGroup->setCaption(PropertyCaptions[7].current);
        c.addGroup->setBounds(8, 8, 250, 110);
        addParent = c.addGroup;
    }
    QStringList ports;
    if (InterfaceWindow)
        ports = InterfaceWindow->ComboBox1->items();
    // removeLast needs a non-empty list, and the list is empty when there is no interface window.
    if (!ports.isEmpty())
        ports.removeLast();
    c.portList = selectionOnlyList(addParent, names.portList, ports, 12, 20);
    // Narrower than the helper's 220: the list now ends at 12 + 110 = 122, clear of the Add button
    // at 140.
    c.portList->setWidth(110);
    // The kind buttons sit on a panel of their own, so they exclude only each other.
    auto* kinds = new Panel(addParent, QStringLiteral("KindsOf") + names.boxList);
    kinds->setBevelOuter(BevelKind::None);
    kinds->setBounds(12, 48, 230, 24);
    c.prtKind = new RadioButton(kinds, names.prtKind.name);
    c.prtKind->setCaption(names.prtKind.caption);
    c.prtKind->setBounds(0, 3, 100, 17);
    c.prtKind->setChecked(true);
    // Without this choice the pointer stays null, which add() takes to mean PRT.
    if (names.thermocoupleKind) {
        c.thermocoupleKind = new RadioButton(kinds, names.thermocoupleKind->name);
        c.thermocoupleKind->setCaption(names.thermocoupleKind->caption);
        c.thermocoupleKind->setBounds(104, 3, 120, 17);
    }
    c.addButton = new Button(addParent, names.addButton);
    c.addButton->setCaption(PropertyCaptions[8].current);
    c.addButton->setBounds(140, 18, 75, 25);
    // The handlers hold this and the side, so the attachment must stay at its address while these
    // controls can fire.
    c.addButton->onClick = [this, side] { add(side); };

    QWidget* listParent = parent;
    if (!names.listGroup.isEmpty()) {
        c.listGroup = new GroupBox(parent, names.listGroup);
        c.listGroup->setCaption(PropertyCaptions[names.listGroupCaption].current);
        c.listGroup->setBounds(8, 124, 250, 90);
        listParent = c.listGroup;
    }
    // Without groups of their own, the list stands below the add controls.
    const int listTop = listParent == addParent ? 80 : 20;
    c.boxList = selectionOnlyList(listParent, names.boxList, {noBox}, 12, listTop);
    // The handler is looked up at each change, so one set later by setChangeHandler takes effect
    // here.
    c.boxList->onChange = [this, side] { state(side).change(state(side).components.boxList); };
    c.slavePanel = new Panel(listParent, names.slavePanel);
    c.slavePanel->setBevelOuter(BevelKind::None);
    c.slavePanel->setBounds(12, listTop + 28, 230, 28);
    c.slavePanel->setVisible(false);
    // Each button as wide as its caption ("Thermocouple" is wider than "None").
    int left = 0;
    // Each button starts 4 past the end of the one before: widths of 50 and 90 put the first three
    // at 0, 54 and 148.
    for (const SlaveChoice& choice : names.slaves) {
        auto* button = new RadioButton(c.slavePanel, choice.name);
        button->setCaption(choice.caption);
        const int width = button->sizeHint().width();
        button->setBounds(left, 6, width, 17);
        left += width + 4;
        c.slaves << button;
        if (choice.kind == SlaveKind::None)
            c.noSlave = button;
    }
    // The table must hold a choice of kind None: the next line and boxChanged both dereference
    // this pointer.
    Q_ASSERT(c.noSlave);
    c.noSlave->setChecked(true);
    for (RadioButton* button : c.slaves)
        button->onClick = [this, side] { slaveChosen(side); };
    c.fitted = new CheckBox(listParent, names.fittedBox);
    c.fitted->setCaption(names.fittedCaption);
    // Ticked with a named box for the interface files; the user never sees it.
    keepHidden(c.fitted);

    sides_.back().change = [this, side](QObject* sender) { boxChanged(side, sender); };
    return c;
}

// Call after addSide, which installs boxChanged as the default. The new handler replaces it
// outright, so a master that still wants the messages, fitted box and panels updated calls
// boxChanged itself. The function must not be empty, because change is called without a test.
void SwitchboxAttachment::setChangeHandler(Side side, std::function<void(QObject*)> handler)
{
    state(side).change = std::move(handler);
}

// An empty routine is allowed here; showPanels tests it before the call.
void SwitchboxAttachment::setPanelRoutine(Side side, std::function<void()> routine)
{
    state(side).panels = std::move(routine);
}

// Boxes that fail this test are still listed and get their slave tabs set, but applyChoices,
// selectNamed and stillOn pass them over.
bool SwitchboxAttachment::used(const SwitchboxWindow* box) const
{
    return options_.thermocoupleBoxesUsed || isPrtBox(box);
}

// Captions need not be unique, so one name can give several windows, or none.
QList<SwitchboxWindow*> SwitchboxAttachment::boxesNamed(const QString& name) const
{
    QList<SwitchboxWindow*> prt;
    QList<SwitchboxWindow*> thermocouple;
    for (SwitchboxWindow* box : switchboxWindows())
        if (box->caption() == name)
            (isPrtBox(box) ? prt : thermocouple) << box;
    return prt + thermocouple;
}

void SwitchboxAttachment::refreshBoxLists()
{
    QStringList names{noBox};
    const QList<SwitchboxWindow*> boxes = switchboxWindows();
    // Two passes over the same list put the PRT captions ahead of the thermocouple ones.
    for (bool prt : {true, false})
        for (SwitchboxWindow* box : boxes)
            if (isPrtBox(box) == prt) {
                names << box->caption();
                if (options_.listedBoxesShowUserPage && used(box)) {
                    box->Notebook1->setActivePage(QStringLiteral("User"));
                    box->Button5->setVisible(false);
                }
            }
    for (SideState& s : sides_) {
        ComboBox* list = s.components.boxList;
        // Read before setItems replaces the entries, so that the choice can be put back below.
        const QString shown = list->text();
        list->setItems(names);
        list->setItemIndex(0);
        // The pointer difference gives the side's index. A shown name whose box is not open is
        // missing from the new entries, and setBoxName appends it again.
        setBoxName(Side(&s - sides_.data()), shown);
    }
}

bool SwitchboxAttachment::add(Side side)
{
    if (!InterfaceWindow)
        return false;
    SideComponents& c = state(side).components;
    const QString port = c.portList->text();
    TreeView* tree = InterfaceWindow->TreeView1;
    TreeNode* portNode = nullptr;
    // The port is matched by its text without regard to case, and the first match wins.
    for (TreeNode* node : tree->nodes())
        if (node->text().compare(port, Qt::CaseInsensitive) == 0) {
            portNode = node;
            break;
        }
    if (portNode == nullptr)
        return false;
    // A child under the port's node is what marks the port as occupied.
    if (portNode->count() > 0) {
        dialogs().information(portNode->text() + QStringLiteral(" is already occupied by ") + portNode->item(0)->text());
        return false;
    }
    // A side without a thermocouple button places a PRT box whatever the PRT button's state.
    const bool prt = c.prtKind->checked() || c.thermocoupleKind == nullptr;
    // This shared name must be set before the box is opened. It also becomes the node's text and
    // the first part of the expected caption: device D on port P gives "D on P".
    DraggedDeviceName = DeviceNames[prt ? DeviceNameIndex::PrtSwitch : DeviceNameIndex::TcSwitch];
    // The caption the interface window gives the box it opens for the node.
    const QString placed = DraggedDeviceName + QStringLiteral(" on ") + portNode->text();
    TreeNode* node = tree->addChild(portNode, DraggedDeviceName);
    node->setImageIndex(options_.nodeImage);
    portNode->setExpanded(true);
    // The call that opens the device is given no node, so the new one has to be selected
    // beforehand.
    tree->setSelected(node);
    // Turns null if the master is destroyed during the opening call. The attachment belongs to the
    // master, so nothing of it may be touched after that.
    QPointer<Form> alive(master_);
    InterfaceWindow->OpenDeviceForSelectedNode(QString());
    if (!alive)
        return true;
    // Has to run before the lookup of placed, since it brings the new window's caption into the
    // list.
    refreshBoxLists();
    // The box just placed, wherever its kind puts it in the list.
    if (c.boxList->items().contains(placed))
        c.boxList->setText(placed);
    // The null sender makes boxChanged skip its messages and, as a box is named, keep the slave
    // choice the user has made.
    state(side).change(nullptr);
    return true;
}

void SwitchboxAttachment::boxChanged(Side side, QObject* sender)
{
    SideComponents& c = state(side).components;
    const QString name = boxName(side);
    const bool named = name != noBox;
    if (sender) {
        // Compares the texts the lists show now, not the applied names. With a single side there
        // is no other to match.
        if (options_.cautionWhenSameBox && named)
            for (const SideState& other : sides_)
                if (&other != &state(side) && other.components.boxList->text() == name)
                    dialogs().information(MessageTexts[36].current);
        dialogs().information(MessageTexts[29].current);
    }
    // The slave choice always holds one of its buttons: a box chosen by hand, or no box
    // at all, declares no slave until the user picks one.
    if (sender || !named)
        c.noSlave->setChecked(true);
    // Follows the name alone: it is ticked even when no window with that caption is open.
    c.fitted->setChecked(named);
    showPanels(side);
}

void SwitchboxAttachment::slaveChosen(Side side)
{
    showPanels(side);
}

void SwitchboxAttachment::showPanels(Side side)
{
    SideState& s = state(side);
    const QString name = boxName(side);
    s.components.slavePanel->setVisible(name != noBox);
    if (options_.slaveTabsShown && name != noBox) {
        // None hides both slave tabs, and so does a SameAsBox that the box's name cannot resolve.
        const SlaveKind slave = slaveChoice(side);
        for (SwitchboxWindow* box : boxesNamed(name)) {
            box->TabSheet2->setTabVisible(slave == SlaveKind::Prt);
            box->TabSheet3->setTabVisible(slave == SlaveKind::Thermocouple);
        }
    }
    // Runs last, so the master's routine finds the slave panel and tabs already set and can
    // override them. It runs for a side without a box too.
    if (s.panels)
        s.panels();
}

void SwitchboxAttachment::showBoxTab(Side side, int tab)
{
    for (SwitchboxWindow* box : boxesNamed(boxName(side))) {
        // Any value other than 2 or 3 falls back to the first tab.
        TabSheet* sheet = tab == 2 ? box->TabSheet2 : tab == 3 ? box->TabSheet3 : box->TabSheet1;
        box->PageControl1->setActivePage(sheet);
        box->bringToFront();
    }
}

void SwitchboxAttachment::setBoxName(Side side, const QString& name)
{
    ComboBox* list = state(side).components.boxList;
    const QString text = name.isEmpty() ? noBox : name;
    // An unlisted name is added before it is chosen, so the list has an entry for it.
    if (!list->items().contains(text))
        list->addItem(text);
    list->setText(text);
}

QString SwitchboxAttachment::boxName(Side side) const
{
    // A side that was not declared answers "None", so callers may ask about B on a master with one
    // input.
    return hasSide(side) ? state(side).components.boxList->text() : noBox;
}

// Works on the text alone, so it also answers for a box that is not open. The match is
// case-sensitive and may fall anywhere in the name; a name holding both marks counts as PRT.
SwitchboxAttachment::BoxKind SwitchboxAttachment::kindOfName(const QString& name)
{
    if (name.contains(QLatin1String("PRT S")))
        return BoxKind::Prt;
    if (name.contains(QLatin1String("TC S")))
        return BoxKind::Thermocouple;
    return BoxKind::None;
}

SwitchboxAttachment::SlaveKind SwitchboxAttachment::slaveChoice(Side side) const
{
    if (!hasSide(side) || boxName(side) == noBox)
        return SlaveKind::None;
    const SideState& s = state(side);
    for (qsizetype i = 0; i < s.components.slaves.size(); ++i) {
        if (!s.components.slaves[i]->checked())
            continue;
        // Button i belongs to names.slaves[i], because addSide created the buttons in that order.
        const SlaveKind kind = s.names.slaves[std::size_t(i)].kind;
        if (kind != SlaveKind::SameAsBox)
            return kind;
        switch (kindOfName(boxName(side))) {
        case BoxKind::Prt: return SlaveKind::Prt;
        case BoxKind::Thermocouple: return SlaveKind::Thermocouple;
        // For a name of neither kind the choice stays SameAsBox, so slaveFitted() still reports a
        // slave.
        case BoxKind::None: return SlaveKind::SameAsBox;
        }
    }
    return SlaveKind::None;
}

void SwitchboxAttachment::applyChoices()
{
    QStringList names;
    // Every side's choices are copied before a box is restarted, so whatever a restart does to the
    // lists cannot mix old and new choices.
    for (SideState& s : sides_) {
        const Side side = Side(&s - sides_.data());
        s.applied.boxName = boxName(side);
        s.applied.box = kindOfName(s.applied.boxName);
        s.applied.slave = slaveChoice(side);
        names << s.applied.boxName;
    }
    // Guarded pointers, because restarting one box may let another be closed. The contains test
    // keeps a box named on both sides from being restarted twice.
    QList<QPointer<SwitchboxWindow>> restarted;
    for (const QString& name : names)
        if (name != noBox)
            for (SwitchboxWindow* box : boxesNamed(name))
                if (used(box) && !restarted.contains(box))
                    restarted << box;
    for (const QPointer<SwitchboxWindow>& box : restarted)
        if (box)
            box->Button1Click();
    // A box that opens its port selects its first channel.
    for (SideState& s : sides_) {
        // Starts from 0 and becomes 1 if at least one used box has its port open. The windows are
        // looked up again, as the restarts may have changed which exist.
        s.switched = 0;
        if (s.applied.boxName != noBox)
            for (SwitchboxWindow* box : boxesNamed(s.applied.boxName))
                if (used(box) && box->portOpen())
                    s.switched = 1;
    }
}

bool SwitchboxAttachment::startChannelListRebuild(StringGrid* grid, HeadingRow heading)
{
    // Kept starts at row 1 and leaves row 0 alone, Cleared starts at row 0.
    for (int row = heading == HeadingRow::Kept ? 1 : 0; row < grid->rowCount(); ++row)
        for (int col = 0; col < grid->colCount(); ++col)
            grid->setCell(col, row, QString());
    QPointer<Form> alive(master_);
    applyChoices();
    return !alive.isNull();
}

SwitchboxAttachment::Selection SwitchboxAttachment::select(Side side, int position)
{
    // Goes by the applied name, so a new choice in the box list has no effect here until the next
    // applyChoices.
    return selectNamed(side, hasSide(side) ? applied(side).boxName : noBox, position);
}

SwitchboxAttachment::Selection SwitchboxAttachment::selectNamed(Side side, const QString& name, int position)
{
    Selection selection;
    selection.side = side;
    selection.position = position;
    selection.boxName = name;
    // A reference into the side's state: each assignment below changes what switchedPosition
    // returns.
    int& switched = state(side).switched;
    if (name == noBox) {
        switched = 0;
        return selection;
    }
    QList<SwitchboxWindow*> boxes;
    for (SwitchboxWindow* box : boxesNamed(selection.boxName))
        if (used(box))
            boxes << box;
    if (boxes.isEmpty()) {
        selection.status = Selection::Status::Absent;
        // Hands over the old position and clears it in one step. If the box was on 5, this call
        // reports lostPosition 5 and the next one 0, so a loss is reported once.
        selection.lostPosition = std::exchange(switched, 0);
        return selection;
    }
    // Closed holds until some box proves otherwise; a single box that switches is enough for
    // Switched.
    selection.status = Selection::Status::Closed;
    for (SwitchboxWindow* box : boxes) {
        if (!box->portOpen())
            continue;
        // Button4Click takes no argument, so the position goes in through the scroll bar and must
        // be set first.
        box->ScrollBar1->setPosition(position);
        box->Button4Click();
        // A box whose line took no command closed its port: it switched nothing.
        if (!box->portOpen())
            continue;
        selection.boxes << box;
        selection.status = Selection::Status::Switched;
    }
    if (selection.status == Selection::Status::Switched)
        switched = position;
    else
        selection.lostPosition = std::exchange(switched, 0);
    return selection;
}

bool SwitchboxAttachment::stillOn(Side side, int position) const
{
    // A side switched again since the measurement fails here: asked about 5 while the side is now
    // on 6, the answer is false.
    if (switchedPosition(side) != position)
        return false;
    if (position == 0)
        return true;
    // A box switched elsewhere since (by hand, in its own window) measures another sensor.
    for (SwitchboxWindow* box : boxesNamed(applied(side).boxName))
        if (used(box) && (!box->portOpen() || box->relayOn() != position))
            return false;
    return true;
}

int SwitchboxAttachment::detachSides(const QString& name, QObject* box)
{
    // Counted before any change handler runs: a handler may rename the other side.
    int named = 0;
    for (std::size_t i = 0; i < sides_.size(); ++i)
        if (boxName(Side(i)) == name)
            ++named;
    for (SideState& s : sides_) {
        const Side side = Side(&s - sides_.data());
        // Tested again here because an earlier side's handler may have renamed this one; the
        // returned count keeps the number found at the start.
        if (boxName(side) != name)
            continue;
        // The name is cleared before the handler runs, so boxChanged already sees "None" and hides
        // the slave panel. The box as sender also brings up the message a change by hand gives.
        setBoxName(side, noBox);
        s.switched = 0;
        s.change(box);
    }
    return named;
}
