#include "devices/precision/pyxant_sb_window.h"

#include "devices/common/codecs/reply_values.h"
#include "devices/window_class_registration.h"
#include "forms/button.h"
#include "forms/combo_box.h"
#include "forms/edit.h"
#include "forms/label.h"
#include "forms/notebook.h"
#include "forms/page_control.h"
#include "forms/panel.h"
#include "forms/radio_button.h"
#include "forms/string_grid.h"
#include "forms/tab_sheet.h"
#include "forms/timer.h"
#include "interface/interface_file_record.h"
#include "interface/window_handlers.h"
#include "platform/number_text.h"
#include "platform/records.h"
#include "services/frame_state.h"
#include "services/text_tables.h"

using namespace PyxantProtocol;
using Side = SwitchboxAttachment::Side;

namespace {

const PyxantModel withSwitchbox{.className = QStringLiteral("TPyxantSBWindow"), .startQuery = identifyQuery,
                                .watchdogMs = 15000, .firstIntervalMs = 500, .gridNameWidth = 58,
                                .linkButton = QStringLiteral("pyxantSB")};
constexpr int logFlagCount = 18;
constexpr int startedIntervalMs = 2500;

}

TPyxantSBWindow::TPyxantSBWindow()
    : PyxantBridgeWindow(withSwitchbox),
      boxes_(this, {.cautionWhenSameBox = false, .listedBoxesShowUserPage = true})
{
    // Channels 2 and 3 are logged from creation on; the others once the user ticks them.
    logFirstRows(logFlagCount, 2);
    Timer2 = addOwnTimer(QStringLiteral("Timer2"), 100, [this] { Timer2Timer(); });
    Timer3 = addOwnTimer(QStringLiteral("Timer3"), 500, [this] { Timer3Timer(); });
    buildSettingsPage(nullptr);
    buildSwitchboxTab();
    finishCreation();
}

void TPyxantSBWindow::buildSwitchboxTab()
{
    auto* tab = new TabSheet(PageControl1, QStringLiteral("TabSheet4"));
    tab->setCaption(QStringLiteral("Switchbox - Channel 1"));
    SwitchboxAttachment::AttachmentSideNames n;
    n.letter = QLatin1Char('A');
    n.addGroup = QStringLiteral("GroupBox1");
    n.listGroup = QStringLiteral("GroupBox2");
    n.boxList = QStringLiteral("SBoxA");
    n.portList = QStringLiteral("ComboBox29");
    n.addButton = QStringLiteral("Button8");
    n.prtKind = {QStringLiteral("RadioButton55"), PropertyCaptions[12].current};
    n.thermocoupleKind = SwitchboxAttachment::Choice{QStringLiteral("RadioButton56"), PropertyCaptions[11].current};
    n.slavePanel = QStringLiteral("Panel6");
    n.slaves = {{QStringLiteral("RadioButton57"), QStringLiteral("Slave"), SwitchboxAttachment::SlaveKind::SameAsBox},
                {QStringLiteral("RadioButton59"), QStringLiteral("None"), SwitchboxAttachment::SlaveKind::None}};
    n.fittedBox = QStringLiteral("CheckBox2");
    n.fittedCaption = PropertyCaptions[15].current;
    boxes_.addSide(tab, n).bind({.boxList = &SBoxA, .portList = &ComboBox29, .addButton = &Button8,
                                 .prtKind = &RadioButton55, .thermocoupleKind = &RadioButton56,
                                 .slavePanel = &Panel6, .slaves = {&RadioButton57, &RadioButton59},
                                 .fitted = &CheckBox2});
    boxes_.setChangeHandler(Side::A, [this](QObject* sender) { SBoxAChange(sender); });
    Button19 = addHiddenButton(tab, QStringLiteral("Button19"), [this] { Button19Click(); });
    Button7 = addHiddenButton(tab, QStringLiteral("Button7"), [this] { Button7Click(); });
}

// ---------------------------------------------------------------- the box and the channel list

void TPyxantSBWindow::SBoxAChange(QObject* sender)
{
    boxes_.boxChanged(Side::A, sender);
}

void TPyxantSBWindow::Button19Click()
{
    SBoxAChange();
    RefreshInterfaceSetup();
}

