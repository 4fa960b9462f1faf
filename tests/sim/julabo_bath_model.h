#pragma once

#include <QByteArray>

// What a Julabo calibration bath answers: the process-value and setpoint queries with
// CR LF lines; "out_sp_00 x" takes a new setpoint; like the real bath it says nothing
// to the setpoint and mode commands. Its temperature moves towards the setpoint by a
// fixed step at every request, so every run sees the same values.
struct JulaboBathModel {
    double temperature = 20.0;
    double setpoint = 20.0;
    double driftStep = 0.5;
    bool circulatorOn = false;

    // The reply to one request given without its CR; empty: no reply.
    QByteArray answer(const QByteArray& request);
};
