#pragma once

#include "devices/common/frames/asked_units.h"
#include "devices/readouts/prema3040_protocol.h"
#include "devices/switchbox/channel_list_thermometer.h"

class CheckBox;
class GroupBox;
class RadioButton;

// The Prema 3040 precision thermometer with its rear scanner. Start identifies it;
// "Apply" on the "Expansions" page builds the channel list (fronts A and B, then 32 rear
// thermocouples or 16 rear resistance thermometers). Each answer moves to the next
// logged channel, which is set up (channel, sensor, cold junction, unit, 20 ms apart)
// and read with "RD?". 5 s without an answer show the logged rows missing and ask "RD?"
// again. An answer that comes before any channel is being read is logged, never filed.
class TPrema3040Window : public ChannelListThermometer {
public:
    TPrema3040Window();

    Label* Label1;   // the last reply that named the instrument
    Label* Label3;   // last value text
    Label* Label16;  // last reply
    // The "Expansions" page.
    Label* Label4;
    Label* Label5;
    Label* Label6;
    Memo* Memo2;   // the channel strings
    GroupBox* GroupBox1;   // "Front Channels"
    GroupBox* GroupBox2;   // "Rear Channels"
    ComboBox* ComboBox1;   // front sensor type
    ComboBox* ComboBox2;   // rear sensor type
    RadioButton* RadioButton3;   // front "TC"
    RadioButton* RadioButton4;   // front "RTD"
    RadioButton* RadioButton1;   // rear "TC"
    RadioButton* RadioButton2;   // rear "RTDs"
    CheckBox* CheckBox1;         // "CJC on B"
    Button* Button7;             // "Apply"

    std::vector<Prema3040Protocol::Channel> Channels;

    void Timer1Timer() { pollTick(); }
    void Button7Click() { BuildPremaChannelList(); }
    // A sensor type chosen: the TC/RTD buttons follow, "CJC on B" only for rear
    // thermocouples with a front resistance thermometer.
    void ComboBox1Change() { sensorTypesChanged(); }
    void ComboBox2Change() { sensorTypesChanged(); }
    void BuildPremaChannelList();
    // The row (from 0) being read; -1 from Start until the first answer.
    int channelIndex() const { return channelIndex_; }

protected:
    void startCycle() override;
    void restartAfterSilence() override;
    void restartChannelCycle() override { startCycle(); }
    bool channelListBuilt() const override { return !Channels.empty(); }
    QString replyText(const QByteArray& bytes) const override;
    bool replyFitsStep(int, const QString& reply) const override;
    std::optional<bool> acknowledgementForm(const QString& reply) const override;
    void parseReply(int, const QString& reply) override;
    void flagCellClicked(int row) override;
    void unitsCellClicked(int row) override;
    bool markerOnRow(int row) const override;

private:
    void buildExpansionsPage();
    void sensorTypesChanged();
    void fileReading(const QString& reply);
    int nextLoggedChannel() const;
    // The channel's set-up commands, each followed by 20 ms, then "RD?".
    void configureAndRead();

    int channelIndex_ = -1;
    AskedUnits unitsAsked_;
};
