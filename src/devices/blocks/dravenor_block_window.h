#pragma once

#include "devices/blocks/dravenor_calibration_page.h"
#include "devices/common/frames/ei_bisynch_setpoint_write.h"
#include "devices/common/transports/protocol_detection.h"
#include "devices/common/frames/setpoint_source_window.h"

#include <memory>

class CheckBox;

// What sets the Dravenor block windows apart.
struct DravenorBlockProfile {
    QString className;
    QString creationTitle;   // the title panel until a page is shown
    QString modelTitle;      // what the page titles begin with
    // The S model: an indicator (address "0022", unit 2) besides the controller, read into row 3.
    bool indicator = false;
    SetpointDigits setpointDigits = SetpointDigits::TwoDecimals;
    // The B model: the grid goes to the link server window, and a Modbus setpoint is
    // written again every 2 s until the block's setpoint row shows it.
    bool feedsLink = false;
    bool repeatsModbusSetpoint = false;
    DravenorCalibrationPage::Model calibrationModel = DravenorCalibrationPage::Model::BModel;
};

// The Dravenor dry blocks and the black-body source: a controller (and on the S model an
// indicator) that answers EI-Bisynch or Modbus RTU, found at the first Start.
//
// EI-Bisynch: one poll outstanding, read every 2 s; a setpoint pauses polling 3 s, goes
// out as a frame and its answer is read 100 ms later, and only then is the next poll sent.
// Modbus RTU: one request outstanding, read every 500 ms, a reply complete by its length
// and checked; a setpoint is written in place of the next read. Silence counts down and
// restarts the window after 10 s with the rows showing -1000.
class DravenorBlockWindow : public SetpointSourceWindow {
public:
    using Protocol = DetectedProtocol;

    explicit DravenorBlockWindow(const DravenorBlockProfile& profile);
    ~DravenorBlockWindow() override;

    Button* Button6;          // hidden: the Modbus start
    Timer* Timer1;            // the answer to an EI-Bisynch setpoint frame
    Timer* ModbusTimer;
    Timer* Timer2 = nullptr;  // B model: the Modbus setpoint repeat
    Label* Label4 = nullptr;  // B model: the Modbus setpoint pending, "NONE" before any
    CheckBox* IAmTheServer = nullptr;   // B model

    Protocol protocol() const { return start_.protocol(); }
    // An EI-Bisynch setpoint is being prepared or its answer awaited (this window only).
    bool sendingSetpoint() const { return eiWrite_.busy(); }
    DravenorCalibrationPage& calibrationPage() { return *calibration_; }

    // Start (`Button9`): the known protocol's start, or detection while none is known.
    void startClicked() override;
    void Button1Click();   // the EI-Bisynch start
    void Button6Click();   // the Modbus start
    void Button8Click(QObject* sender = nullptr) override;
    void Button10Click();  // "Cal": the "Controls" page
    void Timer1Timer() { eiWrite_.answerDue(); }
    void ModbusTimerTimer() { pollTick(); }
    void Timer2Timer();
    void pollTick() override;

protected:
    QByteArray pollCommand(int step) override;
    QString replyText(const QByteArray& bytes) const override;
    // A reply that fails its check (EI-Bisynch BCC, Modbus CRC or frame) is no reply: it
    // is logged and the request's answer is still awaited, so a block that only sends bad
    // replies falls to the watchdog with its rows missing.
    bool replyFitsStep(int step, const QString& reply) const override;
    bool replyFitsRequest(const QByteArray& request, const QString& reply) const override;
    void parseReply(int step, const QString& reply) override;
    void continueAfterReply() override;
    void logCommand(const QByteArray& command) override;
    void logReply(const QString& reply) override;
    bool byteRead(char byte) override;
    void restartAfterSilence() override;
    SetpointCommand setpointCommand(const QString& text) override;
    bool setpointCarried(const QString& text) const override;
    void setpointAnswered(const QString& answer) override;
    void lateReplyDropped(const QByteArray& bytes) override;
    // The answer to an EI-Bisynch setpoint frame, or to a request of the "Controls" page, is
    // that request's own: no reading to log or hand over.
    void replyHandled(const QString& reply) override;
    void prepareStart() override;
    void showMissing(int row) override;
    // The S model's controller and indicator answer at their own addresses (units 1 and 2).
    std::optional<int> stepAddress(int step) const override;
    std::vector<int> rowsMissingAfterSilenceOf(int address) const override;

private:
    enum class After { NextStep, SameStep };

    void useProtocol(Protocol protocol);
    bool modbus() const { return protocol() == Protocol::ModbusRtu; }
    void parseEiReply(int step, const QByteArray& frame);
    void parseModbusReply(int step, const QByteArray& reply);
    // A Modbus reading stored: the datalogger, the link, every tenth a trend point.
    void forwardModbusReading();
    // Goes on with the requests of the "Controls" page, and with the cycle once they are done.
    void serveCalibrationRequests();

    DravenorBlockProfile profile_;
    std::unique_ptr<DravenorCalibrationPage> calibration_;
    EiBisynchSetpointWrite eiWrite_;
    ProtocolStart start_;
    Timer* eiTimer_ = nullptr;   // reads an EI-Bisynch instrument
    After after_ = After::NextStep;
    QString replyLine_;
    int modbusReadings_ = 0;
};
