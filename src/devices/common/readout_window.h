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

    Panel* Panel1;      // port
    Panel* Panel2;      // title
    Notebook* Notebook1;
    Button* Button1;    // Start
    Button* Button4;    // Graph
    Button* Button5;    // Remove
    Button* Button6;    // graph Apply
    Button* InterfaceButton;   // Button2 or Button3
    Button* UnitsApplyButton;  // hidden, run by the units dialog
    Label* Label11;     // port state
    Label* UnitLabel;
    Label* ChannelLabel;
    Memo* Memo1;
    StringGrid* StringGrid1;
    PaintBox* PaintBox1;

    void Button1Click() { startClicked(); }
    void Button4Click() { showGraphPage(); }
    void Button5Click() { removeClicked(); }
    void Button6Click() { applyRange(); }
    void Panel1Click() { showInterfacePage(); }
    // Units apply: the code in UnitLabel for the channel in ChannelLabel.
    virtual void unitsApplied() {}
};
