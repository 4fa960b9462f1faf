#pragma once

#include "sim/pty_simulator.h"

#include <QHash>

class SwitchboxSimulator;

// A Vexa-1 thermometer on its CR-ended commands: "IN A" or "IN B" chooses the input
// that "UN", "SE" and the wiring code "W3"/"W4" set up and that "MEASURE" reads,
// answered "A, +23.456" LF (a label, a comma, a space and the signed value). Input A
// reads 23.456 C and input B 25 C unless set; an input behind a switchbox reads
// 20 + the box's selected relay. The units command turns the reading into Fahrenheit,
// Kelvin, Pt100 ohms or thermocouple millivolts. Nothing else is answered.
class Vexa1Simulator : public PtySimulator {
public:
    Vexa1Simulator();
    ~Vexa1Simulator() override;

    void setCelsius(char input, double value);
    void attachSwitchbox(char input, SwitchboxSimulator* box);

    // What an input was last set up with ("SE K", "W4", "UN OH"); empty before.
    QByteArray sensor(char input);
    QByteArray wiring(char input);
    QByteArray units(char input);

protected:
    QByteArray answer(const QByteArray& request) override;

private:
    QHash<char, double> celsius_;
    QHash<char, SwitchboxSimulator*> boxes_;
    QHash<char, QByteArray> sensors_;
    QHash<char, QByteArray> wirings_;
    QHash<char, QByteArray> units_;
    char input_ = 'A';
};
