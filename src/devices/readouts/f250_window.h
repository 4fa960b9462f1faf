#pragma once

#include "devices/common/frames/instrument_window.h"
#include "devices/readouts/f250_protocol.h"

#include <vector>

class CheckBox;
class GroupBox;
class PageControl;
class RadioButton;
class TabSheet;

// The ASL F250 precision thermometer, alone or with an SB250 switchbox of 8 or 16
// channels on input A, input B or both (placed by the interface window). Each reply is
// filed under the row its input letter and box channel name; then the next logged
// channel gets its unit, its input and its box channel.
class TF250Window : public InstrumentWindow {
public:
    TF250Window();

    Panel*& Panel1 = portPanel;
    Panel*& Panel2 = titlePanel;
    Notebook*& Notebook1 = notebook;
    Button*& Button1 = startButton;       // Start Device
    Button* Button30 = nullptr;           // hidden Run
    Button*& Button7 = interfaceButton;   // the reading grid
    Button*& Button2 = graphButton;
    Button*& Button4 = removeButton;
    Button* Button6 = nullptr;            // hidden: units apply, run by the units dialog
    Timer*& F250Timer = pollTimer;
    ComboBox*& RangeComboBox = rangeBox;
    Label* Label196 = nullptr;   // box channel of the last reading
    Label* Label197 = nullptr;   // its value
    Label* Label198 = nullptr;   // its unit text
    Label* Label200 = nullptr;   // its input letter
    Label*& Label18 = currentRowLabel;   // the row written last, from 1
    Label* Label19 = nullptr;    // the answer to "Q_"
    Label* Label23 = nullptr;    // the box on input A ("SB250-8", "SB250-16")
    Label* Label28 = nullptr;    // the box on input B
    Label*& UnitLabel = unitLabel;
    Label*& ChannelLabel = channelLabel;
    RadioButton* RadioButton5 = nullptr;    // "19200,n, 8, 2"
    RadioButton* RadioButton6 = nullptr;    // "9600,n, 8, 1"
    GroupBox* GroupBox15 = nullptr;         // "Channel Configuration", set by the interface window
    RadioButton* RadioButton17 = nullptr;   // Single
    RadioButton* RadioButton18 = nullptr;   // box on A
    RadioButton* RadioButton19 = nullptr;   // box on B
    RadioButton* RadioButton20 = nullptr;   // boxes on A and B
    CheckBox* CheckBox4 = nullptr;          // "16 Channel A"
    CheckBox* CheckBox6 = nullptr;          // "16 Channel B"
    PageControl* PageControl1 = nullptr;
    TabSheet* TabSheet1 = nullptr;
    TabSheet* TabSheet2 = nullptr;
    TabSheet* TabSheet3 = nullptr;
    TabSheet* TabSheet4 = nullptr;
    TabSheet* TabSheet5 = nullptr;
    Memo*& Memo1 = logMemo;
    StringGrid*& StringGrid1 = grid;

    // Start Device: Run, then the reading grid under the title " - Interface".
    void Button1Click();
    void Button30Click() { runStart(); }
    void Button2Click() { showGraphPage(); }
    void Button7Click() { showDataPage(); }
    void Button4Click() { removeClicked(); }
    void Panel1Click() { showInterfacePage(); }
    void F250TimerTimer() { pollTick(); }
    // Units apply: the code in UnitLabel (-1 for none) for the channel in ChannelLabel.
    void Button6Click();
    // Any configuration button: the channel list and rows of the configuration.
    void BuildChannelRows();

    // The text and CR LF; the bare text is logged and becomes the last command.
    void SendCommandLine(const QString& text);
    // The input the box sits on, 50 ms, then the box's switch command and LF.
    void SelectSB250Channel(const QString& switchCommand);

    const std::vector<F250Protocol::Channel>& channelList() const { return channels_; }
    int cycleIndex() const { return index_; }

protected:
    void prepareStart() override;
    void startCycle() override;
    bool replyFitsStep(int step, const QString& reply) const override;
    void parseReply(int step, const QString& reply) override;
    void continueAfterReply() override;
    void restartAfterSilence() override;
    void restartChannelCycle() override;
    // The row of the measurement that went unanswered; every logged row when the request
    // names no entry (the query, or the first measurement after it, which reads whatever
    // channel a box is on).
    std::vector<int> rowsMissingAfterSilence() const override;
    bool markerOnRow(int row) const override;

private:
    enum class Next { Nothing, FirstMeasurement, Measurement };
    void buildConfigurationGroup();
    void buildControlsPage();
    F250Protocol::Configuration configuration() const;
    void storeMeasurement(const QString& reply);
    void measureNext();
    void measureEntry(int index);

    std::vector<F250Protocol::Channel> channels_;
    int index_ = 1;
    // The entry whose measurement went out last; -1 before the first entry of a Start.
    int entryAsked_ = -1;
    Next next_ = Next::Nothing;
};
