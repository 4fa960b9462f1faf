#pragma once

#include "devices/switchbox/channel_list_thermometer.h"
#include "devices/switchbox/martel3001_protocol.h"
#include "devices/switchbox/switchbox_attachment.h"
#include "devices/switchbox/switchbox_window.h"

class CheckBox;
class PageControl;
class RadioButton;

// The Martel 3001 calibrator read as a thermometer: its RTD and thermocouple inputs in
// turn, each set up by its command chain (Timer3, Timer4) and read with "VAL?", whose
// reply also carries the isolated input. A switchbox can sit in front of one input.
class TMartel3001Window : public ChannelListThermometer, public SwitchboxMaster, public TwoInputBoxControls {
public:
    TMartel3001Window();

    Timer* Timer2;   // never enabled: its handler is the box selection
    Timer* Timer3;   // RTD command chain
    Timer* Timer4;   // thermocouple command chain
    Button* Button18;   // hidden: balloon tips
    Label* Label1;    // last reply
    Label* Label4;    // last primary value
    Label* Label5;    // last primary unit
    Label* Label16;   // identification reply
    Label* Label43;   // next row
    StringGrid* StringGrid2;   // latest values: "Primary RTD", "Primary TC", "Isolated"
    CheckBox* CheckBox1;   // hidden "4 sec": the long waits of the chains
    ComboBox* ComboBox1;   // RTD type
    ComboBox* ComboBox4;   // thermocouple type
    ComboBox* ComboBox8;   // isolated range
    CheckBox* CheckBox4;   // RTD input "Enable"
    CheckBox* CheckBox5;   // thermocouple input "Enable"
    CheckBox* CheckBox6;   // isolated input, always read
    CheckBox* CheckBox7;   // "External Cold Junction"
    CheckBox* CheckBox8;   // "Read Isolated Input": box rows show the isolated input
    // The box sits in front of one input ("Channel A"); the "Channel B" tab is never shown.
    RadioButton* RadioButton1;    // hidden: "Isolated" box
    RadioButton* RadioButton2;    // hidden slave "Isolated"

    int ChainStep = 0;
    bool RebuildNeeded = false;

    Martel3001Protocol::Input currentInput() const { return position_.input; }
    int measuredRow() const { return position_.row; }

    void Button2Click() override;
    void Button6Click() override;
    void Button8Click();
    void Button9Click() { boxes_.add(SwitchboxAttachment::Side::B); }
    void SBoxAChange(QObject* sender = nullptr);
    void SBoxBChange(QObject* sender = nullptr);
    void RefreshBoxLists();
    void Button18Click() { toggleBalloonTips(); }
    void Button19Click();
    void Button20Click();
    void Timer2Timer();
    void Timer3Timer() { chainTick(Martel3001Protocol::Input::Rtd, Timer3); }
    void Timer4Timer() { chainTick(Martel3001Protocol::Input::Thermocouple, Timer4); }
    void BuildChannelList();

    SwitchboxAttachment& attachment() { return boxes_; }
    void detachBox(const QString& boxName, Form* box) override;
    std::vector<TipTool> balloonTipTable() const override;

protected:
    void startCycle() override;
    // Every request names its handler: a line that reaches here answers none of them.
    void parseReply(int, const QString& reply) override;
    // A "VAL?" is answered only by a reading, the identification by anything else.
    bool replyFitsRequest(const QByteArray& request, const QString& reply) const override;
    // A reading is never an acknowledgement.
    std::optional<bool> acknowledgementForm(const QString& reply) const override;
    void restartAfterSilence() override;
    void restartChannelCycle() override;
    bool channelListBuilt() const override { return listBuilt_; }
    void flagCellClicked(int row) override;

private:
    void buildInterfacePanel();
    void buildBoxesPage();
    // An answer: shown and logged, then what its request asked for (handler), the readings
    // handed over and the next chain begun.
    void answered(const QString& reply, void (TMartel3001Window::*handler)(const QString&));
    void identified(const QString& reply);
    void requestReading();
    // The "VAL?" of a chain that lets the input settle; its answer lets the reading go out
    // if the chain is already due to ask for it.
    void askSettlingRead();
    void settled();
    // A "VAL?" of the current row.
    Exchange readRequest();
    void readingArrived(const QString& reply);
    void writeRow(int row, const QString& value, const QString& unit, bool stamped);
    void chainTick(Martel3001Protocol::Input input, Timer* timer);
    // "ISO_MEAS", then the command chain of the current input from its first tick.
    void beginChain();
    void buildBoxSides(QWidget* a, QWidget* b);
    // The slave choices that fit the kind of a new box.
    void kindChosen();
    void hideBoxSetup(const QString& boxName);

    SwitchboxAttachment boxes_;
    // The box in front of the row measured next could not be switched.
    bool unmeasured_ = false;
    // The box was no longer where it stood when the reading being filed was asked.
    bool boxMoved_ = false;
    // The chain is due to ask for the reading once its settling read has answered.
    bool readingDue_ = false;

    Martel3001Protocol::RowLayout layout_;
    Martel3001Protocol::Position position_;
    bool listBuilt_ = false;
};
