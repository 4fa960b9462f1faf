#pragma once

#include "devices/common/frames/asked_units.h"
#include "devices/switchbox/channel_list_thermometer.h"
#include "devices/switchbox/switchbox_attachment.h"
#include "devices/switchbox/switchbox_window.h"
#include "devices/switchbox/vexa1_protocol.h"

class CheckBox;
class PageControl;
class RadioButton;

// The Vexa-1 thermometer: the reference probe on input A ("A0") and input B read
// directly ("B0") or through a switchbox. Per logged channel a three-timer cycle:
// the reply is read (Timer1), a second later the box is switched and the set-up
// commands rebuilt (Timer2), a second later the channel is measured (Timer3).
class TVexa1Window : public ChannelListThermometer, public SwitchboxMaster, public TwoInputBoxControls {
public:
    TVexa1Window();

    Timer* Timer2;   // switching step
    Timer* Timer3;   // measurement request
    Label* Label1;   // last reply
    ComboBox* ComboBox1;    // input A probe type
    ComboBox* ComboBox4;    // input B probe type, without a box
    ComboBox* ComboBox10;   // hidden: wiring of the PRTs of a box on input B
    Panel* Panel8;                // "No options available": input B's probe type
    Panel* Panel12;               // master thermocouple box: its types are set on the box
    Panel* Panel11;               // slave thermocouple bank
    Button* Button14;
    Button* Button17;

    std::vector<int> ResistanceProbe;   // 1: probe output in ohms, 0: in millivolts
    std::vector<QString> SetupStrings;  // set-up command per channel; empty until the first list
    int CurrentChannel = 0;
    int AChannelCount = 1;
    bool BSlaveFitted = false;

    void Button2Click() override;
    void Button6Click() override;
    void Button9Click() { boxes_.add(SwitchboxAttachment::Side::B); }
    void SBoxBChange(QObject* sender = nullptr) { boxes_.boxChanged(SwitchboxAttachment::Side::B, sender); }
    void Timer2Timer();
    void Timer3Timer();
    void BuildChannelList();
    bool channelLogged(int channel) const { return rowLogged(channel + 1); }

    SwitchboxAttachment& attachment() { return boxes_; }
    // A removed box is never measured as if it were there.
    void detachBox(const QString& boxName, Form*) override { boxes_.detach(boxName, nullptr); }
    std::vector<TipTool> balloonTipTable() const override;

protected:
    void startCycle() override;
    void parseReply(int step, const QString& reply) override;
    // The command with the current channel.
    void logCommand(const QByteArray& command) override;
    void restartAfterSilence() override;
    // A measurement is answered only by a reading of the input it was asked on.
    bool replyFitsRequest(const QByteArray& request, const QString& reply) const override;
    std::optional<bool> acknowledgementForm(const QString& reply) const override;
    void restartChannelCycle() override;
    bool channelListBuilt() const override { return !SetupStrings.empty(); }

private:
    void buildBoxesPage();
    bool resistanceProbe(int channel) const;
    void measure();
    // The reading of `channel` through box position `position` (0: not through a box).
    void measured(const QString& reply, int channel, int position);
    void showOptionPanels();
    // Stores the reading of the current channel and sets up the next logged one.
    void readingDone(const QString& value);
    // The current channel's input, set-up and units commands, then its box step.
    void setUpChannel();
    Vexa1Protocol::SetupChoices setupChoices() const;

    SwitchboxAttachment boxes_;
    AskedUnits unitsAsked_;
    // The input the last measurement was asked on ('A' or 'B'): while its answer is owed no
    // other measurement goes out, unless it asks the very same.
    QChar measuredInput_;
};
