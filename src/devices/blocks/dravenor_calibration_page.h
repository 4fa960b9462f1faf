#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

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
// Modbus cycle, right after a setpoint reading, and clears each box as its request is
// taken. Every request goes through the window's poll session, each answered through its
// own route: the window's ticks read the answers, so the program goes on meanwhile (an
// answer may come seconds late), and the cycle's next poll waits until they are done.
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

    // ---- the requests, carried out in the window's Modbus cycle after a setpoint reading
    enum class Progress {
        Underway,   // an answer is awaited, or a request waits to go out
        Done,       // every request is carried out: the cycle goes on
        Ended,      // a Start, a restart or a close ended them, or the line took no request
    };
    // Takes the ticked requests, in their order: serial number reads and writes, register
    // 533, and the parameter table ("CalCoeffs C" unit 1, "CalCoeffs I" unit 2; both
    // ticked: unit 2). Each box is cleared as its request is taken; a serial number the
    // datalogger does not hold as 8 digits is not written, and the user is told once the
    // requests are done. False when no box asks for anything this model carries out.
    // Requests begun before and not ended are given up.
    bool beginRequests(PollSession& session, MdiFrame* frame);
    // Goes on with the requests, at every tick of the window once the session has read what
    // came: takes the answer of the request asked, or gives it up once it can no longer come,
    // and asks the next. Every request is an exchange of the session, asked one at a time
    // and none while an answer to an earlier request may still come, so no answer is ever
    // taken for another's: a Modbus answer does not say which registers it holds. What is
    // read goes to every child of `frame` captioned exactly "Datalogger". Of the table, a
    // parameter that got no answer shows missing (-1000), and a unit that left a read
    // unanswered is not asked the rest. A new generation of the session ends the requests,
    // leaving the datalogger as it was.
    Progress carryOn(PollSession& session, TrafficLog& log, MdiFrame* frame);
    bool underway() const { return work_ != nullptr; }
    // Whether `reply` is the answer to `request`, a request of this page whose answer is
    // awaited; none when `request` is no such request.
    std::optional<bool> answers(const QByteArray& request, const QByteArray& reply) const;

private:
    struct Request;
    struct Work;
    // Asks `request` through the session; false when nothing could be sent.
    bool ask(PollSession& session, TrafficLog& log, Request request);
    // The table's next parameter asked, or the table to the datalogger once it is read.
    Progress tableStep(PollSession& session, TrafficLog& log, MdiFrame* frame);
    void endRequests();
    void showRowsToRead();

    Model model_;
    std::shared_ptr<Work> work_;
};
