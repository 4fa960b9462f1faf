#pragma once

#include "devices/common/instrument_window.h"

// Where the readouts of other makers differ in their names.
struct ReadoutNames {
    QString interfaceButton = QStringLiteral("Button3");
    QString unitsApplyButton = QStringLiteral("Button2");
    QString currentRowLabel = QStringLiteral("Label2");
    bool zeroBasedCurrentRow = true;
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
};
