#pragma once

#include "devices/common/setpoint_source_window.h"

class CheckBox;
class RadioButton;

// The Fluke 6109A/7109A portable bath and, without its user channels, the 9118A
// furnace: polls the setpoint and the process value, on the bath's P model also the
// reference sensor and the user input whose boxes are ticked, and writes a new
// setpoint before the poll that follows Send.
class TFluke6109WellWindow : public SetpointSourceWindow {
public:
    TFluke6109WellWindow();

    Label* Label3;               // the model title
    CheckBox* CheckBox1;         // "Reference Probe (P model)": four steps, four trend rows
    CheckBox* CheckBox2;         // "Reference Sensor": step 2, row 3
    CheckBox* CheckBox3;         // "User Input": step 3, row 4
    RadioButton* RadioButton1;   // reference sensor as temperature
    RadioButton* RadioButton2;   // reference sensor as probe output
    RadioButton* RadioButton3;   // user input as temperature
    RadioButton* RadioButton4;   // user input as probe output

    void Button5Click();         // "User Channels"

protected:
    QByteArray pollCommand(int step) override;
    bool replyFitsStep(int step, const QString& reply) const override;
    void parseReply(int step, const QString& reply) override;
    void prepareStart() override;
    void startCycle() override;
};
