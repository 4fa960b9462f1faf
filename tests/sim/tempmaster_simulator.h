#pragma once

#include "sim/pty_simulator.h"

#include <QHash>
#include <optional>

// A two-input digital thermometer on the Tempmaster's commands, each ended by LF CR:
// "INPUT A" or "INPUT B" chooses the input that "UNITS ..." (C, F, K, OHMS, mV),
// "SE ..." (sensor type) and "MEASURE" act on. Every command is answered with a
// status character and CR ("LOCAL" with nothing); "MEASURE" adds the reading of the
// chosen input in its units ("0+23.450"). A PRT's probe output is in ohms, a
// thermocouple's in mV. An unknown command gets the status "4".
class TempmasterSimulator : public PtySimulator {
public:
    TempmasterSimulator();
    ~TempmasterSimulator() override;

    // What an input ('A' or 'B') reads in Celsius; 23.45 and 24.5 unless set.
    void setTemperature(char input, double celsius);
    // The reply to the next measurements, sent as it stands (status included; empty: a
    // lone CR); none: the reading again.
    void setMeasureReply(std::optional<QByteArray> reply);
    char selectedInput();
    QByteArray unitsOf(char input);
    QByteArray sensorOf(char input);

protected:
    QByteArray answer(const QByteArray& request) override;

private:
    QByteArray reading(char input) const;

    QHash<char, double> temperatures_;
    QHash<char, QByteArray> units_;
    QHash<char, QByteArray> sensors_;
    std::optional<QByteArray> measureReply_;
    char input_ = 'A';
};
