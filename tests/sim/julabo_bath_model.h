#pragma once

#include "sim/setpoint_models.h"

// What a Julabo calibration bath answers: the process-value and setpoint queries with
// CR LF lines; "out_sp_00 x" takes a new setpoint; like the real bath it says nothing
// to the setpoint and mode commands. Its temperature moves towards the setpoint by a
// fixed step at every request, so every run sees the same values.
class JulaboBathModel : public SetpointInstrument {
public:
    JulaboBathModel() : SetpointInstrument("\r") {}

    double driftStep = 0.5;
    bool circulatorOn = false;
    // Answers the setpoint and mode commands with "OK" too, so a window handles a reply at
    // every poll tick (a benchmark's bath).
    bool answersEveryCommand = false;


protected:
    QByteArray answerRequest(const QByteArray& request) override;
};
