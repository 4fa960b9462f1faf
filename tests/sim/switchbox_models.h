#pragma once

#include "sim/instrument_model.h"
#include "sim/reading_units.h"

#include <QHash>
#include <atomic>
#include <functional>
#include <optional>

// A Dravenor PRT or thermocouple switchbox: takes the four-character relay selections
// "C01R" to "C08R" and "C09T" to "C16T", with no terminator, and says nothing. A
// thermometer behind the box reads the relay it has selected.
class SwitchboxInstrument : public InstrumentModel {
public:
    // The relay selected last, 0 before the first selection; safe from any thread.
    int selectedRelay() const { return relay_; }
    // A box that lost its power or its line lets every relay drop: the thermometer behind
    // it then reads an open input, whatever relay was selected last.
    bool inputOpen() const { return inputOpen_; }
    void dropRelays() { inputOpen_ = true; }

    qsizetype requestLength(const QByteArray& pending) const override { return pending.size() >= 4 ? 4 : 0; }
    QByteArray answer(const QByteArray& request) override;

private:
    std::atomic<int> relay_{0};
    std::atomic<bool> inputOpen_{false};
};

// A Vexa-7 thermometer on its LF-ended SCPI-style commands: "*IDN?", "CONF?" for the
// input last chosen with "CONF:CHAN", "MEASURE:CHANNEL? X" answered "X,value" in the
// unit "SENSE:TEMP:UNIT C", "F" or "K" set last (Celsius at first), and
// "FETCH:FRES?" or "FETCH:VOLT?" answered with the probe output of the channel last
// measured. Replies end in CR LF. Set commands get no answer; in acknowledging mode every
// command that is no query ("CONF:CHAN", "CONF:TEMP:...", "SENSE:TEMP:UNIT",
// "System:Remote" ...) is answered "OK".
class Vexa7Instrument : public InstrumentModel {
public:
    Vexa7Instrument();

    // What a channel ("A0", "B0", "A1" ...) reads; 23.456 for A0 and 24.5 for the
    // others unless a source is given. A text is sent as it stands, probe output included.
    QHash<QByteArray, std::function<double()>> sources;
    QHash<QByteArray, QByteArray> texts;
    // An input behind a switchbox reads what the box's selected relay connects: 20.000 +
    // the relay unless a reading of the relay is given.
    QHash<char, const SwitchboxInstrument*> boxes;
    QHash<char, std::function<double(int relay)>> boxReadings;
    // The answer to "CONF?" for an input; a PT100 configuration unless set.
    QHash<char, QByteArray> configurations;
    bool acknowledging = false;

    QByteArray answer(const QByteArray& request) override;

private:
    // The answer to a command as the instrument gives it without acknowledgements.
    QByteArray plainAnswer(const QByteArray& command);
    QByteArray valueText(const QByteArray& channel, bool probeOutput, bool resistance) const;

    char selectedInput_ = 'A';
    QByteArray lastMeasured_ = "A0";
    ReadingUnit unit_ = ReadingUnit::Celsius;
};

// A Cropico 3001 thermometer: the Vexa-7's conversation, with its own identification.
// It keeps the last configuration ("CONF:TEMP:...") sent after each channel's
// "CONF:CHAN", so a test can see how every channel was configured.
class Cropico3001Instrument : public Vexa7Instrument {
public:
    QHash<QByteArray, QByteArray> channelConfigurations;

    QByteArray answer(const QByteArray& request) override;

private:
    QByteArray selected_;
};

// A Martel 3001 calibrator on its LF-ended commands, answering with CR: "*IDN?" and
// "VAL?", which gives the isolated input's value and unit, then the value and unit of
// the input "TSENS_TYPE RTD" or "TSENS_TYPE TC" chose. The RTD input reads 21.5 CEL
// ("OHM" 108.3 with an "OHMS_..." type), the thermocouple input 24.5 CEL (1.234 MV with
// "TC_TYPE Z"), the isolated input 5.0001 V; an input behind a switchbox reads
// 20 + the box's selected relay. Set commands are remembered and not answered.
class Martel3001Instrument : public InstrumentModel {
public:
    Martel3001Instrument() : InstrumentModel("\n") {}

    // Box in front of the RTD input ('R') or the thermocouple input ('T').
    QHash<char, const SwitchboxInstrument*> boxes;
    // The last command of a kind ("TC_TYPE", "RTD_TYPE", "TC_REF" ...), whole.
    QHash<QByteArray, QByteArray> last;

    QByteArray answer(const QByteArray& request) override;
};

// A two-input digital thermometer on the Tempmaster's commands, each ended by LF CR:
// "INPUT A" or "INPUT B" chooses the input that "UNITS ..." (C, F, K, OHMS, mV),
// "SE ..." (sensor type) and "MEASURE" act on. Every command is answered with a
// status character and CR ("LOCAL" with nothing); "MEASURE" adds the reading of the
// chosen input in its units ("0+23.450"). A PRT's probe output is in ohms, a
// thermocouple's in mV. An unknown command gets the status "4".
class TempmasterInstrument : public InstrumentModel {
public:
    TempmasterInstrument();

    // What an input ('A' or 'B') reads in Celsius.
    QHash<char, double> temperatures;
    QHash<char, QByteArray> units;
    QHash<char, QByteArray> sensors;
    // The reply to the measurements, sent as it stands (status included; empty: a lone
    // CR); none: the reading.
    std::optional<QByteArray> measureReply;
    char input = 'A';

    QByteArray answer(const QByteArray& request) override;

private:
    QByteArray reading(char of) const;
};
