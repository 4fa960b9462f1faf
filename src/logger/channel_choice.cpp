// Choosing the setpoint and reference channels and a channel's decimals in DataGrid.

#include "logger/datalogger_window.h"

#include "forms/forms.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "services/text_tables.h"

namespace {


}

const QStringList& TDataloggerWindow::channelDecimalPatterns()
{
    static const QStringList patterns{"0.0", "0.00", "0.000", "0.0000", "0.00000", "0.000000", "0.00000000"};
    return patterns;
}

void TDataloggerWindow::DataGridMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y)
{
    int col = -1;
    int row = -1;
    DataGrid->mouseToCell(x, y, &col, &row);
    if (col < 0 || row < 0)
        return;
    if (button == Qt::RightButton) {
        if (row == 0 || col == 0)
            return;
        const DialogButton answer = boxes().question(QStringLiteral("Clear All Setpoints and References ?"),
                                                       {DialogButton::Yes, DialogButton::No});
        if (answer != DialogButton::No) {
            SetpointChannel = 0;
            ReferenceChannel = 0;
            refreshChannelChoice();
            DataGrid->invalidate();
            return;
        }
    }
    if (row == 0)
        return;
    switch (col) {
    case 6:
        if (DataGrid->cells(6, row) == QLatin1String("TRUE") && ReferenceChannel != row) {
            ReferenceChannel = row;
            // The raw reading of the new row, not the last row's, is what gets corrected.
            showReference();
        }
        break;
    case 7:
        if (DataGrid->cells(7, row) == QLatin1String("TRUE"))
            SetpointChannel = row;
        break;
    case 8:
        ChooseChannelDecimals(row);
        break;
    default:
        return;
    }
    refreshChannelChoice();
    DataGrid->invalidate();
}

void TDataloggerWindow::ManualSetpointBoxClick(QObject*)
{
    if (ManualSetpointBox->checked())
        SetpointChannel = 0;
}

void TDataloggerWindow::ChooseChannelDecimals(int channelRow)
{
    // Only a live channel has a pattern to change.
    if (channelRow < 1 || channelRow > liveChannelCount() || channelRow > ChannelFormats.size() || !decimalsChooser)
        return;
    const QString text = dynamicCaption(30) + QStringLiteral(" \n") + DataGrid->cells(0, channelRow)
                         + QStringLiteral("\n\n\n\n\n");
    const std::optional<QString> chosen = boxes().whileOpen(
        [&] { return decimalsChooser(text, channelDecimalPatterns(), ChannelFormats[channelRow - 1]); });
    if (chosen)
        ChannelFormats[channelRow - 1] = *chosen;
}

void TDataloggerWindow::refreshChannelChoice()
{
    if (const int setpoint = setpointRow(); setpoint != 0) {
        if (DataGrid->cells(7, setpoint) == QLatin1String("TRUE"))
            Panel14->setCaption(QStringLiteral("Setpoint = ") + shownReading(setpoint));
    } else if (manualSetpoints()) {
        Panel14->setCaption(QStringLiteral("Setpoint = ") + StringGrid4->cells(1, CurrentPoint + 1));
    } else {
        Panel14->setCaption(dynamicCaption(9));
    }

    if (ReferenceChannel == 0) {
        Panel15->setCaption(dynamicCaption(8));
        return;
    }
    const int row = referenceRow();
    if (row == 0) {
        showInvalidReference(0);
        return;
    }
    if (DataGrid->cells(6, row) != QLatin1String("TRUE"))
        return;
    if (hasNoReading(row)) {
        showInvalidReference(0);
        return;
    }
    // Always from the raw text, so the shown value is corrected once.
    const QString rawText = Label30->caption();
    double raw = 0;
    if (!rawText.isEmpty() && !parseNumber(rawText, raw)) {
        showInvalidReference(row);
        return;
    }
    const double corrected = CorrectReference(raw);
    QString cell = formatNumber(channelFormat(row), corrected);
    QString shown = formatNumber(DefaultTemperatureFormat, corrected);
    if (cell.isEmpty() || shown.isEmpty()) {
        cell = formatNumber(QStringLiteral("0.0000000"), corrected);
        shown = cell;
    }
    setCellIfChanged(DataGrid, 1, row, cell);
    Panel15->setCaption(QStringLiteral("Reference = ") + shown);
    CorrectedReference = corrected;
}
