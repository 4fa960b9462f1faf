#pragma once

#include "sim/instrument_model.h"

#include <QHash>
#include <QList>
#include <atomic>

class SwitchboxInstrument;

// The Ombrel thermometer's side of the conversation, apart from the line it is on:
// "*IDN?", "PROB:COUN?", "PROB:NAME<i>?", "PROB:SER<i>?", "PROB:TYP<i>?",
// "OMBR:COUN?" and the measurement requests, each answered with a CR-ended line.
// Channel c reads 20.000 + c unless a text is set for it; "MEAS:CURR?" reads channel 3.
// "OMBR:REM" and unknown commands get no answer, or in acknowledging mode "OK" for every
// command that is no query. On the monitor commands input 1 reads 23.456 or, behind a
// switchbox, 20.000 + the box's relay; input 2 22.500, input 3 12.000 ("value,unit");
// "MEAS:VOLTn?" is answered with volts the window must not take.
struct OmbrelInstrument : InstrumentModel {
    struct Probe {
        QByteArray name, serial, type;
    };
    OmbrelInstrument() : InstrumentModel("\r") {}

    QByteArray identification = "DRAVENOR,OMBREL-MS,A1234,2.01";
    QByteArray expansion = "1";
    QByteArray probeCount;   // empty: the number of probes
    QList<Probe> probes;
    QHash<int, QByteArray> texts;
    bool silent = false;
    bool acknowledging = false;
    const SwitchboxInstrument* box = nullptr;
    QByteArray monitorText;   // non-empty: every monitor reply

    QByteArray answer(const QByteArray& request) override;
    // The channel a measurement request names, -1 for none.
    static int channelOf(const QByteArray& request);
};

// A Pyxant bridge on its CR-ended commands: "PYXA:STAR?" answered with the start reply
// (a name and the expansions fitted), "*IDN?" with an identification, "SENSE:CHAN n"
// choosing the channel "READ?" reads and "READn?" reading channel n as the front panel
// shows it (value and unit). Configuration commands are heard and not answered, or in
// acknowledging mode answered "OK". Replies end in CR.
class PyxantInstrument : public InstrumentModel {
public:
    PyxantInstrument() : InstrumentModel("\r") {}

    QByteArray startReply = "PYXANT";
    // What channel n reads; 100.0 + n / 100 unless set.
    QHash<int, QByteArray> readings;
    // Every front-panel reply; empty: the channel's reading and ",OHM".
    QByteArray frontPanelReply;
    // Channel 1 behind a switchbox reads 20.000 + the box's selected relay, and what an
    // open input reads once the box has dropped its relays.
    const SwitchboxInstrument* box = nullptr;
    QByteArray openInputReading = "138.126";
    int channel = 2;   // chosen by "SENSE:CHAN"
    bool acknowledging = false;

    QByteArray answer(const QByteArray& request) override;

private:
    QByteArray reading(int of) const;
};

// A Vexa-2 or Vexa-22 thermometer on CR LF ended requests. "GET DATA" is answered by
// the four lines R1=, R2=, T1=, T2= (values with a unit, CR LF each); input 2 reads
// 20.000 + the relay its switchbox selected when one is attached. "GET CONFIG" is
// answered by the sensor table; "SET SEN2 nn" chooses input 2's sensor and is not answered.
class Vexa2Instrument : public InstrumentModel {
public:
    Vexa2Instrument();

    // Temperatures of the two inputs; their resistances follow a Pt100's slope.
    double input1 = 0.0316;
    double input2 = 22.01;
    // The whole answer to "GET DATA", as it stands; empty: from the temperatures.
    QByteArray dataReply;
    QByteArray configReply;
    const SwitchboxInstrument* box = nullptr;
    // What input 2 reads while the box in front of it has dropped its relays: an open
    // input, which the instrument gives as an odd resistance rather than an error.
    double openInputOhms = 138.1262;
    std::atomic<int> sensor{0};   // chosen by "SET SEN2"; safe from any thread

    QByteArray answer(const QByteArray& request) override;
};

// A Vexa-10 indicator: every poll byte 0xFC is answered by one line, two
// seven-character fields with a separator, then CR LF.
class Vexa10Instrument : public InstrumentModel {
public:
    // The line sent for each poll (its LF included).
    QByteArray line = " 12.345, -5.678\r\n";

    qsizetype requestLength(const QByteArray& pending) const override { return pending.isEmpty() ? 0 : 1; }
    QByteArray answer(const QByteArray& request) override;
};

// A Vexa-1 thermometer on its CR-ended commands: "IN A" or "IN B" chooses the input
// that "UN", "SE" and the wiring code "W3"/"W4" set up and that "MEASURE" reads,
// answered "A, +23.456" LF (a label, a comma, a space and the signed value). Input A
// reads 23.456 C and input B 25 C unless set; an input behind a switchbox reads
// 20 + the box's selected relay. The units command turns the reading into Fahrenheit,
// Kelvin, Pt100 ohms or thermocouple millivolts. Nothing else is answered.
class Vexa1Instrument : public InstrumentModel {
public:
    Vexa1Instrument();

    QHash<char, double> celsius;
    QHash<char, const SwitchboxInstrument*> boxes;
    // What an input was last set up with ("SE K", "W4", "UN OH"); empty before.
    QHash<char, QByteArray> sensors;
    QHash<char, QByteArray> wirings;
    QHash<char, QByteArray> units;

    QByteArray answer(const QByteArray& request) override;

private:
    char input_ = 'A';
};
