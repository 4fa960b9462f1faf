#pragma once

#include "devices/common/frames/asked_units.h"
#include "devices/switchbox/channel_list_thermometer.h"
#include "devices/switchbox/switchbox_attachment.h"
#include "devices/switchbox/switchbox_window.h"
#include "devices/switchbox/vexa7_protocol.h"

class CheckBox;
class GroupBox;
class PageControl;
class RadioButton;

// The Vexa-7 multi-channel thermometer: inputs A and B, each read directly ("A0",
// "B0") or through switchboxes named in SBoxA and SBoxB. After an identification and
// the two inputs' configuration queries it measures the logged channels one at a
// time: units command, a second of the switching timer, then for a box channel the
// box switched, the input chosen, 300 ms, the channel's configuration and a second of
// settling, then the measurement request and, for probe output, the probe-output request.
class TVexa7Window : public ChannelListThermometer, public SwitchboxMaster, public TwoInputBoxControls {
public:
    TVexa7Window();

    Timer* Timer2;   // switching step, one shot
    Button* Button18;   // hidden: balloon tips
    Label* Label1;   // last reply
    Label* Label3;   // last value text
    Label* Label4;   // input A configuration reply
    Label* Label5;   // input B configuration reply
    Label* Label6;   // input A kind
    Label* Label7;   // input B kind
    Label* Label16;  // identification reply
    Label* Label24;
    Label* Label25;

    // ---- the "Boxes" page: per input a box, its slave bank and their options
    CheckBox* CheckBox1;    // hidden: "Only Expansion Card Fitted"
    CheckBox* CheckBox4;    // "Expansion plus Switchboxes"
    Panel* Panel16;
    RadioButton* RadioButton1;    // "TC Expansion"
    RadioButton* RadioButton2;    // "PRT Expansion"
    // Option panels: PRT (wires, root 2, current) and thermocouple (RJ mode, RJ standard).
    Panel* Panel8;          // "No options available" (A)
    Panel* Panel17;         // "No options available" (B)
    Panel* Panel5;          // A master PRT box
    Panel* Panel13;         // A master thermocouple box
    Panel* Panel14;         // A slave "Pt100"
    Panel* Panel7;          // A slave "Thermocouple"
    Panel* Panel9;          // B master PRT box
    Panel* Panel12;         // B master thermocouple box
    Panel* Panel15;         // B slave "Pt100"
    Panel* Panel11;         // B slave "Thermocouple"
    ComboBox *ComboBox2, *ComboBox3, *ComboBox7;      // Panel5: wires, root 2, current
    ComboBox *ComboBox19, *ComboBox20, *ComboBox21;   // Panel14
    ComboBox *ComboBox16, *ComboBox17;                // Panel13: RJ mode, RJ standard
    ComboBox *ComboBox5, *ComboBox6;                  // Panel7
    ComboBox *ComboBox10, *ComboBox11, *ComboBox12;   // Panel9
    ComboBox *ComboBox26, *ComboBox27, *ComboBox28;   // Panel15
    ComboBox *ComboBox23, *ComboBox24;                // Panel12
    ComboBox *ComboBox14, *ComboBox15;                // Panel11
    // Select buttons: the box's tab of the panel's settings.
    Button *Button10, *Button11, *Button12, *Button13, *Button14, *Button15, *Button16, *Button17;

    std::vector<int> ResistanceProbe;   // 1: probe output read as resistance
    std::vector<QString> SetupStrings;  // configuration of box channels; empty until the first list
    int CurrentChannel = 0;
    int AChannelCount = 1;
    bool ASlaveFitted = false;
    bool BSlaveFitted = false;

