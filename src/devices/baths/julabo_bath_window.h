#pragma once

#include "devices/common/instrument_window.h"

class Button;
class CheckBox;
class ComboBox;
class Edit;
class Label;
class Memo;
class PaintBox;
class Panel;
class StringGrid;
class Timer;

// A Julabo calibration bath: reads its temperature and setpoint, sends it the
// setpoint every cycle and switches its circulator.
class TJulaboBathWindow : public InstrumentWindow {
public:
    TJulaboBathWindow();

    Panel* Panel1;
    Panel* Panel2;
    Panel* Panel3;
    Button* Button1;    // Start
    Button* Button2;    // Graph
    Button* Button4;    // Remove
    Button* Button7;    // Interface: shows the readings
    Button* Button30;   // hidden "Run": the start routine
    Button* Button5;    // hidden: the tips toggle
    CheckBox* CheckBox1;   // "Circulator"
    Label* Label196;    // current row
    Label* Label197;    // last process value
    Label* Label198;
    Label* Label199;    // last setpoint
    Label* Label200;
    Memo* Memo1;
    StringGrid* StringGrid1;
    Panel* Panel4;      // graph controls
    ComboBox* ComboBox1;   // range presets
    ComboBox* ComboBox4;   // label format
    Edit* Edit4;        // Max
    Edit* Edit5;        // Min
    Button* Button3;    // Apply
    PaintBox* PaintBox1;
    Edit* Edit1;        // setpoint sent at every cycle
    Button* Button8;    // Send
    Timer* BlockTimer;

    void Button1Click() { startClicked(); }
    void Button30Click() { runStart(); }
    void Button7Click() { showDataPage(); }
    void Button2Click() { showGraphPage(); }
    void Panel1Click() { showInterfacePage(); }
    void Button4Click() { removeClicked(); }
    void Button5Click() { toggleBalloonTips(); }
    // The setpoint goes out with every cycle, so Send has nothing to do.
    void Button8Click(QObject* sender = nullptr) override { Q_UNUSED(sender); }
    void BlockTimerTimer() { pollTick(); }
    void SendNextPollCommand() override;

protected:
    QByteArray pollCommand(int step) override;
    void parseReply(int step, const QString& reply) override;

private:
    // A setpoint too long for the command is reported once per text, not every cycle.
    QString refusedSetpoint_;
    bool reportRefusal_ = false;
};

// Makes the window creatable from the palette.
void registerJulaboBathWindow();
