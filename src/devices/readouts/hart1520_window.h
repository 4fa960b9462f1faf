#pragma once

#include "devices/common/frames/readout_window.h"

// The Hart 1502 thermometer readout: one channel. "*IDN?" first, then "T" after every
// answer; its answers are lines whose signs, digits and points make the reading, shown
// as probe output. Once the instrument has called itself "HART", a 2 s tick that finds
// nothing shows the reading missing and asks again with "T1"; an instrument that never
// does is given the 10 s time-out instead, so it is never waited for for ever.
class THART1520Window : public ReadoutWindow {
public:
    THART1520Window();

    Button*& Button3 = InterfaceButton;
    Button*& Button2 = UnitsApplyButton;   // hidden: the units dialog has no handler for it
    Timer*& Timer1 = pollTimer;
    Label*& Label196 = currentRowLabel;   // the row written last, from 1
    Label* Label16;   // identification
    Label* Label1;    // last reply
    StringGrid* StringGrid2;   // cell (1, 1): the last value

    void Button3Click() { showDataPage(); }
    void Timer1Timer() { pollTick(); }
    bool identified() const { return hartIdentified(); }

protected:
    void prepareStart() override;
    QByteArray pollCommand(int step) override;
    void parseReply(int step, const QString& reply) override;
    // A reading begins with its number, or is a word in its place: an echoed "T1" or noise
    // is no reading.
    bool replyFitsStep(int step, const QString& reply) const override;
    void logReply(const QString&) override {}
    void continueAfterReply() override;
    void silentTick() override;
    bool asksTheSame(const QByteArray& givenUp, const QByteArray& next) const override;
    void restartAfterSilence() override { session().resend(); }

private:
    // After a silent tick the reading is asked as "T1": the same question, so whichever
    // answer comes first is taken.
    bool askAgain_ = false;
};
