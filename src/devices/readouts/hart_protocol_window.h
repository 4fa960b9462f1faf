#pragma once

#include "devices/readouts/hart_protocol.h"
#include "devices/readouts/rform_window.h"

// A HART field device behind a HART modem, read as primary master: the identity once
// per start (command 0, short frame), then the primary variable with its unit (command
// 1) and the loop current (command 2) in turns, in long frames to the address the
// identity gave. The command asked for is also the grid row its reply fills; a reply
// that fails its checks is logged and asked for again. The rows are always logged.
class THartProtocolWindow : public RFormWindow {
public:
    THartProtocolWindow();

    // The long-frame command asked for next (1 or 2), the row its reply fills.
    int command() const { return command_; }
    // What the identity gave: the five address bytes and the preambles before each long frame.
    const HartProtocol::Identity& identity() const { return identity_; }
    void pollTick() override;

protected:
    void startCycle() override;
    QByteArray pollCommand(int step) override;
    int writePollCommand(const QByteArray& command) override;
    QString replyText(const QByteArray& bytes) const override { return QString::fromLatin1(bytes); }
    void lineReceived(const QString& reply) override;
    // The log shows what a reply held as its own lines.
    void logReply(const QString&) override {}
    void continueAfterReply() override;
    void restartAfterSilence() override;
    double trendValue(int row) const override;

private:
    void identityReceived(const QByteArray& reply);
    void readingReceived(const QByteArray& reply);

    int command_ = HartProtocol::ReadPrimaryVariable;
    HartProtocol::Identity identity_{QByteArray(5, '\0'), HartProtocol::defaultPreambles};
};
