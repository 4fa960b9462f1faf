#pragma once

#include "sim/pty_simulator.h"

#include <atomic>

class SwitchboxSimulator;

// A Vexa-2 or Vexa-22 thermometer on CR LF ended requests. "GET DATA" is answered by
// the four lines R1=, R2=, T1=, T2= (values with a unit, CR LF each); input 2 reads
// 20.000 + the relay its switchbox selected when one is attached. "GET CONFIG" is
// answered by the sensor table; "SET SEN2 nn" chooses input 2's sensor and is not answered.
class Vexa2Simulator : public PtySimulator {
public:
    Vexa2Simulator();
    ~Vexa2Simulator() override;

    // Temperatures of the two inputs; their resistances follow a Pt100's slope.
    void setTemperatures(double input1, double input2);
    // The whole answer to "GET DATA", as it stands.
    void setDataReply(const QByteArray& reply);
    void setConfigReply(const QByteArray& reply);
    void attachSwitchbox(SwitchboxSimulator* box);
    int selectedSensor() const { return sensor_; }

protected:
    QByteArray answer(const QByteArray& request) override;

private:
    double input1_ = 0.0316;
    double input2_ = 22.01;
    QByteArray dataReply_;
    QByteArray configReply_;
    SwitchboxSimulator* box_ = nullptr;
    std::atomic<int> sensor_{0};
};
