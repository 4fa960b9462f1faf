#pragma once

#include "devices/common/frames/thermometer_window.h"
#include "devices/switchbox/switchbox_attachment.h"
#include "devices/switchbox/switchbox_window.h"

#include <array>

class ComboBox;
class PageControl;
class RadioButton;
class TabSheet;

// What tells the Vexa-22 from the Vexa-2; the conversation is the same.
struct Vexa2Model {
    const char* className;
    const char* heading;
    int readerMs;        // the reply reader's interval once started
    bool sensorTable;    // the Vexa-22's stored sensors: "GET CONFIG", "SET SEN2", the Config tab
};

// The Vexa-2 and Vexa-22 two-input thermometers. Each "GET DATA" brings both inputs'
// resistance and temperature; the reading goes to one channel row, A1 or one of B1 to
// B16 (input B stepped through a PRT switchbox), and the channels take turns request
// by request.
class Vexa2Window : public ThermometerWindow, public SwitchboxMaster {
public:
    Timer* Timer1;   // reply reader
    Timer* Timer2;   // box step, once per reading with a box
    Timer* Timer3;   // next request
    Memo* Memo2;     // cycle log
    Label* Label1;   // line settings
    // Last readings of R1, R2, T1 and T2: value then unit for each.
    std::array<Label*, 8> ReadingLabels{};
    PageControl* PageControl1;
    TabSheet* TabSheet1;   // "Channel A", hidden: input A takes no box
    TabSheet* TabSheet2;   // "Channel B"
    ComboBox* SBoxB;       // box on input B, "None" for none
    ComboBox* ComboBox30;  // port for a new box
    Button* Button9;       // Add
    RadioButton* RadioButton15;   // box kind "PRT"
    RadioButton* RadioButton11;   // slave "None"
    RadioButton* RadioButton12;   // slave "Pt100"

    // Channel model, index i for grid row i + 1.
    QStringList ChannelNames;
    std::vector<int> OutputChoice;   // 0 temperature, 1 resistance
    int CurrentChannel = 0;

    void Button2Click() override;
    void Button3Click() override;
    void Button6Click() override;
    void Button9Click();
    void Button10Click();
    void SBoxBChange(QObject* sender = nullptr) { boxes_.boxChanged(SwitchboxAttachment::Side::B, sender); }
    void ShowSlaveTab() { boxes_.showPanels(SwitchboxAttachment::Side::B); }
    void RefreshBoxLists() { boxes_.refreshBoxLists(); }
    SwitchboxAttachment& attachment() { return boxes_; }
    void BuildChannelList();
    void Timer2Timer();
    // The boxes switched to the channel and its sensor chosen, once the last one is dropped.
    void switchBoxes();
    void Timer3Timer();
    bool channelLogged(int channel) const { return rowLogged(channel + 1); }

    std::vector<TipTool> balloonTipTable() const override;
    void detachBox(const QString& boxName, Form* box) override;

protected:
    explicit Vexa2Window(const Vexa2Model& model);

    void startCycle() override;
    QString replyText(const QByteArray& bytes) const override;
    void parseReply(int step, const QString& line) override;
    void continueAfterReply() override {}
    void logReply(const QString&) override {}
    void restartAfterSilence() override;
    // An answer is several lines, one per quantity (the exchange says so): its first line
    // answers the request, the session hands the lines after it here as well.
    bool replyFitsStep(int step, const QString& line) const override;
    void replyRefused(const QString& line) override;
    void lateReplyDropped(const QByteArray& bytes) override;
    // A quantity line is never an acknowledgement.
    std::optional<bool> acknowledgementForm(const QString& line) const override;
    void restartChannelCycle() override;
    void unitsCellClicked(int row) override;

    // The Vexa-22's sensor table, taken from the "GET CONFIG" reply.
    virtual void sensorTableLine(const QString&) {}
    // The sensor chosen for the channel before its reading; 0 for none.
    virtual int assignedSensor(int) const { return 0; }
    void cycleLog(const QString& line);

    const Vexa2Model& model_;

private:
    void buildReadingPanel();
    void buildBoxesPage();
    void completeReading();
    // The next request after the box step, or at once without a box list.
    void scheduleNextRequest();
    // Sets the box named in SBoxB to the current channel when it is a B channel; the
    // selection note ("B" + box channel), empty when nothing was stepped. A box found gone
    // shows the current row missing at once, and the row it was left on too. False when
    // the step is over: the window closed, started again or its list rebuilt.
    bool stepBox(QString& note);
    // "GET DATA" for the current channel; logged: in the cycle log.
    void requestData(bool logged);
    QString currentChannelName() const { return ChannelNames.value(CurrentChannel); }
    // Only the channels of a box list are read through a box; a lone "B1" is input B itself.
    bool readsThroughBox() const
    {
        return ChannelNames.size() > 2 && currentChannelName().contains(QLatin1Char('B'));
    }
    // Why the current channel's reading is not the channel's; empty when it is.
    QString notMeasuredReason() const;

    // A line of an answer: the quantity shown, and the reading completed by its last line.
    void answerLine(const QString& line);

    SwitchboxAttachment boxes_;
    // The last box step, until the channel list is built again.
    SwitchboxAttachment::Selection lastSelection_;
};

class TVexa2Window : public Vexa2Window {
public:
    TVexa2Window();
};

struct InterfaceFileOptions;
// What an interface file keeps of a Vexa-2 or Vexa-22 placed as deviceName.
InterfaceFileOptions vexa2FileOptions(const QString& deviceName, int reattachOrder);
