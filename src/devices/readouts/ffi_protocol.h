#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The Riventa FFi2 and FFi3 instruments, Modbus RTU slaves 1 to 20 on one line: two
// input registers per reading (function 4), a float or, for the FFi2's pressure
// registers, a signed 32-bit integer, most significant byte first.
namespace FfiProtocol {

constexpr int highestAddress = 20;

enum class Model { FFi2, FFi3 };
enum class Quantity { Temperature, Pressure };   // the FFi3 reads temperature only

// The input register a step reads: step 1 the first of the pair, step 2 the second
// (80 and 82 for temperature, 38 and 40 for pressure).
quint16 readRegister(int step, Quantity quantity);
// The read request of an address and step. With the test box ticked the FFi2 asks the
// same address for register 8002h, the FFi3 asks slave 1 for register 2.
QByteArray readRequest(Model model, quint8 address, int step, Quantity quantity, bool testBox);
// The setpoint write to slave 1: two registers from 8004h holding the float.
QByteArray setpointWrite(float setpoint);

struct Reading {
    enum class Verdict {
        Accepted,
        Exception,   // an exception reply of the slave asked: its rows show -1000
        Refused,     // a wrong length, count or CRC
        NotTheAnswer,   // a sound frame of another slave or function (a late reply)
    };
    Verdict verdict = Verdict::Refused;
    double value = 0;
};
// A complete reply checked against the request it answers.
Reading parseReply(const QByteArray& reply, const QByteArray& request, Quantity quantity);

}
