#pragma once

#include "devices/common/frames/thermometer_window.h"
#include "devices/precision/pyxant_protocol.h"

#include <array>
#include <vector>

class CheckBox;
class Edit;
class PageControl;
class RadioButton;
class TabSheet;
struct InterfaceFileRecord;

// One channel tab of the settings page: its function, reference, current and range
// choices and the texts the current rule derives for the commands.
struct PyxantChannelTab {
    TabSheet* sheet = nullptr;
    std::array<RadioButton*, 3> function{};      // Volts, Ohms, Ratio
    RadioButton* referenceResistor = nullptr;     // channel 3 only
    CheckBox* convertRatio = nullptr;             // not on channel 3
    std::vector<RadioButton*> reference;          // 1 ... 400 Ohm, "Channel 3" (not on channel 3)
    std::array<RadioButton*, PyxantProtocol::currentChoices> current{};   // 0.01 mA may be missing
    std::array<RadioButton*, PyxantProtocol::rangeChoices> range{};
    Label* rangeText = nullptr;
    Label* currentText = nullptr;
    Label* spanText = nullptr;
    bool rangeTextHides = false;   // expansion tabs hide it where the others disable it

    PyxantProtocol::Function chosenFunction() const;
    int referenceIndex() const;
    int currentIndex() const;
    int rangeIndex() const;
    bool referenceIsChannel3() const;
    // What measuring a resistance takes: reference, current (but the lowest) and range.
    void enableResistanceChoices(bool enabled);
};

// What tells the Pyxant bridge windows apart.
struct PyxantModel {
    QString className;
    QString startQuery;
    bool expansionTabs = false;   // "Chans 10-19" and "Chans 20-29"
    bool lowestCurrent = false;   // the 0.01 mA buttons
    bool trendGraph = false;
    qint64 watchdogMs = 35000;
    int firstIntervalMs = 2000;
    int gridNameWidth = 56;
    QString linkButton;   // its radio button on the link server window
};

// The Pyxant precision thermometry bridge: per-channel settings on a settings page,
// a start query, then for each logged channel a step of configuration commands and a
// read, every reply evaluated into its grid row and answered with the next channel's
// step. The windows of the family differ in their model record and a few hooks.
class PyxantBridgeWindow : public ThermometerWindow {
public:
    enum Tab { Chan1, Chan2, Chan3, Chans10, Chans20, TabCount };

    Timer* Timer1;       // poll tick
    Button* Button8 = nullptr;   // "Output" (bridge) or "Add" (with a switchbox)
    Label* Label1;       // last line received
    Label* Label16;      // start reply
    Label* Label30 = nullptr;   // "FNo = " + the channel of the last command
    CheckBox* CheckBox2 = nullptr;   // "A Expansion Fitted"; with a switchbox: a box is named
    CheckBox* CheckBox7 = nullptr;   // "B Expansion Fitted"
    Edit* Edit1;           // channel 3's reference resistor, ohms
    PageControl* PageControl1;

    QStringList ChannelNames;
    QStringList ChannelNumbers;
    std::vector<int> ChannelFunctions;
    int CurrentChannel = 0;
    QString StartQuery;

    // The command step of the current channel.
    void SendChannelSetup();

    // The rules that keep a tab's choices consistent, bound to its buttons.
    void functionRule(Tab tab);
    void channel3Rule();
    void convertRatioRule(Tab tab);
    void currentRule(Tab tab);
    void RadioButton1Click() { functionRule(Chan1); }
    void RadioButton9Click() { functionRule(Chan2); }
    void RadioButton17Click() { channel3Rule(); }
    void RadioButton4Click() { convertRatioRule(Chan1); }
    void RadioButton12Click() { convertRatioRule(Chan2); }
    void RadioButton28Click() { currentRule(Chan1); }
    void RadioButton37Click() { currentRule(Chan2); }
    void RadioButton46Click() { currentRule(Chan3); }

