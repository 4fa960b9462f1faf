#pragma once

#include "devices/common/frames/setpoint_source_window.h"

class RadioButton;

// The Anville 4xx dataloggers: one request brings every channel in one line. The
// model is chosen at creation by the hidden "Type" (4x0, 4x5) and "Channels" (8, 16)
// buttons: the type decides the line settings, the channel count the request and rows.
class TAnville415Window : public SetpointSourceWindow {
public:
    TAnville415Window();

    Button* Button6;              // Interface: shows the readings
    Label* Label2;                // the last line received
    Label* Label3;                // the device name the titles begin with
    RadioButton* RadioButton1;    // type "4x0"
    RadioButton* RadioButton2;    // type "4x5"
    RadioButton* RadioButton3;    // "8" channels
    RadioButton* RadioButton4;    // "16" channels
    Timer* AnvilleTimer;

    void Button6Click() { showDataPage(); }
    void AnvilleTimerTimer() { pollTick(); }

    QString modelTitle() const override;

protected:
    void prepareStart() override;
    void startCycle() override;
    QByteArray pollCommand(int step) override;
    void logCommand(const QByteArray& command) override;
    void parseReply(int step, const QString& line) override;
    // Only a reading line answers the request: a line before it is shown and the read goes on.
    bool replyFitsStep(int step, const QString& line) const override;
    void replyRefused(const QString& line) override;
    // Without the line feed an echo of the request (ended CR LF) leaves ahead of the next line.
    QString replyText(const QByteArray& bytes) const override;

private:
    int channels() const;
};
