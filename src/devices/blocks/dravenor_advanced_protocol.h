#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The Dravenor Advanced block over Modbus/TCP: four blocks of 8 holding registers read
// in turn, each value an IEEE single over two registers, most significant byte first.
//
//   step  start   grid rows
//   0     8400h   2 "Proc Var" (8400h-8401h), 1 "Setpoint" (8404h-8405h)
//   1     8200h   3 "Chan 1"
//   2     8208h   4 "Chan 2"
//   3     8210h   5 "Chan 3"
namespace DravenorAdvanced {

constexpr int port = 502;
constexpr int pollSteps = 4;
constexpr quint16 registersPerRead = 8;
constexpr quint16 setpointRegister = 0x8404;

quint16 startRegister(int pollStep);
// 0, 1, 2, 3, 0, ...
int nextPollStep(int pollStep);
// Unit 1, or 255 once the connection has been retried with it.
quint8 unitFor(bool fallbackUnit);

// The read of a step: 12 bytes, transaction "46", function 3, 8 registers.
QByteArray readRequest(int pollStep, bool fallbackUnit);
// The write of a setpoint typed with the locale decimal separator: 17 bytes,
// transaction "47", function 16, two registers from 8404h. None for a text that is no
// number or a value a single cannot hold.
std::optional<QByteArray> setpointWrite(const QString& setpointText, bool fallbackUnit);

// The rows a step's reply fills, in the order rowsOfRead gives them; an exception
// reply writes the missing reading into these.
QList<int> rowsOfStep(int pollStep);

// The two singles a row takes from an accepted read's 16 register bytes: A from the
// first register pair, B from the third (start + 4).
struct ReadValues {
    float a = 0;
    float b = 0;
};
ReadValues readValues(const QByteArray& registerData);

// The grid texts of an accepted read: "0.000" with the locale separator, the missing
// reading (-1000) for a value that is no number or infinite. Step 0 gives row 2 from A
// and row 1 from B; the other steps their row from A.
struct RowValue {
    int row = 0;
    QString value;
    bool operator==(const RowValue&) const = default;
};
QList<RowValue> rowsOfRead(int pollStep, const QByteArray& registerData);

}
