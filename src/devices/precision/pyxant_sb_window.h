#pragma once

#include "devices/precision/pyxant_bridge_window.h"
#include "devices/switchbox/switchbox_attachment.h"
#include "devices/switchbox/switchbox_window.h"

class ComboBox;

// The Pyxant bridge with one switchbox in front of channel 1: channels 2 and 3 are
// measured directly, channel 1 directly or through up to 16 box channels, each switched
// between its configuration and its read.
class TPyxantSBWindow : public PyxantBridgeWindow, public SwitchboxMaster {
public:
    TPyxantSBWindow();

    Timer* Timer2;            // box switching, 100 ms after the step
    Timer* Timer3;            // the read, 500 ms after the switching
    ComboBox* SBoxA;          // the box named, "None" for none
    ComboBox* ComboBox29;     // port for a new box
    RadioButton* RadioButton55;   // new box "PRT"
    RadioButton* RadioButton56;   // new box "Thermocouple"
    RadioButton* RadioButton57;   // "Slave"
    RadioButton* RadioButton59;   // "None"
    Panel* Panel6;            // the slave choice, shown while a box is named
    Button* Button19;         // hidden: re-apply the box choice
    Button* Button7;          // hidden: show the box on its master tab
    int BoxChannel = 0;

    void Button2Click() override;
    void Button7Click();
    void Button8Click() { boxes_.add(SwitchboxAttachment::Side::A); }
    void Button19Click();
    void SBoxAChange(QObject* sender = nullptr);
    void UpdateSBox() { boxes_.refreshBoxLists(); }
    void RefreshInterfaceSetup();
    void Timer2Timer();
    void Timer3Timer();

    void detachBox(const QString& boxName, Form* box) override;
    SwitchboxAttachment& attachment() { return boxes_; }

protected:
    ChannelSource sourceOf(int index) const override;
    void startCycle() override;
    void startReplied(const QString& line, const PyxantProtocol::Expansions& expansions) override;
    bool readingReplied(const QString& line, bool frontPanel) override;
    void sendRead() override;
    QString replyText(const QByteArray& bytes) const override;
    void restartAfterSilence() override;
    void restartChannelCycle() override;

private:
    void buildSwitchboxTab();
    bool boxChannel(int index) const { return boxes_.applied(SwitchboxAttachment::Side::A).named() && index > 1; }

    SwitchboxAttachment boxes_;
    // The channel the last read asked for and the box position it was read on.
    int readChannel_ = -1;
    int readPosition_ = 0;
};
