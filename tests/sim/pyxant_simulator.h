#pragma once

#include "sim/pty_simulator.h"

#include <QHash>

class SwitchboxSimulator;

// A Pyxant bridge on its CR-ended commands: "PYXA:STAR?" answered with the start reply
// (a name and the expansions fitted), "*IDN?" with an identification, "SENSE:CHAN n"
// choosing the channel "READ?" reads and "READn?" reading channel n as the front panel
// shows it (value and unit). Configuration commands are heard and not answered, or in
// acknowledging mode answered "OK". Replies end in CR.
class PyxantSimulator : public PtySimulator {
public:
    PyxantSimulator();
    ~PyxantSimulator() override;

    void setStartReply(const QByteArray& reply);
    // What channel n reads; 100.0 + n / 100 unless set.
    void setReading(int channel, const QByteArray& text);
    // Every front-panel reply; empty: the channel's reading and ",OHM".
    void setFrontPanelReply(const QByteArray& reply);
    // Channel 1 behind a switchbox reads 20.000 + the box's selected relay.
    void attachSwitchbox(SwitchboxSimulator* box);
    int selectedChannel() const;
    void setAcknowledging(bool acknowledging);

protected:
    QByteArray answer(const QByteArray& request) override;

private:
    QByteArray reading(int channel) const;

    QByteArray startReply_ = "PYXANT";
    QHash<int, QByteArray> readings_;
    QByteArray frontPanelReply_;
    SwitchboxSimulator* box_ = nullptr;
    int channel_ = 2;
    bool acknowledging_ = false;
};
