#pragma once

#include "devices/common/thermometer_window.h"
#include "devices/switchbox/vexa1_protocol.h"

class PageControl;

// The Vexa-1 thermometer: the reference probe on input A ("A0") and input B read
// directly ("B0") or through a switchbox. Per logged channel a three-timer cycle:
// the reply is read (Timer1), a second later the box is switched and the set-up
// commands rebuilt (Timer2), a second later the channel is measured (Timer3).
class TVexa1Window : public ThermometerWindow {
public:
    TVexa1Window();

    Timer* Timer1;   // reply reader
    Timer* Timer2;   // switching step
    Timer* Timer3;   // measurement request
    Label* Label1;   // last reply
    PageControl* PageControl1;   // "Channel A (Reference)", "Channel B"
    ComboBox* ComboBox1;    // input A probe type
    ComboBox* ComboBox4;    // input B probe type, without a box
    ComboBox* ComboBox10;   // hidden: wiring of the PRTs of a box on input B

    QStringList ChannelNames;
    std::vector<int> ChannelUnits;
    std::vector<int> ResistanceProbe;   // 1: probe output in ohms, 0: in millivolts
    std::vector<QString> SetupStrings;  // set-up command per channel; empty until the first list
    int CurrentChannel = 0;
    int AChannelCount = 1;
    bool BSlaveFitted = false;

    void Button2Click() override;
    void Button3Click() override;
    void Timer2Timer();
    void Timer3Timer();
    void BuildChannelList();
    // Logs the text with the current channel and writes it and a CR, byte by byte.
    void SendCommand(const QString& text, bool replyExpected = false);
    bool channelLogged(int channel) const { return rowLogged(channel + 1); }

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
    void buildBoxesPage();
    int unitsOf(int channel) const;
    bool resistanceProbe(int channel) const;
    void measure();

    bool replyEndsTick_ = false;
};
