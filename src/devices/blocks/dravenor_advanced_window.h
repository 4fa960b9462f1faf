#pragma once

#include "devices/blocks/network_block_window.h"

// The Dravenor Advanced calibration block over Modbus/TCP: four blocks of registers read
// in turn (setpoint and process value, then each channel), a new setpoint written just
// before the read that follows Send. Replies are cut out by their header's length and
// matched to the read by transaction; the answer to the write is consumed.
class TDravenorAdvancedWindow : public NetworkBlockWindow {
public:
    TDravenorAdvancedWindow();

    // The instrument's TCP port; tests that can't bind port 502 change it.
    static int instrumentPort;
    static const QString addressFileName;

protected:
    void setUpStart() override;
    QByteArray pollCommand(int step) override;
    SetpointCommand setpointCommand(const QString& text) override;
    bool setpointCarried(const QString& text) const override;
    void parseReply(int step, const QString& reply) override;
    // Every read carries the same transaction and byte count, so a late answer to one block
    // would pass for the answer to the next: silence connects again, and what the old
    // connection still owed is lost with it.
    void restartAfterSilence() override;
    // Label196 names the register block last read: rows 1 and 2 for block 0, else its channel row.
    bool markerOnRow(int row) const override;
};
