#pragma once

#include "sim/setpoint_models.h"

// A Jofra ETC/CTC block: every request is a stuffed frame ended by EOT and checked by
// its CRC (a bad one is counted and not answered). The poll (command 3) is answered
// with the setpoint and the block temperature; the set-temperature frame (command 4)
// takes a new setpoint. The start, close and set frames get no answer unless
// acknowledging is on, when start and set are answered with a frame of their own
// command and no data.
class JofraInstrument : public SetpointInstrument {
public:
    bool acknowledges = false;
    // Replies go out with a wrong CRC (still stuffed, so still framed).
    bool corruptCrc = false;
    // The next polls are answered by a frame of one value (command 29): the block temperature.
    int oneValueAnswers = 0;
    // Every other poll is answered by a frame of one value, the others by both values.
    bool oneValueInTurn = false;
    // Requests refused for a bad CRC or a broken escape.
    int refused = 0;

    qsizetype requestLength(const QByteArray& pending) const override;

protected:
    QByteArray answerRequest(const QByteArray& request) override;

private:
    QByteArray reply(quint8 command, const QByteArray& data) const;

    int polls_ = 0;
};

// A Techne Tecal 700 block. Frames run from STX to ETX (the start's loose ETX bytes
// are heard one at a time and not answered): "I" is answered with the identification
// line, "s" with "s=" and "A" with "A=" + the value in hundredths, each line ended by
// CR LF; "S" + eight hexadecimal digits (the hundredths least significant byte first)
// takes a new setpoint and is answered "S=" + its hundredths only when acknowledging.
class Tecal700Instrument : public SetpointInstrument {
public:
    static constexpr char identification[] = "TECAL 700 V2.10";

    bool acknowledges = false;

    qsizetype requestLength(const QByteArray& pending) const override;

protected:
    QByteArray answerRequest(const QByteArray& request) override;
};

// The dry blocks that speak short ASCII commands, one model at a time. Set commands
// are heard and change the setpoint, and are answered only when acknowledging is on
// (the Techne's echo is its protocol, and always comes).
//
// Selbryn: STX + "GT"/"PG" + CR LF; "GT = " or "PG " + the value in nine characters
//   (" 25.123  ") + CR LF; "ST0+150.00000" sets, acknowledged "OK".
// ASL B-series: "L01S?*" and "L01M?*"; "L01S:" or "L01M:" + four digits + code + "0*"
//   + CR LF (one decimal below 999.95, none above; codes 1/6 and 0/5 for the sign);
//   "L01S#15001*" sets and "L01SI*" confirms, each acknowledged by its echo.
// Techne: "T" alone is answered "TB" + the temperature with two decimals; "o+0050.00"
//   or "S+0050.00" + CR LF sets and is echoed as it came, with CR LF.
// Druck DBC: "*00SN?", "*00OP?", "*00OR?" + CR LF, answered "*00SN=", "*00OP=" or
//   "*00OR=" + the value + LF CR; "*00OP=37.5" + CR LF sets, acknowledged "*00OP=37.5"
//   + LF CR.
// WIKA CTD9300: frames STX ... ETX; "O1" is answered "O1"; "s" in turn "s" + the
//   setpoint and "mB " + the temperature (two decimals), the setpoint first; "S25.00" sets, acknowledged
//   by its echo.
class TextBlockInstrument : public SetpointInstrument {
public:
    enum class Model { Selbryn, AslB, Techne, DruckDbc, WikaCtd9300 };
    static constexpr char druckSerialNumber[] = "1234567";

    explicit TextBlockInstrument(Model model);

    bool acknowledges = false;
    // Druck DBC: the replies come without the "*00" address ("OR=31.25"); ASL B: the
    // readings come without the query before them; as some firmware sends them.
    bool bareReplies = false;

    qsizetype requestLength(const QByteArray& pending) const override;

protected:
    QByteArray answerRequest(const QByteArray& request) override;

private:
    QByteArray selbryn(const QByteArray& request);
    QByteArray aslB(const QByteArray& request);
    QByteArray techne(const QByteArray& request);
    QByteArray druck(const QByteArray& request);
    QByteArray wika(const QByteArray& request);

    Model model_;
    int wikaPolls_ = 0;
};
