#pragma once

#include "devices/precision/ombrel_window_base.h"

// The Ombrel multi-channel thermometer on a serial port: remote command, two seconds,
// identification at every receive tick until it holds the maker's word, two seconds,
// the user-probe query and the expansion count, then one channel request per reply.
class TOmbrelWindow : public OmbrelWindowBase {
public:
    TOmbrelWindow();

    Timer* Timer1;   // receive tick
    Timer* Timer2;   // one shot: identification after the remote command
    Timer* Timer3;   // one shot: probe and expansion queries after the identification

    void Timer2Timer();
    void Timer3Timer();

protected:
    void startCycle() override;
    void identified() override;
    void identifyAgain() override;
    void restartAfterSilence() override;
    void logProbeField(const QString& query, const QString& reply) override;
};
