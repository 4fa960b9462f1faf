/*
 * Shapes a window family out of InstrumentWindow through a set of control names and a run of
 * settings. The names are an argument of the base constructor, so frameNames is static and works
 * from the readout argument alone, before any member of this class exists. The constructor body
 * then adjusts what the base holds and adds the units-apply button.
 */
#include "devices/common/readout_window.h"

#include "forms/button.h"
#include "forms/label.h"
#include "forms/notebook.h"
#include "forms/panel.h"

InstrumentFrameNames ReadoutWindow::frameNames(const ReadoutNames& readout)
{
    InstrumentFrameNames n;
    n.interfaceButton = readout.interfaceButton;
    n.graphButton = QStringLiteral("Button4");
    n.removeButton = QStringLiteral("Button5");
    n.applyButton = QStringLiteral("Button6");
    // Label1 shows the last reply in this family: the graph's captions take names of their own.
    n.rangeLabel = QStringLiteral("RangeLabel");
    n.decimalsLabel = QStringLiteral("DecimalsLabel");
    n.maxLabel = QStringLiteral("MaxLabel");
    n.minLabel = QStringLiteral("MinLabel");
    n.diagnosticLabels.clear();
    n.currentRowLabel = readout.currentRowLabel;
    n.portStateLabel = QStringLiteral("Label11");
    n.dataPage = QStringLiteral("User");
    n.dropSetpointControls();
    return n;
}

ReadoutWindow::ReadoutWindow(const QString& className, const QString& title, const ReadoutNames& readout)
    : InstrumentWindow(className, frameNames(readout))
{
    setpointPolicy_.kind = SetpointPolicy::Kind::None;
    openFailure_ = OpenFailureReport::CannotOpenWarning;
    portStateTexts_ = {QStringLiteral(" Port OPEN"), QStringLiteral(" Port CLOSED"), QStringLiteral(" Port Open FAILED")};
    serialSetup_.raiseRts = true;
    serialSetup_.setQueueSizes = true;
    gridStyle_.markerColumn = 5;
    gridStyle_.tickColumn = 6;
    gridStyle_.zeroBasedCurrentRow = readout.zeroBasedCurrentRow;
    gridStyle_.clickTogglesFlag = true;
    gridStyle_.setpointCell = false;
    gridStyle_.unitsCell = true;
    tipsMode_ = TipsMode::None;

    // Panel2 and Label11 are references to the base's own pointers, so they can be used here
    // without being assigned first.
    Panel2->setCaption(title);
    Label11->setCaption(QStringLiteral("Port Closed"));

    UnitsApplyButton = new Button(bar, readout.unitsApplyButton);
    UnitsApplyButton->setVisible(false);
    // unitsApplied is virtual and looked up at the click, so a derived window's override runs.
    UnitsApplyButton->onClick = [this] { unitsApplied(); };
    buildUnitsExchange();
}
