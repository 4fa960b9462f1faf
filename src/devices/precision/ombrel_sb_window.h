#pragma once

#include "devices/common/frames/thermometer_window.h"
#include "devices/switchbox/switchbox_attachment.h"
#include "devices/switchbox/switchbox_window.h"

class ComboBox;
class PageControl;
class RadioButton;

// The Ombrel thermometer with a switchbox on its input 1, measuring as set on its
// front panel: after the identification it monitors one input at a time, stepping
// the box to the row's channel before each "MEAS:VOLT" and "MONITOR" request.
class TOmbrelSBWindow : public ThermometerWindow, public SwitchboxMaster {
public:
    TOmbrelSBWindow();

    Timer* Timer1;    // reply reader
    Label* Label1;    // last reply
    Label* Label16;   // identification reply
    PageControl* PageControl1;
    ComboBox* SBoxA;
    ComboBox* SBoxB;
    ComboBox* ComboBox29;
    ComboBox* ComboBox2;
    Button* Button8;   // Add on input 1
    Panel* Panel6;     // input 1 slave choice
    RadioButton* RadioButton55;   // "PRT"
    RadioButton* RadioButton56;   // "Thermocouple"
    RadioButton* RadioButton57;   // "Slave"
    RadioButton* RadioButton59;   // "None"

    QStringList InputNames;
    int CurrentChannel = 0;
    int Input1RowCount = 1;
    int BoxPosition = 1;

    void Button2Click() override;
    void Button8Click();
    // False when the window was closed meanwhile (a box started, a reading handed over).
    bool RefreshInterfaceSetup();
    void UpdateSBox();
    void SBoxAChange(QObject* sender = nullptr);
    void ShowAPanels();
    // Steps the box on input 1 to BoxPosition.
    void Timer2Timer() { stepBox(); }
    void detachBox(const QString& boxName, Form* box) override;
    SwitchboxAttachment& attachment() { return boxes_; }

protected:
    void startCycle() override;
    QString replyText(const QByteArray& bytes) const override;
    void parseReply(int step, const QString& reply) override;
    void continueAfterReply() override {}
    void logReply(const QString&) override {}
    void restartAfterSilence() override;
    void restartChannelCycle() override;
    // A "MONITOR" or "MEAS:VOLT" request is answered by a value and its unit (or a word in
    // their place), never by the identification; an echo or line noise answers no request.
    bool replyFitsRequest(const QByteArray& request, const QString& reply) const override;

private:
    void askIdentification();
    void identified(const QString& line);
    // Asks the current row's input for its monitored value, to be stored in that row while
    // the box stands where it stands now.
    void requestMonitor(const QString& command);
    void monitored(const QString& line, int row, int position);
    // The first row, read through the box on its channel 1, as after the identification.
    void measureFirstRow();
    void buildSettingsPage();
    void functionClicked(int input);
    // Stores the reading; false when the hand-over closed the window.
    bool measured(const QString& line);
    void requestNextRow();
    SwitchboxAttachment::Selection stepBox();
    // Steps the box for the current row. A row read through a box that is absent or
    // closed is Skipped: marked -1000 (the reason logged) and handed over, Gone when the
    // hand-over closed the window.
    enum class Row { Measurable, Skipped, Gone };
    Row prepareRow();
    QString inputDigit() const;

    SwitchboxAttachment boxes_;
    // Per input: its Function "Ohms" button and the buttons it enables.
    RadioButton* ohms_[2] = {};
    QList<RadioButton*> ohmsSettings_[2];
};
