#pragma once

#include "sim/pty_simulator.h"

#include <QHash>
#include <functional>

class SwitchboxSimulator;

// A Vexa-7 thermometer on its LF-ended SCPI-style commands: "*IDN?", "CONF?" for the
// input last chosen with "CONF:CHAN", "MEASURE:CHANNEL? X" answered "X,value" and
// "FETCH:FRES?" or "FETCH:VOLT?" answered with the probe output of the channel last
// measured. Replies end in CR LF. Set commands get no answer; in acknowledging mode every
// command that is no query ("CONF:CHAN", "CONF:TEMP:...", "SENSE:TEMP:UNIT",
// "System:Remote" ...) is answered "OK".
class Vexa7Simulator : public PtySimulator {
public:
    Vexa7Simulator();
    ~Vexa7Simulator() override;

    // What a channel ("A0", "B0", "A1" ...) reads; 23.456 for A0 and 24.5 for the others
    // unless set. A source runs on the harness thread.
    void setValue(const QByteArray& channel, double value);
    void setValueSource(const QByteArray& channel, std::function<double()> source);
    // The value field sent as it stands, probe output included ("abc").
    void setValueText(const QByteArray& channel, const QByteArray& text);
    // An input behind a switchbox reads what the box's selected relay connects: 20.000 +
    // the relay unless a reading of the relay is given (it runs on the harness thread).
    void attachSwitchbox(char input, SwitchboxSimulator* box, std::function<double(int relay)> reading = {});
    // The answer to "CONF?" for an input; a PT100 configuration unless set.
    void setConfiguration(char input, const QByteArray& reply);
    void setAcknowledging(bool acknowledging);

protected:
    QByteArray answer(const QByteArray& request) override;

private:
    // The answer to a command as the instrument gives it without acknowledgements.
    QByteArray plainAnswer(const QByteArray& command);
    QByteArray valueText(const QByteArray& channel, bool probeOutput, bool resistance) const;

    QHash<QByteArray, std::function<double()>> sources_;
    QHash<QByteArray, QByteArray> texts_;
    QHash<char, SwitchboxSimulator*> boxes_;
    QHash<char, std::function<double(int)>> boxReadings_;
    QHash<char, QByteArray> configurations_;
    char selectedInput_ = 'A';
    QByteArray lastMeasured_ = "A0";
    bool acknowledging_ = false;
};