void TPyxantSBWindow::Button7Click()
{
    boxes_.showBoxTab(Side::A, 1);
    for (SwitchboxWindow* box : boxes_.boxesNamed(boxes_.boxName(Side::A))) {
        box->Notebook1->setActivePage(QStringLiteral("User"));
        box->Button5->setVisible(false);
        box->show();
    }
}

void TPyxantSBWindow::Button2Click()
{
    RefreshInterfaceSetup();
    showDataPage();
}

void TPyxantSBWindow::RefreshInterfaceSetup()
{
    // The heading row stays: the datalogger and the user read the columns by it.
    if (!boxes_.startChannelListRebuild(StringGrid1, SwitchboxAttachment::HeadingRow::Kept))
        return;
    const SwitchboxAttachment::AppliedSide& box = boxes_.applied(Side::A);
    // A slave counts only behind a named box, so no list has unnamed channels.
    const int count = box.slaveFitted() ? 18 : box.named() ? 10 : 3;
    QStringList names{QStringLiteral("CHAN 2"), QStringLiteral("CHAN 3")};
    QStringList numbers{QStringLiteral("2"), QStringLiteral("3")};
    while (names.size() < count) {
        names << QStringLiteral("CHAN 1");
        numbers << QStringLiteral("1");
    }
    setChannelList(names, numbers);
    for (int i = 0; i < count; ++i)
        StringGrid1->setCell(0, i + 1, box.named() && i > 1 ? names[i] + QStringLiteral("-") + QString::number(i - 1)
                                                             : names[i]);
    // An index of the old list may name another channel, or none, in this one.
    CurrentChannel = 0;
    while (CurrentChannel < count - 1 && !channelLogged(CurrentChannel))
        ++CurrentChannel;
    channelListRebuilt();
}

void TPyxantSBWindow::restartChannelCycle()
{
    Timer1->setEnabled(true);
    SendChannelSetup();
}

void TPyxantSBWindow::detachBox(const QString& boxName, Form*)
{
    // The box's Remove does not restart this window: the name goes, and the box channels
    // read as missing until the list is built again.
    boxes_.detach(boxName, nullptr);
}

PyxantBridgeWindow::ChannelSource TPyxantSBWindow::sourceOf(int index) const
{
    ChannelSource source = PyxantBridgeWindow::sourceOf(index);
    // Box channels after the first keep the current, span and reference the bridge was sent.
    source.ownSettings = !(boxChannel(index) && index > 2);
    return source;
}

// ---------------------------------------------------------------- the cycle

QString TPyxantSBWindow::replyText(const QByteArray& bytes) const
{
    return withLocaleDecimal(PyxantBridgeWindow::replyText(bytes));
}

void TPyxantSBWindow::startCycle()
{
    Timer1->setInterval(withSwitchbox.firstIntervalMs);
    readChannel_ = -1;
    const PollSession::Guard guard = session().guard();
    RefreshInterfaceSetup();
    if (guard.valid())
        PyxantBridgeWindow::startCycle();
}

void TPyxantSBWindow::restartAfterSilence()
{
    // A read still to come would stand in for the answer to the start query.
    Timer2->setEnabled(false);
    Timer3->setEnabled(false);
    // Only a bridge that stays silent through a second wait for its answer is started again.
    if (askAgainWhileAnswerMayCome())
        return;
    PyxantBridgeWindow::restartAfterSilence();
}

void TPyxantSBWindow::startReplied(const QString&, const Expansions&)
{
    Timer1->setInterval(startedIntervalMs);
}

bool TPyxantSBWindow::readingReplied(const QString& line, bool)
{
    const int row = CurrentChannel + 1;
    // Only a plain number is a reading here, and through a box only one the box still
    // stands for: read while it was on this channel, and on it with its port open now.
    const bool throughBox = boxChannel(CurrentChannel);
    if (throughBox && (readChannel_ != CurrentChannel || !boxes_.stillOn(Side::A, readPosition_))) {
        trafficLog().add(StringGrid1->cells(0, row) + QStringLiteral(" not measured: the switchbox is no longer on this channel"));
        StringGrid1->setCell(1, row, formatGeneral(missingReading));
        StringGrid1->setCell(2, row, functionUnit(Function(ChannelFunctions.at(std::size_t(CurrentChannel)))));
        return afterReading();
    }
    const Evaluated reading = evaluateRead(line, missingReading, missingReading);
    StringGrid1->setCell(1, row, reading.value);
    StringGrid1->setCell(2, row, reading.unit);
    showReferenceResistor(row);
    return afterReading();
}

