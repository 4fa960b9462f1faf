#pragma once

#include "devices/common/frames/instrument_window.h"

#include <QRect>
#include <memory>

class SetpointCorrectionGroup;

// The family of the baths, controllers, blocks and furnaces: the frame under its
// component names (Start `Button1`, Interface `Button7`, Graph `Button2`, Remove
// `Button4`, current row `Label196`), the hidden Run and tips buttons and the
// one-line handlers. A window of the family declares only what is its own.
class SetpointSourceWindow : public InstrumentWindow {
public:
    SetpointSourceWindow(const QString& className, const QString& title,
                         const InstrumentFrameNames& names = {});
    // The family's names where "Start Device" `Button9` starts in place of `Button1`:
    // the start itself, the title unchanged. The poll timer takes the name given.
    static InstrumentFrameNames startDeviceNames(const QString& pollTimer = QStringLiteral("BlockTimer"));

    Panel*& Panel1 = portPanel;  // port
    Panel*& Panel2 = titlePanel;  // title
    Panel*& Panel3 = bar;  // bar
    Panel*& Panel4 = graphPanel;  // graph controls
    Panel* Panel5;      // diagnostic labels (null where they sit below the log)
    Notebook*& Notebook1 = notebook;
    Button* Button1;    // Start; null where Button9 starts
    Button*& Button2 = graphButton;  // Graph
    Button*& Button3 = applyButton;  // Apply
    Button*& Button4 = removeButton;  // Remove
    Button* Button5;    // hidden: the tips toggle
    Button* Button7;    // Interface: shows the readings
    Button*& Button8 = sendButton;  // Send
    Button* Button9;    // "Start Device", where it starts; else null
    Button* Button30;   // hidden "Run": the start routine
    Label* Label196;    // current row
    Label* Label197;
    Label* Label198;
    Label* Label199;
    Label* Label200;
    Memo*& Memo1 = logMemo;
    StringGrid*& StringGrid1 = grid;
    ComboBox*& ComboBox1 = rangeBox;  // range presets
    ComboBox*& ComboBox4 = decimalsBox;  // label format
    Edit*& Edit1 = setpointEdit;  // setpoint text
    Edit*& Edit4 = maxEdit;  // Max
    Edit*& Edit5 = minEdit;  // Min
    Button* Button10 = nullptr;   // "Settings", in the windows that have it
    PaintBox*& PaintBox1 = graphBox;
    Image*& Image1 = markerImage;
    Image*& Image2 = tickImage;
    Image*& Image3 = setImage;
    Timer*& BlockTimer = pollTimer;  // the poll timer, whatever name the window gives it

    void Button1Click() { startClicked(); }
    void Button9Click() { startClicked(); }
    void Button2Click() { showGraphPage(); }
    void Button3Click() { applyRange(); }
    void Button4Click() { removeClicked(); }
    void Button5Click() { toggleBalloonTips(); }
    void Button7Click() { showDataPage(); }
    void Button10Click();
    // A double click on the bar, where the window takes it: the "Controls" page.
    void Panel3DblClick();
    // The "Setpoint Corrections" group, in the windows that correct their setpoints.
    SetpointCorrectionGroup* corrections() const { return corrections_.get(); }
    ~SetpointSourceWindow() override;
    void Button30Click() { runStart(); }
    void Panel1Click() { showInterfacePage(); }
    void BlockTimerTimer() { pollTick(); }

    QString modelTitle() const override;
    void startClicked() override;

protected:
    // Label3 (or the label named) on the "Controls" page, whose caption (set by the
    // creator in some models) every title change begins with.
    Label* modelTitleLabel(const QString& caption, const QString& name = QStringLiteral("Label3"));
    // Label199 := the last reply; Label197, Label198 and Label200 emptied.
    void showLastReply(const QString& text);
    // The bar's "Settings" button (`Button10`), showing this page.
    void addSettingsButton(const QString& page);
    // A double click on the bar shows the "Controls" page.
    void showControlsOnBarDoubleClick();
    // A button on the bar the user never sees, clicked by the window or by name.
    Button* hiddenButton(const QString& name, std::function<void()> click);
    // An instrument whose every answer is a bare number. A lost reply no longer stops the
    // cycle until Start: after the watchdog time the rows read -1000 and the awaited question
    // goes out again. An answer that comes after it was given up on would be taken for the
    // other question's: the one forgotten is asked again first, and its copies stay owed.
    void answersBareNumbers();
    // The "Setpoint Corrections" group on a page, its coefficients loaded from the file.
    void useCorrections(QWidget* page, const QString& fileName, int top);
    // The setpoint to write for a typed one: corrected where the window corrects.
    double corrected(double typed) const;
    // What a refusal adds when the value written is not the one typed: the setpoint
    // correction made it another. Empty when it is the typed one.
    static QString correctionNote(double typed, std::optional<double> written);
    // The line, sending, reply completion and trend pace of an instrument found speaking
    // EI-Bisynch (read by eiTimer) or Modbus RTU (read by modbusTimer).
    void speakEiBisynchOrModbus(bool modbus, Timer* eiTimer, Timer* modbusTimer);
    // Logged with the time whenever the cycle starts; empty: nothing.
    QString startLine_;
    // Written before the first poll of every start (what wakes an instrument up), with a
    // pause after it; what the instrument says to it may be dropped before the poll.
    struct StartSequence {
        QByteArray bytes;
        int pauseMs = 0;
        bool logged = false;
        bool purgeAfter = false;
    };
    StartSequence startSequence_;
    void startCycle() override;

private:
    QString settingsPage_;
    std::unique_ptr<SetpointCorrectionGroup> corrections_;

protected:
    // A component of the window's own, captioned where it has a caption, at its place.
    template <class T>
    static T* placed(QWidget* parent, const QString& name, const QString& caption, const QRect& bounds)
    {
        auto* component = new T(parent, name);
        if constexpr (requires { component->setCaption(caption); })
            component->setCaption(caption);
        component->setBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
        return component;
    }

private:
    Label* modelTitleLabel_ = nullptr;
    bool startsDevice_ = false;
};
