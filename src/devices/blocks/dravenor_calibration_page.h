#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

class CheckBox;
class Edit;
class InstrumentConnection;
class Label;
class MdiFrame;
class Memo;
class PollSession;
class QWidget;
class StringGrid;
class TrafficLog;

// The service side of a Dravenor block's "Controls" page: one-shot request boxes that
// read or write the serial number, set register 533 and read the user-calibration
// parameters into the datalogger. The boxes are ticked by the user or by the
// datalogger's block-service panel; the window carries the ticked requests out in its
// Modbus cycle, right after a setpoint reading, and clears each box as its request goes.
// The parameter table, fifteen reads of which each may be answered seconds late, goes
// through the window's poll session: the window's ticks read its answers, so the program
// goes on meanwhile, and the cycle's next poll waits until the table is read.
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
    Label* TableReadLabel;   // the rows of the table still to be read, while it is read
    Label* Label4 = nullptr;           // S model: "Setpoint"
    StringGrid* StringGrid2 = nullptr; // S model: "Point", "Setpoint", "Value"

    Model model() const { return model_; }
    // Whether any box asks for something this model carries out.
    bool requestsTicked() const;
    // Carries out the ticked requests before the parameter table, in their order, on `link`
    // (Modbus RTU at 9600 8N1, open), logging the traffic into `log` and the register writes
    // into Memo2. The waits are plain sleeps, as the instrument needs them; a read's answer is
    // waited for until it has come or can no longer come, so no answer meets a later request.
    // What is read goes to every child of `frame` captioned exactly "Datalogger". A serial
    // number the datalogger does not hold as 8 digits is not written; the user is told and
    // the cycle goes on. False when the line took no request (the port is gone): the
    // window's cycle must not go on in this tick.
    bool runRequests(InstrumentConnection& link, TrafficLog& log, MdiFrame* frame);

    // ---- the parameter table
    enum class TableRead {
        Reading,   // a parameter's answer is awaited, or its read waits to go out
        Read,      // the table is in the datalogger: the cycle goes on
        Ended,     // a Start, a restart or a close ended the read, or the line took no request
    };
    // Begins the read of the table a box asks for ("CalCoeffs C" unit 1, "CalCoeffs I" unit
    // 2; both ticked: unit 2) and clears both boxes; false when neither is ticked. A read
    // begun before and not ended is given up.
    bool beginTableRead(PollSession& session);
    // Goes on with the read, at every tick of the window once the session has read what came:
    // takes the answer of the parameter asked, or gives it up once it can no longer come,
    // and asks the next. The parameters are asked one at a time in table order, none while
    // an answer to an earlier request may still come. A parameter that got no answer shows
    // missing (-1000), and a unit that left a read unanswered is not asked the rest. Once
    // the last is read, the table goes to every child of `frame` captioned exactly
    // "Datalogger". A new generation of the session ends the read, leaving the datalogger as it was.
    TableRead readTable(PollSession& session, TrafficLog& log, MdiFrame* frame);
    bool tableBeingRead() const { return table_ != nullptr; }
    // Whether `request` is the parameter read whose answer the table awaits.
    bool awaits(const QByteArray& request) const;

private:
    struct Table;
    void endTableRead();
    void showRowsToRead();

    Model model_;
    std::shared_ptr<Table> table_;
};
