#pragma once

#include "sim/pty_simulator.h"

#include <QHash>

class SwitchboxSimulator;

// A Martel 3001 calibrator on its LF-ended commands, answering with CR: "*IDN?" and
// "VAL?", which gives the isolated input's value and unit, then the value and unit of
// the input "TSENS_TYPE RTD" or "TSENS_TYPE TC" chose. The RTD input reads 21.5 CEL
// ("OHM" 108.3 with an "OHMS_..." type), the thermocouple input 24.5 CEL (1.234 MV with
// "TC_TYPE Z"), the isolated input 5.0001 V; an input behind a switchbox reads
// 20 + the box's selected relay. Set commands are remembered and not answered.
class Martel3001Simulator : public PtySimulator {
public:
    Martel3001Simulator();
    ~Martel3001Simulator() override;

    // Box in front of the RTD input ('R') or the thermocouple input ('T').
    void attachSwitchbox(char input, SwitchboxSimulator* box);
    // The last command of a kind ("TC_TYPE", "RTD_TYPE", "TC_REF" ...), whole; empty before.
    QByteArray lastCommand(const QByteArray& kind);

protected:
    QByteArray answer(const QByteArray& request) override;

private:
    QHash<char, SwitchboxSimulator*> boxes_;
    QHash<QByteArray, QByteArray> last_;
};
