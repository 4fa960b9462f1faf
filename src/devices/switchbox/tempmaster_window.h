#pragma once

#include "devices/common/frames/thermometer_window.h"
#include "devices/switchbox/tempmaster_protocol.h"

#include <array>

class GroupBox;
class RadioButton;

// The Tempmaster two-input thermometer, and the model its Labcal Plus sibling is built
// on: a fixed cycle of one command at a time (select an input, its units, measure
// it; then the other input), the next command a while after the reply to the last.
// Readings fill rows "A0" and "B0". An instrument that falls silent is asked again
// from the first command, and its rows show -1000 until it answers.
class TTempmasterWindow : public ThermometerWindow {
public:
    TTempmasterWindow();

    Timer* Timer1;   // the next command, a while after the last reply
    Timer* Timer3;   // reply reader, runs while a reply is awaited
    Label* Label1;   // input read last
    Label* Label4;   // last value of A, "-1000" after a bad status
    Label* Label5;   // last value of B
    Label* Label16;  // last reply with a good status
    // Hidden units of input A (Celsius, Fahrenheit, Kelvin, ohms) and of input B; the
    // units dialog selects one, which runs its handler.
    GroupBox* GroupBox1;
    GroupBox* GroupBox2;
    RadioButton* RadioButton3;
    RadioButton* RadioButton6;
    RadioButton* RadioButton7;
    RadioButton* RadioButton1;
    RadioButton* RadioButton2;
    RadioButton* RadioButton5;
    RadioButton* RadioButton17;
    RadioButton* RadioButton18;
    // Sensor types of inputs A and B, where the model has them; else null.
    ComboBox* ComboBox1 = nullptr;
    ComboBox* ComboBox4 = nullptr;

    QString UnitTextA = QStringLiteral("CEL");
    QString UnitTextB = QStringLiteral("CEL");
    bool ReadingExpected = false;

    void Timer1Timer();
    void Button2Click() override;
    void BuildChannelList();
    // A units choice for an input: its units command from the next time the cycle
    // reaches it, its units text from its next reading.
    void chooseUnits(TempmasterProtocol::Input input, int units);

protected:
    TTempmasterWindow(const QString& className, const TempmasterProtocol::Model& model);

    // The rows and their flags are the channel list's, built once the port is open.
    void prepareStart() override {}
    void startCycle() override;
    QByteArray pollCommand(int step) override;
    // A command's reply is its status digit and carries no value; an echo of the command or
    // noise on the line answers nothing.
    bool replyFitsStep(int step, const QString& reply) const override;
    void parseReply(int step, const QString& reply) override;
    void continueAfterReply() override;
    void restartAfterSilence() override;
    void logCommand(const QByteArray& command) override;
    void logReply(const QString&) override {}

private:
    void buildStatusPanel();
    void buildUnitButtons();
    void buildSensorTypePage();
    void sendStep();
    void store(const QString& valueText);
    int sensorType(TempmasterProtocol::Input input);

    const TempmasterProtocol::Model& model_;
    std::array<QString, 2> unitsCommands_;
    std::array<int, 2> sensorTypes_{TempmasterProtocol::prtItem, TempmasterProtocol::prtItem};
    TempmasterProtocol::Input reading_ = TempmasterProtocol::Input::A;
};
