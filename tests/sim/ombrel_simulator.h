#pragma once

#include "sim/pty_simulator.h"

#include <QHash>
#include <QList>

// The Ombrel thermometer's side of the conversation, apart from the line it is on:
// "*IDN?", "PROB:COUN?", "PROB:NAME<i>?", "PROB:SER<i>?", "PROB:TYP<i>?",
// "OMBR:COUN?" and the measurement requests, each answered with a CR-ended line.
// Channel c reads 20.000 + c unless a text is set for it; "MEAS:CURR?" reads channel 3.
// "OMBR:REM" and unknown commands get no answer, or in acknowledging mode "OK" for every
// command that is no query. On the monitor commands input 1 reads
// 23.456 or, behind a switchbox, 20.000 + the box's relay; input 2 22.500, input 3
// 12.000 ("value,unit"); "MEAS:VOLTn?" is answered with volts the window must not take.
class SwitchboxSimulator;
struct OmbrelInstrument {
    struct Probe {
        QByteArray name, serial, type;
    };
    QByteArray identification = "DRAVENOR,OMBREL-MS,A1234,2.01";
    QByteArray expansion = "1";
    QByteArray probeCount;   // empty: the number of probes
    QList<Probe> probes;
    QHash<int, QByteArray> texts;
    bool silent = false;
    bool acknowledging = false;
    const SwitchboxSimulator* box = nullptr;
    QByteArray monitorText;   // non-empty: every monitor reply

    QByteArray answer(const QByteArray& request) const;
    // The channel a measurement request names, -1 for none.
    static int channelOf(const QByteArray& request);
};

class OmbrelSimulator : public PtySimulator {
public:
    OmbrelSimulator() : PtySimulator("\r") {}
    ~OmbrelSimulator() override { stop(); }

    // Changes the instrument under the harness's lock.
    void change(const std::function<void(OmbrelInstrument&)>& edit)
    {
        update([&] { edit(instrument_); });
    }

protected:
    QByteArray answer(const QByteArray& request) override { return instrument_.answer(request); }

private:
    OmbrelInstrument instrument_;
};
