#pragma once

#include "sim/instrument_model.h"

#include <map>

// An instrument with a temperature (or pressure) and a setpoint, which its protocol
// reads and sets. A kind of instrument answers its own protocol in answerRequest().
class SetpointInstrument : public InstrumentModel {
public:
    using InstrumentModel::InstrumentModel;

    double temperature = 20.0;
    double setpoint = 20.0;
    // The name the letter-command instruments give the setpoint before the colon of a
    // reply: "s", or spelled out as some firmware does ("set").
    QByteArray setpointName = "s";
    // Requests answered with a fixed text (line end included) in place of the protocol's
    // reply: a display that shows no number, an error word.
    std::map<QByteArray, QByteArray> oddReplies;

    // When the instrument answers a setpoint command it took (most say nothing).
    enum class SetpointAnswer {
        None,
        AtOnce,            // right after the command
        BeforeNextReply,   // late: it comes in front of the reply to the next request
        AfterNextReply,    // late: it comes right behind the reply to the next request
    };
    // `text` is the whole answer with its line end.
    void answerSetpoints(SetpointAnswer when, const QByteArray& text);

    // The reply to one request, as answerRequest() gives it; a setpoint answer is added to it.
    QByteArray answer(const QByteArray& request) final;
    // Whether the request answered last was a setpoint command the instrument took.
    bool tookSetpointLast() const { return setpointTaken_; }

protected:
    virtual QByteArray answerRequest(const QByteArray& request) = 0;
    // Takes the number after `prefix` in a request as the new setpoint; false when
    // the request is no such command or carries no number.
    bool takeSetpoint(const QByteArray& request, const QByteArray& prefix);
    // A setpoint command read in the instrument's own way.
    void tookSetpoint(double value);

private:
    SetpointAnswer setpointAnswer_ = SetpointAnswer::None;
    QByteArray setpointAnswerText_;
    bool setpointTaken_ = false;
    QByteArray answerOwed_;
};

// A Thermo Haake bath: "F1" answers the temperature, "S" the setpoint, each as the
// value with two decimals and a three-character unit field before the CR;
// "S  " + hundredths takes a new setpoint and says nothing.
class HaakeInstrument : public SetpointInstrument {
public:
    HaakeInstrument() : SetpointInstrument("\r") {}
    QByteArray answerRequest(const QByteArray& request) override;
};

// A Hart 7012 bath: "t" and "s" answer "t: 25.437 C" and "s: 30.000 C" with CR LF;
// "s=30.5" takes a new setpoint and says nothing.
class Hart7012Instrument : public SetpointInstrument {
public:
    Hart7012Instrument() : SetpointInstrument("\r") {}
    QByteArray answerRequest(const QByteArray& request) override;
};

// A Lauda bath: "IN_SP_00" and "IN_PV_00" answer the setpoint and the temperature
// with two decimals and CR LF, right-aligned in a field that may lead with blanks;
// "OUT_SP_00_" + value takes a new setpoint and says nothing.
class LaudaInstrument : public SetpointInstrument {
public:
    LaudaInstrument() : SetpointInstrument("\r") {}
    int fieldWidth = 0;
    QByteArray answerRequest(const QByteArray& request) override;
};

// A VWR bath: "S ?" and "F ?" answer the setpoint and the temperature with two
// decimals, the unit when one is set ("25.50 C"), and CR LF; "S " + value takes a
// new setpoint and says nothing.
class VwrInstrument : public SetpointInstrument {
public:
    VwrInstrument() : SetpointInstrument("\r") {}
    QByteArray unit;
    QByteArray answerRequest(const QByteArray& request) override;
};

// A Fluke or Hart well, furnace, bath or infrared calibrator. On its SCPI commands
// (requests ended by CR LF) it answers "SOUR:SPO?" with the setpoint, "SOUR:SENS:DATA?"
// with the temperature, "CALC1:DATA?" and "CALC2:DATA?" with the reference sensor and
// user input temperatures, "SENS1:DATA?" and "SENS2:DATA?" with their probe outputs,
// each with three decimals, the unit when one is set, and CR LF; "SOUR:SPO " + value
// and "OUTP:STAT 1" say nothing. On its letter commands (requests ended by CR) "t" and
// "s" answer "t: 25.000 C" and "s: 30.000 C" with CR LF, "READ?" the reference probe
// with three decimals and CR LF; "s=" or "s " + value takes a new setpoint.
class FlukeWellInstrument : public SetpointInstrument {
public:
    explicit FlukeWellInstrument(const QByteArray& terminator = "\r\n") : SetpointInstrument(terminator) {}
    static constexpr double referenceOffset = 0.125;   // the reference sensor reads the bath plus this
    static constexpr double userInput = 18.5;
    static constexpr double probeOutput = 109.73;      // ohms, on either probe
    QByteArray unit;              // after SCPI values
    QByteArray letterUnit = "C";  // in the letter replies
    bool outputOn = false;
    QByteArray answerRequest(const QByteArray& request) override;
};

// A Kambic bath on LF-ended requests: answers "TXD" with its temperatures in the
// firmware's format ("T=25.01 Tset=25.00 PWR=40" or "Tm=25.010 Ts=25.0", each with
// CR LF) and takes "SETTEMP=" + value without a word.
class KambicInstrument : public SetpointInstrument {
public:
    enum class Firmware { New, Old };
    KambicInstrument() : SetpointInstrument("\n") {}
    Firmware firmware = Firmware::New;
    QByteArray answerRequest(const QByteArray& request) override;
};

// A Mensor CPC3000 pressure controller, its pressure in `temperature`: "Setpt?" and
// "A?" answer the setpoint and the channel A pressure as a blank, the value with
// three decimals and CR LF. "Setpt " + value takes a new setpoint, "Vent" and
// "Control" change the mode; none of these is answered.
class MensorInstrument : public SetpointInstrument {
public:
    MensorInstrument() : SetpointInstrument("\r") {}
    QByteArray mode;
    QByteArray answerRequest(const QByteArray& request) override;
};
