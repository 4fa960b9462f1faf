#pragma once

#include "sim/instrument_model.h"

#include <QByteArray>
#include <QHash>
#include <QList>

// An ASL F200 on text commands ended by CR LF: "MEASURE:CHANNEL? n" is answered by
// "n,value, CEL" CR LF, channel n reading 20 + n / 10 unless set. "SYSTEM:REMOTE" and
// "SYSTEM:LOCAL" go unanswered. A line set by the test replaces the next answers.
class F200Instrument : public InstrumentModel {
public:
    F200Instrument() : InstrumentModel("\r\n") {}

    QHash<int, QByteArray> values;
    QByteArray line;
    // The channels asked for, in order.
    QList<int> asked;

    QByteArray answer(const QByteArray& request) override;
};

// A WIKA CTR3000 on text commands ended by CR LF: "CONF:CHAN n" selects input n (1 to 4,
// 80 to 99), "CONF:CHAN:UNIT u" sets its unit (1 Celsius, 2 Fahrenheit, 3 Kelvin) and
// "MEAS:CURR?" is answered by the selected input's resistance and temperature:
// "109.730R,25.123" followed by the degree sign (byte B0) and "C" (or "F"), or "K".
// Input n reads 100 + n ohms and 20 + n degrees Celsius unless set; a line set by the
// test replaces the answers. Nothing else is answered.
class Ctr3000Instrument : public InstrumentModel {
public:
    Ctr3000Instrument() : InstrumentModel("\r\n") {}

    QHash<int, double> temperatures;
    QByteArray line;
    int selected = 0;
    // The unit code of each input that has been set one.
    QHash<int, int> units;

    QByteArray answer(const QByteArray& request) override;
};

// An ASL F250 with SB250 boxes. Commands: "M@" (remote), unanswered; the unit commands
// "U0" to "U3" with CR LF, unanswered, setting the unit of the measurements that follow; "Q_" CR LF, answered by the identification; "MI" or "MJ"
// with CR LF asks a measurement of input A or B; bare "MI" or "MJ" selects the input a
// box channel switch then measures; "SA" or "SB" and two digits with LF switches the box
// on that input. A measurement is answered with the input letter, value, unit letter
// and box channel ("A+20.000C00", channels 10 to 15 written "0:" to "0?") and CR LF:
// with no box on either input, or for the first measurement after "Q_", at once;
// otherwise once the switch that follows has set a box, read on the input selected last.
class F250Instrument : public InstrumentModel {
public:
    static const QByteArray identification;

    int boxA = 0;   // channels of the box on input A; 0: none
    int boxB = 0;
    // Readings by input letter and channel; 20 + channel / 10 (A) or 30 + channel / 10 (B).
    QHash<QByteArray, QByteArray> values;
    char unitLetter = 'C';   // of the measurements, set by the unit commands
    QByteArray line;   // replaces every measurement answer
    // The input whose box has died: its measurements are never answered. 0: none.
    char deadInput = 0;

    qsizetype requestLength(const QByteArray& pending) const override;
    QByteArray answer(const QByteArray& request) override;

private:
    QByteArray reading(char input, int channel) const;
    char selected_ = 'A';
    bool measurementAsked_ = false;
    bool firstAfterQuery_ = false;
    int positionA_ = 0;   // the channel each box is switched to
    int positionB_ = 0;
};
