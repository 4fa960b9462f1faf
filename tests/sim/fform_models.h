#pragma once

#include "sim/instrument_model.h"
#include "sim/switchbox_models.h"

#include <QByteArray>
#include <QHash>
#include <QList>

// A Hart 1502 readout on CR-ended commands: "*IDN?" is answered by its identification,
// "T" and "T1" by the reading line; each answer ends CR LF. Anything else goes unanswered.
class Hart1502Instrument : public InstrumentModel {
public:
    Hart1502Instrument() : InstrumentModel("\r") {}

    QByteArray identification = "HART SCIENTIFIC,1502A,A45123,1.40";
    QByteArray reading = "+23.456 C";

    QByteArray answer(const QByteArray& request) override;
};

// An ASL F150 or AOIP PHP 601: the SCPI conversation of the Vexa-7 (measurement and
// probe-output reads) with its own identification. The unit commands are kept in order.
class F150Instrument : public Vexa7Instrument {
public:
    QByteArray identification = "ASL,F150,1234,2.01";
    QList<QByteArray> unitCommands;

    QByteArray answer(const QByteArray& request) override;
};

// A Techne Accu-Temp II: the Cropico 3001's conversation with its own identification.
class AccuTemp2Instrument : public Cropico3001Instrument {
public:
    QByteArray answer(const QByteArray& request) override;
};

// A Hart 1529 four-channel readout on CR-ended commands. It keeps ONE unit for all its
// channels ("UNIT:TEMP C", "F" or "K", Celsius at first): "MEAS? n" answers channel n in
// that unit as "n,<time>,<value>,<unit>", "SENSn:DATA?" its probe output (ohms) alone.
// Channel n reads 20 + n degrees Celsius unless set. "FORM:STAM ON", "ROUT:SCAN ..." are
// heard and not answered; "*IDN?" answers the identification.
class Hart1529Instrument : public InstrumentModel {
public:
    Hart1529Instrument() : InstrumentModel("\r") {}

    QByteArray identification = "HART,1529,A1B2C3,1.21";
    QHash<int, double> celsius;
    char unit = 'C';
    // The unit the instrument was in when each channel was last measured.
    QHash<int, char> measuredIn;

    QByteArray answer(const QByteArray& request) override;
    double temperature(int channel) const { return celsius.value(channel, 20.0 + channel); }
};

// A Prema 3040 on LF-ended commands: "*IDN?" is answered by its identification, "RD?"
// by the reading of the channel last chosen, its value followed by "M" and the channel
// string ("23.456M MAR"), or "ERROR" for a channel set to fail. Every other command is
// heard and not answered; the commands since the last "RD?" are kept, in order, with each
// reading's.
class Prema3040Instrument : public InstrumentModel {
public:
    Prema3040Instrument() : InstrumentModel("\n") {}

    QByteArray identification = "PREMA 3040,1234,V2.3";
    QHash<QByteArray, QByteArray> values;   // by channel string; "23.456" unless set
    QByteArray failing;                     // the channel string answered "ERROR"
    QList<QByteArray> pending;              // commands heard since the last "RD?"
    QList<QList<QByteArray>> readings;      // the commands that led to each "RD?"
    // A reading names the unit it is read in after its channel string, as the instrument
    // shows it: "23.456 MAR C" ("F", "K", or "OHM" for probe output after "U1").
    bool namesUnit = false;

    QByteArray answer(const QByteArray& request) override;

private:
    QByteArray channel_;
    QByteArray unit_ = "C";
};
