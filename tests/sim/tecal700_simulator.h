#pragma once

#include "sim/setpoint_simulator.h"

// A Techne Tecal 700 block. Frames run from STX to ETX (the start's loose ETX bytes
// are heard one at a time and not answered): "I" is answered with the identification
// line, "s" with "s=" and "A" with "A=" + the value in hundredths, each line ended by
// CR LF; "S" + eight hexadecimal digits (the hundredths least significant byte first)
// takes a new setpoint and is answered "S=" + its hundredths only when acknowledging.
class Tecal700Simulator : public SetpointSimulator {
public:
    static constexpr char identification[] = "TECAL 700 V2.10";

    explicit Tecal700Simulator(double temperature = 20.0, double setpoint = 20.0);
    ~Tecal700Simulator() override;

    void setAcknowledges(bool on);

protected:
    qsizetype requestLength(const QByteArray& pending, const QByteArray& terminator) override;
    QByteArray answerRequest(const QByteArray& request) override;

private:
    bool acknowledges_ = false;
};