void TPyxantSBWindow::sendRead()
{
    if (!boxChannel(CurrentChannel)) {
        readChannel_ = CurrentChannel;
        readPosition_ = 0;
        session().sendText(readQuery);
        return;
    }
    BoxChannel = CurrentChannel - 1;
    Timer2->setEnabled(true);
}

void TPyxantSBWindow::Timer2Timer()
{
    Timer2->setEnabled(false);
    if (AppClosing)
        return;
    const SwitchboxAttachment::Selection selection = boxes_.select(Side::A, BoxChannel);
    if (!selection.measurable()) {
        // The box was found gone: the reading taken through it on its last position may
        // have come through a box already dead, and is no reading of that channel.
        const int lostRow = selection.lostPosition + 2;
        if (selection.lostPosition > 0 && lostRow != CurrentChannel + 1 && lostRow < StringGrid1->rowCount()
            && rowLogged(lostRow))
            showMissing(lostRow);
        const int row = CurrentChannel + 1;
        trafficLog().add(selection.unmeasuredLine(StringGrid1->cells(0, row)));
        StringGrid1->setCell(1, row, formatGeneral(missingReading));
        StringGrid1->setCell(2, row, functionUnit(Function(ChannelFunctions.at(std::size_t(CurrentChannel)))));
        if (afterReading())
            moveToNextChannel();
        return;
    }
    if (selection.status == SwitchboxAttachment::Selection::Status::Switched)
        trafficLog().add(QStringLiteral("Box A ") + QString::number(BoxChannel));
    Timer3->setEnabled(true);
}

void TPyxantSBWindow::Timer3Timer()
{
    Timer3->setEnabled(false);
    readChannel_ = CurrentChannel;
    readPosition_ = boxes_.switchedPosition(Side::A);
    // Read through a box another window switches: no other request takes its answer for
    // its own (only this one asked again by a restart does).
    session().ask({.bytes = toWindows1252(readQuery) + session().settings().terminator, .adoptable = false});
}

// ---------------------------------------------------------------- interface files

namespace {

InterfaceFileOptions pyxantSBOptions()
{
    InterfaceFileOptions options;
    options.deviceNames = {QStringLiteral("Dravenor PYXANT-SB")};
    options.capture = asWindow<TPyxantSBWindow>([](TPyxantSBWindow& w, InterfaceFileRecord& record) {
        w.saveChannelCodes(record);
        record.texts[1] = w.ComboBox29->text();
        record.texts[2] = w.SBoxA->text();
        record.values[12] = w.RadioButton55->checked() ? 1 : w.RadioButton56->checked() ? 2 : 0;
        record.values[13] = w.RadioButton57->checked() ? 1 : w.RadioButton59->checked() ? 2 : 0;
    });
    options.restore = asWindow<TPyxantSBWindow>([](TPyxantSBWindow& w, const InterfaceFileRecord& record) {
        w.loadChannelCodes(record);
        w.ComboBox29->setText(record.texts[1]);
        w.attachment().setBoxName(Side::A, record.texts[2]);
        if (record.values[12] == 1 || record.values[12] == 2)
            (record.values[12] == 1 ? w.RadioButton55 : w.RadioButton56)->setChecked(true);
        if (record.values[13] == 1 || record.values[13] == 2)
            (record.values[13] == 1 ? w.RadioButton57 : w.RadioButton59)->setChecked(true);
        w.reapplyChannelRules();
        w.Button19Click();
    });
    // The last of the masters to take its box back.
    options.reattachOrder = 5;
    options.reattach = asWindow<TPyxantSBWindow>([](TPyxantSBWindow& w) { w.Button7Click(); });
    return options;
}

}

REGISTER_WINDOW_CLASS(TPyxantSBWindow, pyxantSBOptions())
