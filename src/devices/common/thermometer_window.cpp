/*
 * Builds an instrument window that takes no setpoint, with helpers for units and for sharing its
 * grid. The constructor hands the control names to InstrumentWindow, sets policies and grid style,
 * then points names such as Button1 and Memo1 at the base's controls and adds two buttons.
 * applyUnitsChoice turns two label captions into an entry of the caller's unit table.
 * feedLinkServer copies this window's grid into matching windows of the same frame while a check
 * box is ticked.
 */
#include "devices/common/thermometer_window.h"

#include "app/frame_state.h"
#include "app/text_tables.h"
#include "forms/button.h"
#include "forms/check_box.h"
#include "forms/label.h"
#include "forms/mdi_frame.h"
#include "forms/notebook.h"
#include "forms/panel.h"
#include "forms/radio_button.h"
#include "forms/string_grid.h"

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
    // The list holds pointers to the fields, so clear() empties the names in n itself rather than
    // in copies.
    for (QString* graphPart : {&n.graphPanel, &n.rangeLabel, &n.rangeBox, &n.decimalsLabel, &n.decimalsBox,
                               &n.maxLabel, &n.maxEdit, &n.minLabel, &n.minEdit, &n.applyButton})
        graphPart->clear();
    n.dropSetpointControls();
    return n;
}

ThermometerWindow::ThermometerWindow(const QString& className, const QString& title,
                                     const InstrumentFrameNames& names)
    : InstrumentWindow(className, names)
{
    modelTitle_ = title;
    titleNamesPage_ = false;
    trendEvery_ = 0;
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
    // Without a set-up page the notebook stays where it is.
    if (!setupPage_.isEmpty())
        notebook->setActivePage(setupPage_);
}

// Takes the choice only when both captions are whole numbers in range. With four channels,
// captions "2" and "3" set channelUnits[2] to 3; channel 4, unit 4 or an empty caption leaves the
// table untouched.
void ThermometerWindow::applyUnitsChoice(std::vector<int>& channelUnits) const
{
    constexpr int probeOutput = 3;
    bool channelOk = false;
    bool unitOk = false;
    const int channel = ChannelLabel->caption().toInt(&channelOk);
    const int units = UnitLabel->caption().toInt(&unitOk);
    if (channelOk && unitOk && channel >= 0 && channel < int(channelUnits.size()) && units >= 0 && units <= probeOutput)
        channelUnits[std::size_t(channel)] = units;
}

void ThermometerWindow::buildLinkServerBox()
{
    IAmTheServer = new CheckBox(bar, QStringLiteral("IAmTheServer"));
    IAmTheServer->setCaption(QStringLiteral("I am the server"));
    IAmTheServer->setBounds(440, 46, 110, 17);
    IAmTheServer->setVisible(LinkEnabled);
}

// Does nothing outside a frame or before the check box exists. Every child with the matching
// caption is fed, not just the first.
void ThermometerWindow::feedLinkServer(const QString& radioButton)
{
    MdiFrame* frame = mdiFrame();
    if (!frame || !IAmTheServer)
        return;
    const bool serving = IAmTheServer->checked();
    for (Form* child : frame->mdiChildren()) {
        if (child->caption() != QLatin1String("GarvoltTransmitter"))
            continue;
        // Set before the serving test below, so unticking the box also unchecks the button, while
        // the grid keeps its last copy.
        if (auto* button = child->component<RadioButton>(radioButton))
            button->setChecked(serving);
        auto* target = child->component<StringGrid>(QStringLiteral("TransmitterGrid"));
        if (!serving || !target)
            continue;
        // Rows are matched before the cells are written, so that each source row has its place.
        target->setRowCount(StringGrid1->rowCount());
        for (int row = 0; row < StringGrid1->rowCount(); ++row)
            for (int col = 0; col < StringGrid1->colCount(); ++col)
                target->setCell(col, row, StringGrid1->cells(col, row));
    }
}
