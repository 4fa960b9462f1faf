#include "devices/common/thermometer_window.h"

#include "app/text_tables.h"
#include "forms/button.h"
#include "forms/label.h"
#include "forms/notebook.h"
#include "forms/panel.h"

InstrumentFrameNames ThermometerWindow::frameNames()
{
    InstrumentFrameNames n;
    n.interfaceButton = QStringLiteral("Button2");
    n.graphButton = QStringLiteral("Button4");
    n.removeButton = QStringLiteral("Button5");
    n.diagnosticsPanel.clear();
    n.diagnosticLabels.clear();
    n.currentRowLabel = QStringLiteral("Label2");
    n.portStateLabel = QStringLiteral("Label11");
    n.dataPage = QStringLiteral("User");
    for (QString* graphPart : {&n.graphPanel, &n.rangeLabel, &n.rangeBox, &n.decimalsLabel, &n.decimalsBox,
                               &n.maxLabel, &n.maxEdit, &n.minLabel, &n.minEdit, &n.applyButton})
        graphPart->clear();
    n.controlsPage.clear();
    n.setpointLabel.clear();
    n.setpointEdit.clear();
    n.sendButton.clear();
    return n;
}

ThermometerWindow::ThermometerWindow(const QString& className, const QString& title,
                                     const InstrumentFrameNames& names)
    : InstrumentWindow(className, names)
{
    setpointPolicy_.kind = SetpointPolicy::Kind::None;
    openFailure_ = OpenFailureReport::CannotOpenWarning;
    gridStyle_.markerColumn = 5;
    gridStyle_.tickColumn = 6;
    gridStyle_.zeroBasedCurrentRow = true;
    gridStyle_.flagColumn = 6;
    gridStyle_.flagTextColumn = 5;
    gridStyle_.clickTogglesFlag = true;
    gridStyle_.setpointCell = false;
    gridStyle_.unitsCell = true;

    Panel1 = portPanel;
    Panel2 = titlePanel;
    Notebook1 = notebook;
    Button1 = startButton;
    Button2 = interfaceButton;
    Button4 = graphButton;
    Button5 = removeButton;
    Label2 = currentRowLabel;
    Label11 = portStateLabel;
    Memo1 = logMemo;
    StringGrid1 = grid;
    Panel2->setCaption(title);

    Button6 = new Button(bar, QStringLiteral("Button6"));
    Button6->setCaption(PropertyCaptions[0].current);
    Button6->setBounds(352, 42, 80, 25);
    Button6->onClick = [this] { Button6Click(); };
    Button3 = new Button(bar, QStringLiteral("Button3"));
    Button3->setVisible(false);
    Button3->onClick = [this] { Button3Click(); };
    buildUnitsExchange();
    UnitLabel = unitLabel;
    ChannelLabel = channelLabel;
    interfaceButton->onClick = [this] { Button2Click(); };
}

void ThermometerWindow::Button6Click()
{
    if (!setupPage_.isEmpty())
        notebook->setActivePage(setupPage_);
}
