#pragma once

#include "devices/common/frames/setpoint_source_window.h"

#include <optional>

// The Druck DBC dry block: its serial number once, then setpoint and block temperature
// in turn; a setpoint is written at once while polling pauses, and Timer1 collects its
// answer and resumes polling.
class TDruckDBCWindow : public SetpointSourceWindow {
public:
    TDruckDBCWindow();

    Timer* Timer1;   // the answer to a setpoint command

    void Button8Click(QObject* sender = nullptr) override;
    void Timer1Timer();

protected:
    QByteArray pollCommand(int step) override;
    bool setpointCarried(const QString& text) const override;
    bool replyFitsStep(int step, const QString& reply) const override;
    void parseReply(int step, const QString& reply) override;
    void continueAfterReply() override;
    void prepareStart() override;
    // The answer to a setpoint command is logged by Timer1 alone: it is no reading.
    void replyHandled(const QString& reply) override;

private:
    // The setpoint command asked through the session, once nothing owed could be taken for
    // its answer.
    void writeSetpoint(const QByteArray& command);

    // From Send until Timer1 has logged the setpoint command's answer.
    bool setpointAwaited_ = false;
    std::optional<QString> setpointAnswer_;
};