    const PyxantChannelTab& channelTab(Tab tab) const { return tabs_[tab]; }
    bool hasTab(Tab tab) const { return tabs_[tab].sheet != nullptr; }
    bool channelLogged(int index) const { return rowLogged(index + 1); }
    // The ChannelFunctions entries from the tabs; channel 3 as a reference resistor keeps its entry.
    void refreshChannelFunctions();

    void pollTick() override;

    // The settings an interface file keeps: per saved tab four codes from value
    // 4 x tab on (function, reference, current, range), the "Convert Ratio" boxes as
    // flags and channel 3's resistor value as text 0.
    void saveChannelCodes(InterfaceFileRecord& record) const;
    void loadChannelCodes(const InterfaceFileRecord& record);
    // After loading, channels 1 to 3's rules in the order their choices depend on each other.
    void reapplyChannelRules();

protected:
    explicit PyxantBridgeWindow(const PyxantModel& model);

    // Where a channel's settings come from: its tab, and whether its step sends the
    // tab's current, span and reference (box channels after the first do not).
    struct ChannelSource {
        Tab tab = TabCount;
        bool ownSettings = true;
    };
    virtual ChannelSource sourceOf(int index) const;
    // The output-page choice of a channel, empty for none.
    virtual QString outputChoice(int index) const { Q_UNUSED(index); return {}; }
    virtual bool frontPanelMode() const { return false; }
    virtual int commandIntervalMs() const { return 20; }
    // The start reply has come (the list is built from it where the window does so).
    virtual void startReplied(const QString& line, const PyxantProtocol::Expansions& expansions) = 0;
    // A front-panel reading or a read reply, evaluated into row r; false when the
    // hand-over closed the window.
    virtual bool readingReplied(const QString& line, bool frontPanel) = 0;
    // After the configuration commands: the read request.
    virtual void sendRead() { session().sendText(PyxantProtocol::readQuery); }
    // The next logged channel and its step.
    void moveToNextChannel();
    // A reading is in its row: datalogger, trend, link; false when the hand-over closed the window.
    virtual bool afterReading();

    // A read reply's value: the ratio conversion and the unit by the channel's function;
    // sentinels for a value that is not a number and for a failed conversion. Gives
    // whether the value was multiplied.
    struct Evaluated {
        QString value;
        QString unit;
        bool number = false;
    };
    Evaluated evaluateRead(const QString& valueText, double notNumber, double failedRatio) const;
    // Channel 3 as the reference resistor shows its nominal value.
    void showReferenceResistor(int row);
    bool isReferenceResistorRow(int index) const;

    void buildSettingsPage(CheckBox* top);
    // The shared creation steps, the bar captions and the "User" page.
    void finishCreation();
    void setChannelList(const QStringList& names, const QStringList& numbers);

    void startCycle() override;
    void parseReply(int step, const QString& reply) override;
    // What the bridge says is printable ASCII: any other byte is line noise, never part of
    // a reading.
    QString replyText(const QByteArray& bytes) const override;
    // What the bridge says to a query: a start reply to the start query, a reading (or a
    // word where it has no number) to a read. A blank line, an echo of what was sent and
    // the acknowledgement of a command answer no query.
    bool replyFitsStep(int step, const QString& reply) const override;
    // "OK" acknowledges a command; a number never does; any other word does while the
    // commands before a read may still be acknowledged.
    std::optional<bool> acknowledgementForm(const QString& reply) const override;
    void continueAfterReply() override {}
    void logCommand(const QByteArray& command) override;
    void logReply(const QString&) override {}
    void restartAfterSilence() override;

    const PyxantModel model_;
    std::array<PyxantChannelTab, TabCount> tabs_{};

private:
    void buildTab(Tab tab);
    void advanceChannel();
    // The front-panel reading of a channel.
    QString frontPanelQuery(int index) const
    {
        return QStringLiteral("READ") + ChannelNumbers.value(index) + QLatin1Char('?');
    }
    bool awaitingStartReply() const { return lastCommand().contains(StartQuery); }
    QString lastCommand() const { return session().lastRequestText(); }
};
