#pragma once

#include "sim/setpoint_simulator.h"

// A Fluke 6109A portable bath (or a 9118A furnace): answers "SOUR:SPO?" with the
// setpoint, "SOUR:SENS:DATA?" with the temperature, "CALC1:DATA?" and "CALC2:DATA?"
// with the reference sensor and user input temperatures, "SENS1:DATA?" and
// "SENS2:DATA?" with their probe outputs, each with three decimals, the unit when
// one is set, and CR LF. "SOUR:SPO " + value and "OUTP:STAT 1" say nothing.
class Fluke6109Simulator : public SetpointSimulator {
public:
    explicit Fluke6109Simulator(double temperature = 20.0, double setpoint = 20.0);
    ~Fluke6109Simulator() override;

    static constexpr double referenceOffset = 0.125;   // the reference sensor reads the bath plus this
    static constexpr double userInput = 18.5;
    static constexpr double probeOutput = 109.73;      // ohms, on either probe

    void setUnit(const QByteArray& unit);
    bool outputOn();

protected:
    QByteArray answerRequest(const QByteArray& request) override;

private:
    QByteArray unit_;
    bool outputOn_ = false;
};
