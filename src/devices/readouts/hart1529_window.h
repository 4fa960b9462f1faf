#pragma once

#include "devices/common/frames/readout_window.h"

#include <vector>

// The Hart 1529 four-channel readout: "FORM:STAM ON" and "ROUT:SCAN 1,2,3,4" set it up,
// "*IDN?" identifies it, then the four channels are queried in turn, one query per 2 s
// tick, each in its own unit: the channel's unit command goes out just before its query,
// because the instrument keeps one unit for all its channels. A channel on probe output
// is queried "SENSn:DATA?" after a reading, "MEAS? n" after a silent tick. Once
// identified, a tick that finds nothing shows the channel awaited missing and queries
// the next; before, silence is the 10 s time-out.
class THART1529Window : public ReadoutWindow {
public:
    THART1529Window();

    Button*& Button3 = InterfaceButton;
    Button*& Button2 = UnitsApplyButton;   // hidden: units apply, run by the units dialog
    Timer*& Timer1 = pollTimer;
    Label*& Label196 = currentRowLabel;   // the row written last, from 1
    Label* Label16;   // identification
    Label* Label1;    // every complete reply
    Label* Label2;    // "Reading Channel: "
    StringGrid* StringGrid2;   // column 1: the fields of the last reading, from row 1

    // Per channel: 0 Celsius, 1 Fahrenheit, 2 Kelvin, 3 probe output, -1 no unit command.
    std::vector<int> ChannelUnits = std::vector<int>(4, 0);

    void Button3Click() { showDataPage(); }
    void Button2Click() { unitsApplied(); }
    void Timer1Timer() { pollTick(); }
    // The channel whose answer is awaited, from 0; grid row PollStep() + 1.
    int PollStep() const { return pollStep_; }
    bool identified() const { return hartIdentified(); }

protected:
    void unitsApplied() override;
    void prepareStart() override;
    void startCycle() override;
    bool replyFitsStep(int, const QString& reply) const override;
    void parseReply(int, const QString& reply) override;
    void logReply(const QString&) override {}
    void replyRefused(const QString& reply) override;
    int lateAnswerMsFor(const QByteArray& request) const override;
    // A reading (fields that name a channel) or a probe output (one number) is never the
    // acknowledgement of a unit command; anything else may be.
    std::optional<bool> acknowledgementForm(const QString& reply) const override;
    void lateReplyDropped(const QByteArray& bytes) override;
    void continueAfterReply() override {}
    void silentTick() override;
    void restartAfterSilence() override { session().resend(); }
    bool markerOnRow(int row) const override { return row == pollStep_ + 1; }

private:
    void showReading(const QString& reply, bool rawValue);
    // The channel's unit command (none for probe output or none chosen), 50 ms, its query.
    void query(bool probeOutputAsData);

    int pollStep_ = 0;
};
