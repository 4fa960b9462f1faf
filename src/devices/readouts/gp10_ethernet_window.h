#pragma once

#include "devices/blocks/network_block_window.h"

#include <array>

class GroupBox;

// The GX10/GP10 paperless recorder over Modbus/TCP: one channel's measured value per read,
// from the analogue input module in the slot ticked on the "Controls" page, cycling over
// the channels whose rows are logged. The recorder keeps a value's lower register with its
// bytes reversed. It takes no setpoint.
class TGP10EthernetWindow : public NetworkBlockWindow {
public:
    TGP10EthernetWindow();

    static constexpr int channelCount = 10;
    // The instrument's TCP port; tests that can't bind port 502 change it.
    static int instrumentPort;
    static const QString addressFileName;

    // The first register of a channel's value (channel 0 to 9) in a slot's module.
    static quint16 channelRegister(int slot, int channel);
    // A value as its row shows it: "0.000" with the locale separator, "-4000" for an
    // infinity, "-5000" for no number.
    static QString valueText(float value);

    GroupBox* GroupBox1;   // "Analogue Input Module"
    std::array<RadioButton*, channelCount> SlotButtons{};   // RadioButton1 .. RadioButton10: "Slot 0" .. "Slot 9"
    // The channel requested next, 0 to 9; its row is one more.
    int ChannelIndex() const { return pollStep(); }
    // The slot ticked, read at every request.
    int slot() const;

protected:
    void setUpStart() override;
    QByteArray pollCommand(int step) override;
    void parseReply(int step, const QString& reply) override;
    // The next channel whose row is logged; the first channel when none is.
    void stepAfterReply() override;
    void restartAfterSilence() override;
    // Silence shows only the logged rows missing: the others show nothing.
    std::vector<int> rowsMissingAfterSilence() const override { return loggedRows(); }
};
