#pragma once

#include "devices/precision/pyxant_bridge_window.h"

class ComboBox;

// The Pyxant bridge on its own: expansions A and B read from the start reply, a
// front-panel reading mode, poll and command intervals, a trend graph and an output
// page that converts a channel's readings to temperature.
class TPyxantWindow : public PyxantBridgeWindow {
public:
    TPyxantWindow();

    CheckBox* CheckBox3;       // "Front panel readings"
    StringGrid* StringGrid2;   // output page: channel, conversion choice, value
    Panel* Panel6;             // the conversion chooser
    ComboBox* ComboBox1;
    Button* BitBtn1;           // accept
    Button* BitBtn2;           // cancel

    void Button8Click();
    void StringGrid2DblClick();
    void BitBtn1Click();
    void BitBtn2Click();
    void RadioButton55Click() { functionRule(Chans10); }
    void RadioButton77Click() { functionRule(Chans20); }
    void RadioButton58Click() { convertRatioRule(Chans10); }
    void RadioButton80Click() { convertRatioRule(Chans20); }
    void RadioButton64Click() { currentRule(Chans10); }
    void RadioButton86Click() { currentRule(Chans20); }

    void pollTick() override;

protected:
    QString outputChoice(int index) const override;
    bool frontPanelMode() const override;
    int commandIntervalMs() const override;
    void startReplied(const QString& line, const PyxantProtocol::Expansions& expansions) override;
    bool readingReplied(const QString& line, bool frontPanel) override;
    bool afterReading() override;
    // The output page shows the missing reading too: the datalogger takes the row's value there.
    void showMissing(int row) override;
    void flagCellClicked(int row) override;

private:
    void buildOutputPage();
    void buildTimerTab();
    // The output page's value: the converted reading where the row's choice converts.
    bool writeOutput(int row);

    std::vector<RadioButton*> loopIntervals_;
    std::vector<RadioButton*> commandIntervals_;
};
