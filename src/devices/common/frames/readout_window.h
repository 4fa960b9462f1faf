#pragma once

#include "devices/common/frames/instrument_window.h"

// Where the readouts of other makers differ in their names.
struct ReadoutNames {
    QString interfaceButton = QStringLiteral("Button3");
    QString unitsApplyButton = QStringLiteral("Button2");
    QString currentRowLabel = QStringLiteral("Label2");
    bool zeroBasedCurrentRow = true;
    QString pollTimer = QStringLiteral("Timer1");

    // The Hart readouts: Interface `Button3`, units apply `Button2`, the row last written
    // counted from 1 in `Label196`.
    static ReadoutNames hart()
    {
        return {.interfaceButton = QStringLiteral("Button3"), .unitsApplyButton = QStringLiteral("Button2"),
                .currentRowLabel = QStringLiteral("Label196"), .zeroBasedCurrentRow = false};
    }
};

// The family of the readouts of other makers: Start `Button1`, an Interface button,
// Graph `Button4`, Remove `Button5`, the graph's Apply `Button6`, the port state in
// `Label11`, a hidden units-apply button with the units-dialog labels, a log flag
// flipped in column 5, the units cell in column 2. None takes a setpoint.
class ReadoutWindow : public InstrumentWindow {
public:
    ReadoutWindow(const QString& className, const QString& title, const ReadoutNames& readout = {});
    static InstrumentFrameNames frameNames(const ReadoutNames& readout);

    Panel*& Panel1 = portPanel;  // port
    Panel*& Panel2 = titlePanel;  // title
    Notebook*& Notebook1 = notebook;
    Button*& Button1 = startButton;  // Start
    Button*& Button4 = graphButton;  // Graph
    Button*& Button5 = removeButton;  // Remove
    Button*& Button6 = applyButton;  // graph Apply
    Button*& InterfaceButton = interfaceButton;  // Button2 or Button3
    Button* UnitsApplyButton;  // hidden, run by the units dialog
    Label*& Label11 = portStateLabel;  // port state
    Label*& UnitLabel = unitLabel;
    Label*& ChannelLabel = channelLabel;
    Memo*& Memo1 = logMemo;
    StringGrid*& StringGrid1 = grid;
    PaintBox*& PaintBox1 = graphBox;

    void Button1Click() { startClicked(); }
    void Button4Click() { showGraphPage(); }
    void Button5Click() { removeClicked(); }
    void Button6Click() { applyRange(); }
    void Panel1Click() { showInterfacePage(); }
    // Units apply: the code in UnitLabel for the channel in ChannelLabel.
    virtual void unitsApplied() {}

protected:
    // A strip at the top of the "Interface" page, above the traffic log, for the labels
    // that show the instrument's answers.
    Panel* addAnswerStrip(int height);
    static Label* addAnswerLabel(Panel* strip, const QString& name, int left, int top);
    // The text commands of the Hart readouts: the text and a CR; answers are lines ended by
    // LF, NUL, CR and blanks dropped, a line grown past 190 characters dropped.
    void talkHartLines();
    // The Hart readouts answer "*IDN?" with a text holding "HART"; until one has, silence
    // is the 10 s time-out (the restart line, the rows missing, restartAfterSilence), and
    // from then on every tick that finds nothing runs silentTick instead.
    void watchHartIdentification();
    void identificationRead(const QString& reply);
    bool hartIdentified() const { return hartIdentified_; }
    void prepareStart() override;
    void replyTimedOut() override;
    // A tick of an identified instrument that found nothing waiting.
    virtual void silentTick() {}
    // The grid rows 1 onwards named, their flags shown in column 5: the first `logged` rows
    // logged, the others not.
    void showChannelRows(const QStringList& names, int logged);

private:
    bool watchesIdentification_ = false;
    bool hartIdentified_ = false;
};
