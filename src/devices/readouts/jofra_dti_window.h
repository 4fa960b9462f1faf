#pragma once

#include "devices/common/frames/thermometer_window.h"

class RadioButton;

// The Jofra DTI-1000 reference thermometer: after its identification, requests "a"
// (resistances) and "b" (temperatures) take turns, each 750 ms after the reply to
// the one before. Every reply refreshes both rows from the latest values of both,
// each channel showing ohms or degrees as its "Labcal" page choice says.
class TJofraDTIWindow : public ThermometerWindow {
public:
    TJofraDTIWindow();

    Timer* Timer1;   // the next request, once
    Timer* Timer3;   // reply reader
    Label* Label16;  // identification
    Label* Label4;   // last reply to "a"
    Label* Label5;   // last reply to "b"
    Label* Label24;  // channel A and B values of the last reply to "a"
    Label* Label25;
    Label* Label6;   // channel A and B values of the last reply to "b"
    Label* Label7;
    RadioButton* RadioButton3;    // channel A in degrees
    RadioButton* RadioButton1;    // channel A in ohms
    RadioButton* RadioButton2;    // channel B in degrees
    RadioButton* RadioButton18;   // channel B in ohms

    void Timer1Timer();
    void Timer3Timer() { pollTick(); }

protected:
    void startCycle() override;
    QByteArray pollCommand(int step) override;
    QString replyText(const QByteArray& bytes) const override;
    void parseReply(int step, const QString& reply) override;
    void logReply(const QString&) override {}
    void continueAfterReply() override;
    void restartAfterSilence() override;
    void unitsCellClicked(int row) override;

private:
    void buildLabels();
    void buildLabcalPage();
    void showReading(int step, const QByteArray& reply);
};
