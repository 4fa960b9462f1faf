#pragma once

#include "sim/setpoint_simulator.h"

// The dry blocks that speak short ASCII commands, one model at a time. Silence, late,
// split and extra replies come from the harness; set commands are heard and change
// the setpoint, and are answered only when acknowledging is on (the Techne's echo is
// its protocol, and always comes).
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
class TextBlockSimulator : public SetpointSimulator {
public:
    enum class Model { Selbryn, AslB, Techne, DruckDbc, WikaCtd9300 };
    static constexpr char druckSerialNumber[] = "1234567";

    explicit TextBlockSimulator(Model model, double temperature = 20.0, double setpoint = 20.0);
    ~TextBlockSimulator() override;

    void setAcknowledges(bool on);

protected:
    qsizetype requestLength(const QByteArray& pending, const QByteArray& terminator) override;
    QByteArray answerRequest(const QByteArray& request) override;

private:
    QByteArray selbryn(const QByteArray& request);
    QByteArray aslB(const QByteArray& request);
    QByteArray techne(const QByteArray& request);
    QByteArray druck(const QByteArray& request);
    QByteArray wika(const QByteArray& request);

    Model model_;
    bool acknowledges_ = false;
    int wikaPolls_ = 0;
};
