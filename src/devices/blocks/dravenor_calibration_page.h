#pragma once

#include <QString>

class CheckBox;
class Edit;
class InstrumentConnection;
class Label;
class MdiFrame;
class Memo;
class QWidget;
class StringGrid;
class TrafficLog;

// The service side of a Dravenor block's "Controls" page: one-shot request boxes that
// read or write the serial number, set register 533 and read the user-calibration
// parameters into the datalogger. The boxes are ticked by the user or by the
// datalogger's block-service panel; the window carries the ticked requests out in its
// Modbus cycle, right after a setpoint reading, and clears each box as its request goes.
class DravenorCalibrationPage {
public:
    // The B model is one controller (unit 1); the S model and the black-body source add
    // an indicator at unit 2.
    enum class Model { BModel, SModel };

    // Builds the page's components on `page` (the window's "Controls" page), below the
    // setpoint entry the window places itself. They are named as the datalogger finds them.
    DravenorCalibrationPage(QWidget* page, Model model);

    CheckBox* CheckBox1;   // "Controller": serial number read, unit 1
    CheckBox* CheckBox2;   // "Indicator": serial number read, unit 2
    CheckBox* CheckBox3;   // "WriteC": serial number write, unit 1
    CheckBox* CheckBox4;   // "WriteI": serial number write, unit 2
    CheckBox* CheckBox5;   // "UserCal": nothing sets it
    CheckBox* CheckBox6;   // "Send533=1"
    CheckBox* CheckBox7;   // "CalCoeffs C"
    CheckBox* CheckBox8;   // "CalCoeffs I"
    Memo* Memo2;           // the register writes
    Label* Label3;
    Edit* Edit2;
    Edit* Edit3;
    Label* Label4 = nullptr;           // S model: "Setpoint"
    StringGrid* StringGrid2 = nullptr; // S model: "Point", "Setpoint", "Value"

    Model model() const { return model_; }
    // Whether any box asks for something this model carries out.
    bool requestsTicked() const;
    // Carries out the ticked requests in their order on `link` (Modbus RTU at 9600 8N1,
    // open), logging the traffic into `log` and the register writes into Memo2. The waits
    // are plain sleeps, as the instrument needs them; a read's answer is waited for until
    // it has come or can no longer come, so no answer meets a later request. A parameter
    // that got no answer shows missing (-1000), and a unit that left a read unanswered is
    // not asked the rest of its table. What is read goes to every child of
    // `frame` captioned exactly "Datalogger". A serial number the datalogger does not
    // hold as 8 digits is not written; the user is told and the cycle goes on. False
    // when the line took no request (the port is gone): the window's cycle must not go
    // on in this tick.
    bool runRequests(InstrumentConnection& link, TrafficLog& log, MdiFrame* frame);

private:
    Model model_;
};
