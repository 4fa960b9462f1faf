#pragma once

#include "devices/blocks/network_block_window.h"

// The Additel 875 dry block over TCP: text commands ended CR LF, replies read line by
// line. The identification is asked once per Start and tells the model's range, which the
// setpoint dialog checks a setpoint against; then the setpoint and the process value are
// read in turn, and with "PC Version" also the two channels and the external reference.
// A setpoint goes out a quarter of a second before the next query.
class TAdditel875Window : public NetworkBlockWindow {
public:
    TAdditel875Window();

    // The instrument's TCP port; tests move it.
    static int instrumentPort;
    static const QString addressFileName;

    RadioButton* RadioButton1;   // "PC Version": the channels and the reference, from the next Start
    int MaxPollStep = 2;

protected:
    void setUpStart() override;
    void stepAfterReply() override;
    bool replyFitsStep(int step, const QString& reply) const override;
    void parseReply(int step, const QString& reply) override;
};
