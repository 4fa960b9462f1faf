#pragma once

#include "devices/common/frames/instrument_window.h"

#include <array>

class ComboBox;
class PageControl;
class ScrollBar;
class TabSheet;

// A thermometer window that measures through switchboxes it names by their captions.
class SwitchboxMaster {
public:
    virtual ~SwitchboxMaster() = default;
    // The box captioned `boxName` is being removed: every input naming it lets go of it.
    virtual void detachBox(const QString& boxName, Form* box) = 0;
};

// What tells a PRT switchbox window from a thermocouple one; the code is the same.
struct SwitchboxKind;

// A 16-channel relay switchbox in front of a master thermometer's input. It measures
// nothing: on request it connects one channel (Test, or a master setting ScrollBar1
// and calling Button4Click), shows it in its lamp strips and logs what the box says.
// Its Setup page holds each channel's PRT standard or thermocouple type, which the
// master reads when it configures the channel.
class SwitchboxWindow : public InstrumentWindow {
public:
    enum class Sensor { Prt, Thermocouple };

    Panel* Panel1;       // port
    Panel* Panel2;       // heading
    Notebook* Notebook1; // "User", "Setup"
    Button* Button1;     // Start
    Button* Button2;     // Remove
    Button* Button3;     // Interface
    Button* Button4;     // Test
    Button* Button5;     // Setup
    Button* Button6;     // hidden: balloon tips
    ScrollBar* ScrollBar1;
    Label* Label1;       // position of ScrollBar1
    Label* Label11;      // " Port Open" / " Port Closed"
    Label* Label12;      // the last relay command
    Memo* Memo1;
    PageControl* PageControl1;
    TabSheet* TabSheet1;   // master: channels 1 to 8
    TabSheet* TabSheet2;   // "PRT Slave": channels 9 to 16
    TabSheet* TabSheet3;   // "TC Slave": channels 9 to 16
    PaintBox* PaintBox1;   // lamps of channels 1 to 8
    PaintBox* PaintBox2;   // lamps of channels 9 to 16
    Timer* Timer1;         // reply reader, every 2 s once started

    void Button1Click() { startClicked(); }
    void Button2Click();
    void Button3Click() { showInterfacePage(); }
    void Button4Click();
    void Button5Click();
    void Button6Click() { toggleBalloonTips(); }
    void SelectChannel(int channel);

    // Open, and the box still on the end of its line. A box whose line is gone (its
    // adapter pulled, its far end closed) may have dropped its relays long before a relay
    // sent to it would find the port failed: found so, the port is closed here as that
    // relay would close it.
    bool portOpen();
    // The channel the relays were last switched to, by a master or by hand; 0 before any.
    int relayOn() const { return relayOn_; }
    QColor lampColour(int channel) const;
    Sensor masterSensor() const;
    // The selector of a box channel's sensor: channels 1 to 8 the master tab's (of the
    // box's own kind), 9 to 16 the slave tab's of the kind asked; null for any other.
    ComboBox* selector(int channel, Sensor kind) const;
    // What a master sends for the channel: the PRT standard's item index + 1, or the
    // thermocouple type's text.
    QString sensorCode(int channel, Sensor kind) const;

    std::vector<TipTool> balloonTipTable() const override;

protected:
    explicit SwitchboxWindow(const SwitchboxKind& kind);

    void startCycle() override;
    // The box's answers are only shown.
    void continueAfterReply() override {}

private:
    void buildUserPage();
    void buildSetupPage();
    void paintLamps(QPainter& painter, int firstChannel);
    // The line failed: the port closes, and masters measure nothing through the box until
    // it is started again.
    void lineFailed(const QByteArray& command);

    const SwitchboxKind& kind_;
    std::array<ComboBox*, 25> selectors_{};   // ComboBox1 to ComboBox24 by number
    std::array<QColor, 16> lamps_;
    int channelCount_ = 0;
    int relayOn_ = 0;
};

class TSwitchboxWindow : public SwitchboxWindow {
public:
    TSwitchboxWindow();
};

class TTCSwitchboxWindow : public SwitchboxWindow {
public:
    TTCSwitchboxWindow();
};

// The switchbox windows among the frame's children, from the last child to the first.
QList<SwitchboxWindow*> switchboxWindows();
// The box whose caption is exactly `name`, or null.
SwitchboxWindow* switchboxNamed(const QString& name);
