#pragma once

#include "devices/common/thermometer_window.h"
#include "devices/switchbox/switchbox_window.h"
#include "devices/switchbox/vexa7_protocol.h"

class CheckBox;
class RadioButton;

// The Vexa-7 multi-channel thermometer: inputs A and B, each read directly ("A0",
// "B0") or through switchboxes named in SBoxA and SBoxB. After an identification and
// the two inputs' configuration queries it measures the logged channels one at a
// time: units command, a second of the switching timer, the measurement request and,
// for probe output, the probe-output request.
class TVexa7Window : public ThermometerWindow, public SwitchboxMaster {
public:
    TVexa7Window();

    Timer* Timer1;   // reply reader, runs while a reply is awaited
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
    ComboBox* SBoxA;        // box on input A, "None" for none
    ComboBox* SBoxB;
    ComboBox* ComboBox29;   // port for a new box on A
    ComboBox* ComboBox30;
    Panel* Panel6;          // slave choice of input A, shown while a box is named
    Panel* Panel10;
    CheckBox* CheckBox1;    // hidden: "Only Expansion Card Fitted"
    CheckBox* CheckBox2;    // hidden: a box on A
    CheckBox* CheckBox3;    // hidden: a box on B
    CheckBox* CheckBox4;    // "Expansion plus Switchboxes"
    RadioButton* RadioButton1;    // "TC Expansion"
    RadioButton* RadioButton2;    // "PRT Expansion"
    RadioButton* RadioButton4;    // A slave "Thermocouple"
    RadioButton* RadioButton9;    // A slave "Pt100"
    RadioButton* RadioButton10;   // A slave "None"
    RadioButton* RadioButton8;    // B slave "Thermocouple"
    RadioButton* RadioButton12;   // B slave "Pt100"
    RadioButton* RadioButton11;   // B slave "None"

    // Channel model, index i for grid row i + 1.
    QStringList ChannelNames;
    std::vector<int> ChannelUnits;
    std::vector<int> ResistanceProbe;   // 1: probe output read as resistance
    std::vector<QString> SetupStrings;  // configuration of box channels; empty until the first list
    int CurrentChannel = 0;
    int AChannelCount = 1;
    bool ASlaveFitted = false;
    bool BSlaveFitted = false;
    QString LastRequest;

    void Button2Click() override;
    void Button3Click() override;
    void Button6Click() override;
    void Button18Click() { toggleBalloonTips(); }
    void Timer2Timer();
    void SBoxAChange(QObject* sender = nullptr);
    void SBoxBChange(QObject* sender = nullptr);
    void BuildChannelList();
    void RefreshBoxLists();
    // Writes the text and one more LF; a request remembers what it asked and starts the reply reader.
    void SendCommand(const QString& text, bool replyExpected);
    bool channelLogged(int channel) const { return rowLogged(channel + 1); }

    void detachBox(const QString& boxName, Form* box) override;
    void pollTick() override;
    std::vector<TipTool> balloonTipTable() const override;

protected:
    void prepareStart() override;
    void startCycle() override;
    void parseReply(int step, const QString& reply) override;
    void continueAfterReply() override {}
    bool byteRead(char byte) override;
    void logCommand(const QByteArray& command) override;
    void logReply(const QString&) override {}
    void restartAfterSilence() override;

private:
    void buildStatusPanel();
    void buildBoxesPage();
    void boxChoiceChanged(ComboBox* box, ComboBox* other, Panel* slaves, RadioButton* noSlave, CheckBox* fitted,
                          QObject* sender);
    Vexa7Protocol::InputChoices inputChoices() const;
    int unitsOf(int channel) const;
    void identified(const QString& reply);
    void inputConfigured(const QString& reply, QChar input);
    void measured(const QString& reply, bool probeOutput);
    void afterReading(const QString& reply);
    void stepToNextLogged();
    void requestMeasurement();

    // A handled reply ends the tick unless the cycle moved on to the next channel.
    bool replyEndsTick_ = false;
};
