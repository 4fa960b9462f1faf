/*
 * Polls the block's register groups in turn and files each answer in the grid. The base window
 * runs the connection and the cycle; the overrides here supply the request for a step, the
 * setpoint write and the parsing of the answer, with the encoding left to the DravenorAdvanced
 * functions. The caption of Label196 carries the last step parsed over to the row marker.
 */
#include "devices/blocks/dravenor_advanced_window.h"

#include "devices/blocks/dravenor_advanced_protocol.h"
#include "devices/window_class_registration.h"
#include "forms/label.h"
#include "forms/string_grid.h"
#include "platform/number_text.h"

int TDravenorAdvancedWindow::instrumentPort = DravenorAdvanced::port;
const QString TDravenorAdvancedWindow::addressFileName = QStringLiteral("ipaddress.txt");

namespace {

constexpr int readingRows = 5;

}

TDravenorAdvancedWindow::TDravenorAdvancedWindow()
    : NetworkBlockWindow({.className = QStringLiteral("TDravenorAdvancedWindow"),
                          .panelTitle = QStringLiteral("Dravenor Calibration Block"),
                          .pageTitle = QStringLiteral("Dravenor Block"),
                          .addressFile = addressFileName,
                          .port = &instrumentPort,
                          .modbusTcp = true})
{
    setStepCount(DravenorAdvanced::pollSteps);
    readingRows_ = readingRows;
    // The write goes out just before the read; its answer is consumed by its transaction.
    setpointPolicy_ = {.kind = SetpointPolicy::Kind::Pending, .stopTimer = false, .logCommand = true,
                       .keptUntilAnswered = true};
    FormCreate();
}

void TDravenorAdvancedWindow::setUpStart()
{
    // Row 0 holds no reading, so five readings need six rows.
    StringGrid1->setRowCount(readingRows + 1);
    // Channels 1 to 3 go to rows 3 to 5, the rows rowsOfStep gives for steps 1 to 3; the two must
    // change together.
    for (int channel = 1; channel <= 3; ++channel)
        StringGrid1->setCell(0, channel + 2, QStringLiteral("Chan %1").arg(channel));
    resetStep(0);
}

QByteArray TDravenorAdvancedWindow::pollCommand(int step)
{
    // The unit is asked for at each request, so a change to the fallback unit takes effect from
    // the next one.
    return DravenorAdvanced::readRequest(step, fallbackUnit());
}

SetpointCommand TDravenorAdvancedWindow::setpointCommand(const QString& text)
{
    return SetpointCommand::from(DravenorAdvanced::setpointWrite(text, fallbackUnit()));
}

void TDravenorAdvancedWindow::parseReply(int step, const QString& reply)
{
    QByteArray registers;
    if (!takeReadAnswer(reply, DravenorAdvanced::rowsOfStep(step), registers))
        return;
    // An answer can be taken without register bytes: no value is stored here then, but the marker
    // still moves to this step.
    if (!registers.isEmpty()) {
        const DravenorAdvanced::ReadValues values = DravenorAdvanced::readValues(registers);
        trafficLog().add(formatNumber(QStringLiteral("0.00"), double(values.a)));
        // B is logged at every step, though only step 0 files it in a row.
        trafficLog().add(formatNumber(QStringLiteral("0.00"), double(values.b)));
        for (const DravenorAdvanced::RowValue& row : DravenorAdvanced::rowsOfRead(step, registers))
            storeReading(row.row, row.value);
    }
    Label196->setCaption(QString::number(step));
}

void TDravenorAdvancedWindow::restartAfterSilence()
{
    network().reconnectAfterSilence();
}

bool TDravenorAdvancedWindow::markerOnRow(int row) const
{
    bool ok = false;
    const int block = Label196->caption().toInt(&ok);
    // Until the caption holds a number, no row is marked; after step 2 it reads "2" and marks row
    // 4.
    if (!ok)
        return false;
    return block == 0 ? row == 1 || row == 2 : row == block + 2;
}

bool TDravenorAdvancedWindow::setpointCarried(const QString& text) const
{
    // Builds the write and drops it, so this check accepts exactly the texts setpointCommand can
    // send.
    return DravenorAdvanced::setpointWrite(text, fallbackUnit()).has_value();
}

REGISTER_WINDOW_CLASS(TDravenorAdvancedWindow)
