#pragma once

#include "devices/common/frames/ei_bisynch_setpoint_write.h"
#include "devices/common/transports/protocol_detection.h"
#include "devices/common/frames/setpoint_source_window.h"
#include "devices/common/codecs/setpoint_value_text.h"

// The registers the Modbus cycle reads and writes.
struct ModbusRegisters {
    quint16 setpoint;
    quint16 processValue;
    quint16 setpointWrite;
};

// What sets apart the windows that run the EI-Bisynch and Modbus RTU engine.
struct BisynchModbusProfile {
    using Protocol = DetectedProtocol;
    Protocol protocolAtCreation = Protocol::Unknown;   // Unknown: detected at the first start
    bool controlsOnBarDoubleClick = false;             // a double click on the bar shows "Controls"
    // A cycle silent for 10 s after its last poll or request restarts, and quiet
    // ticks before that count down. Without it a quiet Modbus tick restarts at once
    // and a quiet EI-Bisynch cycle waits for Start Device.
    bool watchdog = false;

    // EI-Bisynch
    enum class ValueCleanUp { ZeroAfterTrailingPoint, SpacesRemoved };
    ValueCleanUp cleanUp = ValueCleanUp::ZeroAfterTrailingPoint;
    SetpointDigits setpointDigits = SetpointDigits::TwoDecimals;
    bool writeLineShowsSetpoint = true;   // "Sending setpoint " + the edit, else "Sending setpoint"
    bool logsOtherWriteAnswers = true;    // "SP Response " + the answer, besides ACK and NAK

    // Modbus RTU
    enum class ModbusValue {
        Float,            // function 04 of two registers, written by function 16
        TenthsRegister,   // function 03 of one register in tenths, written by function 06
    };
    ModbusValue modbusValue = ModbusValue::Float;
    // The floating-point copies of the setpoint and the process value.
    ModbusRegisters registers = {0x8004, 0x8002, 0x8004};
    QString rowFormats[2] = {QStringLiteral("0.0000000"), QStringLiteral("0.0000000")};
    int modbusTimerMs = 500;
    bool logsRequests = false;
    QList<QByteArray> framesBeforeCycle;   // written 100 ms apart before the first request of a start
};

// A controller or bath that answers EI-Bisynch or Modbus RTU. Its first Start Device
// finds out which; the cycle then shows the setpoint in row 1 and the process value
// in row 2, and Send writes the setpoint: EI-Bisynch at once after a 3 s pause in
// which other windows go on, Modbus RTU in place of the next read.
class BisynchModbusWindow : public SetpointSourceWindow {
public:
    using Protocol = BisynchModbusProfile::Protocol;

    BisynchModbusWindow(const QString& className, const QString& title, const BisynchModbusProfile& profile);

    Button* Button6;   // hidden: the Modbus start
    Timer* Timer1;     // the answer to an EI-Bisynch write
    Timer* ModbusTimer;

    Protocol protocol() const { return start_.protocol(); }
    bool writePending() const { return writePending_; }

    // Start Device (`Button9`): the known protocol's start, or detection while none is known.
    void startClicked() override;
    // The EI-Bisynch start with the interface title; the poll after the first asks "PV".
    void Button1Click();
    void Button6Click() { runStart(); }
    void Button8Click(QObject* sender = nullptr) override;
    void Timer1Timer() { eiWrite_.answerDue(); }
    void ModbusTimerTimer() { pollTick(); }
    void pollTick() override;

protected:
    virtual ModbusRegisters modbusRegisters() const;

    QByteArray pollCommand(int step) override;
    QString replyText(const QByteArray& bytes) const override;
    // Only a frame that passes its check answers the request: EI-Bisynch its check byte,
    // Modbus RTU the sound answer or the instrument's exception.
    bool replyFitsStep(int step, const QString& reply) const override;
    void parseReply(int step, const QString& reply) override;
    void continueAfterReply() override;
    void logCommand(const QByteArray& command) override;
    void logReply(const QString& reply) override;
    bool byteRead(char byte) override;
    void replyTimedOut() override;
    void restartAfterSilence() override;
    void lateReplyDropped(const QByteArray& bytes) override;
    // The answer to an EI-Bisynch setpoint frame is the write's own: no reading to log or hand over.
    void replyHandled(const QString& reply) override;
    void prepareStart() override;
    void startCycle() override;
    void reportOpenFailure() override;
    bool setpointCarried(const QString& text) const override;
    std::optional<SetpointRange> carriedSetpoints() const override;
    std::optional<QString> setpointRefusal(const QString& text) const override;

private:
    enum class After { NextStep, SameStep };

    void useProtocol(Protocol protocol);
    // The function the Modbus cycle reads its registers with.
    quint8 readFunction() const;
    std::optional<double> setpointToWrite(const QString& text) const;
    std::optional<QByteArray> modbusWrite(double value) const;
    void parseEiReply(const QByteArray& frame);
    void parseModbusReply(int step, const QByteArray& reply);
    void logBeyondLimit(const QString& line);

    BisynchModbusProfile profile_;
    EiBisynchSetpointWrite eiWrite_;
    ProtocolStart start_;
    Timer* eiTimer_ = nullptr;   // reads an EI-Bisynch instrument
    bool askSetpointNext_ = false;
    bool lastPollAskedSetpoint_ = false;
    bool writePending_ = false;
    bool writeAnswerAwaited_ = false;
    int modbusReadings_ = 0;
    After after_ = After::NextStep;
    QString replyLine_;
    int pollsSent_ = 0;
    int pollsAtReply_ = 0;
};
