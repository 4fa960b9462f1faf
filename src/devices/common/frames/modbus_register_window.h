#pragma once

#include "devices/common/codecs/modbus_rtu.h"
#include "devices/common/frames/setpoint_source_window.h"
#include "devices/common/widgets/traffic_log.h"

// What sets apart the baths that are read one Modbus RTU holding register at a time.
struct ModbusRegisterProfile {
    LineSettings line;
    TrafficLog::Placement logPlacement = TrafficLog::Placement::Append;
    // Every request goes out twice, the first copy with a pause after each byte;
    // false: only the first request of a start does.
    bool everyRequestTwice = false;
    // A tick without any byte restarts the window; false: the same register is asked again.
    bool restartWhenSilent = false;
    int handOversPerTrendPoint = 1;
};

// A bath whose set value, process value and settings are holding registers of slave 1,
// read in turn with function 03 at every tick of `ModbusTimer` and held in tenths of a
// degree as signed 16-bit numbers. A setpoint goes out (function 06) before the read
// that follows Send. A reply is taken only when it is the sound answer to the request.
class ModbusRegisterWindow : public SetpointSourceWindow {
public:
    ModbusRegisterWindow(const QString& className, const QString& title, const ModbusRegisterProfile& profile);

    Timer* ModbusTimer;

    void ModbusTimerTimer() { pollTick(); }

    static constexpr quint8 slave = 1;
    // What the register's signed tenths carry.
    static constexpr SetpointRange registerSetpoints{-3276.8, 3276.7, 1};
    // " <1> <3> <16>": each byte as its decimal value.
    static QString byteList(const QByteArray& bytes);

protected:
    // The register a step reads, and the one a setpoint is written to.
    virtual quint16 registerOf(int step) const = 0;
    virtual quint16 setpointRegister() const = 0;
    // A sound answer of a step: the register's value.
    virtual void registerRead(int step, qint16 raw) = 0;
    // The log name of a step's request: a doubled request is logged as name + " Out: "
    // and its bytes, one sent once as singleRequestLine says.
    virtual QString requestTag(int step) const = 0;
    virtual QString singleRequestLine(int step, const QByteArray& request) const;
    // The value written for a setpoint; none when the text gives no register value.
    virtual std::optional<double> setpointValue(double typed) const { return typed; }

    // Hands the readings over and, at the profile's pace, adds a trend point.
    void handOverReading();
    // Bytes read at the last tick with anything to read.
    int bytesAtTick() const { return bytesAtTick_; }
    // The count of bytes read at a tick has changed (0 after a silent one).
    virtual void bytesAtTickChanged() {}

    QByteArray pollCommand(int step) override;
    int writePollCommand(const QByteArray& command) override;
    QString replyText(const QByteArray& bytes) const override;
    bool byteRead(char byte) override;
    bool replyFitsStep(int step, const QString& reply) const override;
    int answersIn(int step, const QString& reply) const override;
    void parseReply(int step, const QString& reply) override;
    void replyRefused(const QString& reply) override;
    void logCommand(const QByteArray& command) override;
    void logReply(const QString& reply) override;
    void lateReplyDropped(const QByteArray& bytes) override;
    SetpointCommand setpointCommand(const QString& text) override;
    bool setpointCarried(const QString& text) const override;
    std::optional<SetpointRange> carriedSetpoints() const override { return registerSetpoints; }
    std::optional<QString> setpointRefusal(const QString& text) const override;
    void replyTimedOut() override;
    void prepareStart() override;
    void reportOpenFailure() override;

private:
    // The register value of a setpoint text; none when the register cannot hold it.
    std::optional<qint16> setpointTenths(const QString& text) const;
    // What everything read at a tick holds for the request it answers (lastRequest).
    ModbusRtu::TickFrames tickAnswers(const QString& reply) const;
    bool sendsTwice() const { return pacedCopyDue_ || profile_.everyRequestTwice; }
    // Logs what was read at the tick, with its byte count.
    void showTick(const QString& reply);

    ModbusRegisterProfile profile_;
    bool pacedCopyDue_ = false;
    int bytesCounted_ = 0;
    int bytesAtTick_ = 0;
    int handOvers_ = 0;
};
