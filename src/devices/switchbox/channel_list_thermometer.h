#pragma once

#include "devices/common/frames/thermometer_window.h"
#include "devices/switchbox/switchbox_attachment.h"

#include <QStringList>

#include <functional>
#include <vector>

class NotebookPage;
class PageControl;
class RadioButton;

// A thermometer that measures the channels of a list one at a time and shows them in
// grid rows 1 onwards: Timer1 reads the answer of the request last sent and runs only
// while one is awaited, a handled reply may end the poll tick, and nothing is polled
// before the list is built. The family's defaults: 9600 8N1 with RTS, texts ended by a
// LF, the port shown " Port OPEN"/" Port CLOSED", a 15 s watchdog that shows the logged
// rows missing and runs the window's own restart, the readings handed over by the
// window, the log flags kept across a Start and the window's timers stopped by it.
class ChannelListThermometer : public ThermometerWindow {
public:
    ChannelListThermometer(const QString& className, const QString& title,
                           const InstrumentFrameNames& names = frameNames(QStringLiteral("Timer1")));

    Timer* Timer1 = nullptr;   // reply reader, runs while a reply is awaited

    // Channel model, index i for grid row i + 1.
    QStringList ChannelNames;
    std::vector<int> ChannelUnits;

    void Button3Click() override { applyUnitsChoice(ChannelUnits); }
    // Writes the text and the session's terminator. The answer to a request goes to route,
    // or without one to parseReply.
    bool SendCommand(const QString& text, bool replyExpected = false, PollSession::Route route = {});
    // As SendCommand awaiting a reply, for a request whose answer no other request may take
    // for its own (a reading through a box whose channel another window switches): only the
    // request itself, asked again, does.
    bool SendOwnRequest(const QString& text, PollSession::Route route);
    void pollTick() override;

protected:
    // The Boxes page's components that share one tip text; a master lists those it has.
    struct BoxPageTipControls {
        std::vector<QWidget*> adding, masterPrt, masterThermocouple, slaveChoice, slavePrt, slaveThermocouple, noOptions;
    };
    using ThermometerWindow::switchboxMasterTips;
    // The switchbox-master tips with the Boxes page's.
    std::vector<TipTool> switchboxMasterTips(const BoxPageTipControls& boxPage) const;
    void continueAfterReply() override {}
    bool byteRead(char byte) override;
    // The command as sent, without its line ends.
    void logCommand(const QByteArray& command) override;
    void logReply(const QString&) override {}
    // An answer that came too late to be filed is shown as it came, as whatever is dropped.
    void lateReplyDropped(const QByteArray& bytes) override { trafficLog().add(replyText(bytes)); }

    // Whether the channel list the cycle measures has been built.
    virtual bool channelListBuilt() const = 0;
    // Puts the instrument in remote mode, then after half a second asks who it is.
    void remoteThenIdentify(const QString& remoteCommand, const QString& identifyCommand,
                            PollSession::Route identified = {});
    // The command that gives the instrument back to its front panel when the window closes.
    void setLocalCommand(const QString& text);
    // The rows, flags and trend follow the channel list each start builds.
    void prepareStart() override {}
    // A box named on as many inputs as `sides` was removed: each restarts the window as
    // its change would have.
    void restartPerSide(int sides);
    int unitsOf(int channel) const;
    // A drop-down list of choices the keyboard cannot type into, `selected` chosen.
    static ComboBox* addChoiceList(QWidget* parent, const QString& name, const QStringList& items, int selected);
    using ThermometerWindow::showChannelRows;
    void showChannelRows() { showChannelRows(ChannelNames); }

    // A handled reply ends the tick unless the cycle moved on to the next channel.
    bool replyEndsTick_ = false;
    // A written command counts as instrument activity for the silence watchdog.
    bool sendsStampWatchdog_ = false;
};

// The box components of a master with two inputs, by the names interface files and the
// other windows know them. Each side's are named once its attachment side is built.
struct TwoInputBoxControls {
    PageControl* PageControl1 = nullptr;   // the tabs of the "Boxes" page
    ComboBox *SBoxA = nullptr, *SBoxB = nullptr;             // the box on the input, "None" for none
    ComboBox *ComboBox29 = nullptr, *ComboBox30 = nullptr;   // the port for a new box
    Button *Button8 = nullptr, *Button9 = nullptr;           // Add
    RadioButton *RadioButton13 = nullptr, *RadioButton14 = nullptr;   // a new box on A: "PRT", "Thermocouple"
    RadioButton *RadioButton15 = nullptr, *RadioButton16 = nullptr;   // on B
    Panel *Panel6 = nullptr, *Panel10 = nullptr;             // the slave choice, shown while a box is named
    RadioButton *RadioButton9 = nullptr, *RadioButton4 = nullptr, *RadioButton10 = nullptr;    // A slave: PRT, TC, none
    RadioButton *RadioButton12 = nullptr, *RadioButton8 = nullptr, *RadioButton11 = nullptr;   // B slave
    CheckBox *CheckBox2 = nullptr, *CheckBox3 = nullptr;     // hidden: a box on the input
    Button *Button19 = nullptr, *Button20 = nullptr;         // hidden: re-apply an input's box after an interface file

    // The "Boxes" page the Setup button shows (setupPage names it), filled by its tabs.
    NotebookPage* addBoxesPage(Notebook* notebook, QString& setupPage);
    // The hidden buttons that re-apply input A's and input B's box.
    void addReapplyButtons(QWidget* page, std::function<void()> reapplyA, std::function<void()> reapplyB);
    void nameSide(SwitchboxAttachment::Side side, const SwitchboxAttachment::SideComponents& components);
};
