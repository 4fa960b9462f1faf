#pragma once

#include "devices/switchbox/channel_list_thermometer.h"
#include "devices/switchbox/cropico_channel_cycle.h"
#include "devices/switchbox/expansion_settings.h"

#include <memory>

class ExpansionSettingsPage;
class RadioButton;

// The Cropico 3001 precision thermometer: inputs A0 and B0 and up to two expansion
// cards (A1 to A4, B1 to B4), each a PRT or a thermocouple. After an identification it
// measures the selected channels one at a time: select the channel, send its
// configuration, its units, and a second later the measurement request; a channel on
// probe output is then read as resistance or voltage. An instrument silent for 5 s is
// asked for the next channel's measurement again. The channel cycle is a part of its own;
// the window binds its channel list, labels and grid to it.
class TCropico3001Window : public ChannelListThermometer, private CropicoChannelCycle::Window {
public:
    TCropico3001Window();
    ~TCropico3001Window() override;

    Timer* Timer2;   // the measurement request a second after the channel step, one shot
    Label* Label1;   // last reply
    Label* Label3;   // last value text
    Label* Label16;  // identification reply
    // The "Expansions" page and the components other windows and files name.
    std::unique_ptr<ExpansionSettingsPage> Expansions;
    CheckBox* CheckBox2;       // "A Expansion Fitted"
    CheckBox* CheckBox3;       // "B Expansion Fitted"
    RadioButton* RadioButton5;  // "A0 = PRT"
    RadioButton* RadioButton6;  // "A0 = Thermocouple"
    RadioButton* RadioButton1;  // A card "PRT"
    RadioButton* RadioButton2;  // A card "Thermocouple"
    RadioButton* RadioButton7;  // "B0 = PRT"
    RadioButton* RadioButton8;  // "B0 = Thermocouple"
    RadioButton* RadioButton3;  // B card "PRT"
    RadioButton* RadioButton4;  // B card "Thermocouple"
    Memo* Memo2;                // the channels' configuration commands

    // Channel model, index i for grid row i + 1; empty until the first Start.
    std::vector<ExpansionSettings::Channel> Channels;

    void Timer2Timer() { channelCycle_->measurementDue(); }
    void BuildChannelList();
    const CropicoChannelCycle& channelCycle() const { return *channelCycle_; }

protected:
    // Where a thermometer built like this one differs.
    struct Model {
        const char* className;
        const char* title;
        bool feedsLinkServer;
        bool aCardStandardOnlyExternal;
    };
    explicit TCropico3001Window(const Model& model);

    void startCycle() override;
    void parseReply(int, const QString& reply) override { channelCycle_->unasked(reply); }
    bool byteRead(char) override { return channelCycle_->readOn(); }
    // What the instrument says to a set-up command, known by its form.
    std::optional<bool> acknowledgementForm(const QString& reply) const override
    {
        return CropicoChannelCycle::isAcknowledgement(reply);
    }
    bool replyFitsRequest(const QByteArray& request, const QString& reply) const override
    {
        return channelCycle_->answers(request, reply);
    }
    // A late acknowledgement: shown in the log as it came, the request still awaited.
    void replyRefused(const QString& reply) override { trafficLog().add(reply); }
    void restartAfterSilence() override { channelCycle_->askAgainAfterSilence(); }
    bool channelListBuilt() const override { return !Channels.empty(); }
    void flagCellClicked(int row) override;
    void unitsCellClicked(int row) override;

private:
    // ---- the channel cycle's bindings
    const QStringList& cycleChannels() const override { return ChannelNames; }
    bool channelOn(int channel) const override { return rowLogged(channel + 1); }
    QString channelConfiguration(int channel) const override;
    bool channelIsThermocouple(int channel) const override;
    int channelUnits(int channel) const override { return unitsOf(channel); }
    void replyRead(const QString& reply) override;
    void instrumentIdentified(const QString& reply) override;
    void channelMeasured(const CropicoChannelCycle::Measurement& measurement) override;

    std::unique_ptr<CropicoChannelCycle> channelCycle_;
    bool aCardStandardOnlyExternal_ = false;
};
