#pragma once

#include "devices/precision/ombrel_window_base.h"

#include <functional>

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
    // Asks the instrument for its user probes into the probe grid, one query after the
    // other's answer, then for the expansion count.
    void ReadUserProbes();

protected:
    void startCycle() override;
    void identified() override;
    void identifyAgain() override;
    void restartAfterSilence() override;

private:
    // A user-probe query: its answer filed by `file`, then `next` asked.
    void askProbe(const QString& query, std::function<void(const QString& reply)> file, std::function<void()> next);
    // The field query of one probe, then the next probe's, column by column.
    void readProbeField(int column, int probe, int count);
};