    void Button2Click() override;
    void Button6Click() override;
    void Button8Click() { boxes_.add(SwitchboxAttachment::Side::A); }
    void Button9Click() { boxes_.add(SwitchboxAttachment::Side::B); }
    void Button10Click() { boxes_.showBoxTab(SwitchboxAttachment::Side::A, 1); }
    void Button11Click() { boxes_.showBoxTab(SwitchboxAttachment::Side::A, 1); }
    void Button12Click() { boxes_.showBoxTab(SwitchboxAttachment::Side::A, 2); }
    void Button13Click() { boxes_.showBoxTab(SwitchboxAttachment::Side::A, 3); }
    void Button14Click() { boxes_.showBoxTab(SwitchboxAttachment::Side::B, 1); }
    void Button15Click() { boxes_.showBoxTab(SwitchboxAttachment::Side::B, 1); }
    void Button16Click() { boxes_.showBoxTab(SwitchboxAttachment::Side::B, 2); }
    void Button17Click() { boxes_.showBoxTab(SwitchboxAttachment::Side::B, 3); }
    void Button18Click() { toggleBalloonTips(); }
    void Button19Click();
    void Button20Click();
    void Timer2Timer();
    void SBoxAChange(QObject* sender = nullptr) { boxes_.boxChanged(SwitchboxAttachment::Side::A, sender); }
    void SBoxBChange(QObject* sender = nullptr) { boxes_.boxChanged(SwitchboxAttachment::Side::B, sender); }
    void ShowChannelAPanels() { boxes_.showPanels(SwitchboxAttachment::Side::A); }
    void ShowChannelBPanels() { boxes_.showPanels(SwitchboxAttachment::Side::B); }
    void BuildChannelList();
    void RefreshBoxLists() { boxes_.refreshBoxLists(); }
    bool channelLogged(int channel) const { return rowLogged(channel + 1); }
    SwitchboxAttachment& attachment() { return boxes_; }

    void detachBox(const QString& boxName, Form* box) override;
    std::vector<TipTool> balloonTipTable() const override;

protected:
    void startCycle() override;
    void parseReply(int step, const QString& reply) override;
    void restartAfterSilence() override;
    void restartChannelCycle() override;
    bool channelListBuilt() const override { return !SetupStrings.empty(); }
    // A measurement, and the probe output after it, is answered only by a reply that names
    // the input measured.
    bool replyFitsRequest(const QByteArray& request, const QString& reply) const override;
    std::optional<bool> acknowledgementForm(const QString& reply) const override;

private:
    void buildStatusPanel();
    void buildBoxesPage();
    void buildOptionPanels(QWidget* tab, SwitchboxAttachment::Side side);
    void showOptionPanels(SwitchboxAttachment::Side side);
    // The handler of a request's answer: the last reply shown, the rest of the tick left.
    PollSession::Route answer(void (TVexa7Window::*handler)(const QString&));
    void acknowledged(const QString& reply);
    void identified(const QString& reply);
    // Selects the input and asks its configuration.
    void queryInput(const QString& reply, QChar input);
    void inputAConfigured(const QString& reply) { inputConfigured(reply, QLatin1Char('A')); }
    void inputBConfigured(const QString& reply) { inputConfigured(reply, QLatin1Char('B')); }
    void inputConfigured(const QString& reply, QChar input);
    void channelMeasured(const QString& reply) { measured(reply, false); }
    void probeOutputMeasured(const QString& reply) { measured(reply, true); }
    void measured(const QString& reply, bool probeOutput);
    // The handler of a measurement or probe-output request for the current channel, read
    // through the box position it stands on now: an answer that comes once the box is no
    // longer there is no reading of that channel.
    PollSession::Route measurement(void (TVexa7Window::*handler)(const QString&));
    void afterReading(const QString& reply);
    void stepToNextLogged();
    // The units command of the current channel, then the switching step in a second.
    void sendUnitsAndSwitch();
    void setBoxChannelKinds();
    void buildSetupStrings();
    Vexa7Protocol::BankCommands bankCommands(SwitchboxWindow* box, SwitchboxAttachment::Side side, bool slave) const;
    // The box channel the list entry reads through: its input and relay, or none.
    std::optional<std::pair<SwitchboxAttachment::Side, int>> boxChannelOf(int channel) const;
    // Switches the channel's box, configures the channel and measures it, or stores -1000
    // for a box channel whose box is absent or closed and moves on.
    void measureThroughBox(int channel);
    void requestMeasurement(const QString& input);

    SwitchboxAttachment boxes_;
    // The inputs the channel list was last built from; strings and switching follow it.
    Vexa7Protocol::InputChoices inputs_;
    AskedUnits unitsAsked_;
    // The input the last measurement asked for ("A0", "B0", "A1" ...): the probe output
    // after it is read on the same.
    QString measuredInput_;
};
