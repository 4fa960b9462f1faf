/*
 * Polls one channel of a recorder per request over Modbus/TCP and shows its value in the grid row
 * numbered one above the poll step. The constructor hands the step count and a skip rule to the
 * base window, which then goes through pollCommand, parseReply and stepAfterReply for each
 * exchange. The ticked slot button and the step together choose the register to read, and the row
 * log flags choose which steps take part.
 */
#include "devices/readouts/gp10_ethernet_window.h"

#include "devices/common/codecs/modbus_rtu.h"
#include "devices/common/codecs/modbus_tcp.h"
#include "devices/window_class_registration.h"
#include "forms/group_box.h"
#include "forms/notebook.h"
#include "forms/notebook_page.h"
#include "forms/radio_button.h"
#include "forms/string_grid.h"
#include "platform/number_text.h"

#include <cmath>

int TGP10EthernetWindow::instrumentPort = 502;
const QString TGP10EthernetWindow::addressFileName = QStringLiteral("GX10ipaddress.txt");

namespace {

constexpr quint16 firstChannelRegister = 1000;
constexpr quint16 registersPerSlot = 100;
constexpr quint16 registersPerValue = 2;

}

// Slot 3, channel 4 gives 1000 + 100 * 3 + 2 * 4 = 1308. Ten channels of two registers fill only
// the first 20 of a slot's 100, so slots never overlap.
quint16 TGP10EthernetWindow::channelRegister(int slot, int channel)
{
    return quint16(firstChannelRegister + registersPerSlot * slot + registersPerValue * channel);
}

QString TGP10EthernetWindow::valueText(float value)
{
    // An infinity of either sign gives the same text; both special cases are taken out before the
    // number is formatted.
    if (std::isinf(value))
        return QStringLiteral("-4000");
    if (std::isnan(value))
        return QStringLiteral("-5000");
    return formatNumber(QStringLiteral("0.000"), double(value));
}

TGP10EthernetWindow::TGP10EthernetWindow()
    : NetworkBlockWindow({.className = QStringLiteral("TGP10EthernetWindow"),
                          .panelTitle = QStringLiteral("Yokogawa GX10"),
                          .pageTitle = QStringLiteral("Yokogawa GX10"),
                          .addressFile = addressFileName,
                          .port = &instrumentPort,
                          .modbusTcp = true,
                          .replyLogPrefix = QStringLiteral("In: "),
                          .controlsButtonCaption = QStringLiteral("Configuration"),
                          .handsOverAtReadEvent = false,
                          .takesSetpoints = false})
{
    setStepCount(channelCount);
    // Steps count from 0 and rows from 1, hence the step + 1 here and in parseReply.
    setStepSkip([this](int step) { return !rowLogged(step + 1); });
    readingRows_ = channelCount;
    gridStyle_.setpointCell = false;
    gridStyle_.clickTogglesFlag = true;

    NotebookPage* controls = Notebook1->page(frameNames().controlsPage);
    GroupBox1 = placed<GroupBox>(controls, QStringLiteral("GroupBox1"), QStringLiteral("Analogue Input Module"),
                                 {16, 56, 360, 72});
    // Five buttons to a line: slot 7 lands at x = 12 + 68 * 2 = 148, y = 20 + 24 = 44.
    for (int slot = 0; slot < channelCount; ++slot)
        SlotButtons[std::size_t(slot)] =
            placed<RadioButton>(GroupBox1, QStringLiteral("RadioButton%1").arg(slot + 1),
                                QStringLiteral("Slot %1").arg(slot), {12 + 68 * (slot % 5), 20 + 24 * (slot / 5), 64, 17});
    SlotButtons[0]->setChecked(true);
    FormCreate();
}

int TGP10EthernetWindow::slot() const
{
    for (int slot = 0; slot < channelCount; ++slot)
        if (SlotButtons[std::size_t(slot)]->checked())
            return slot;
    // With no button ticked the answer is slot 0, so a request always has a valid slot.
    return 0;
}

void TGP10EthernetWindow::setUpStart()
{
    // Row 0 is left out of the channel names, so the grid needs one row more than there are
    // channels.
    StringGrid1->setRowCount(channelCount + 1);
    for (int row = 1; row <= channelCount; ++row)
        StringGrid1->setCell(0, row, QStringLiteral("Chan %1").arg(row));
    resetStep(0);
}

QByteArray TGP10EthernetWindow::pollCommand(int step)
{
    return ModbusTcp::readRequest(ModbusTcp::readTransaction,
                                  fallbackUnit() ? ModbusTcp::fallbackUnit : ModbusTcp::defaultUnit,
                                  ModbusRtu::ReadHoldingRegisters, channelRegister(slot(), step), registersPerValue);
}

void TGP10EthernetWindow::parseReply(int step, const QString& reply)
{
    QByteArray registers;
    // A refused or empty answer stores nothing.
    if (!takeReadAnswer(reply, {step + 1}, registers) || registers.isEmpty())
        return;
    const float value = ModbusRtu::floatFromBytes(registers, ModbusRtu::FloatOrder::ReversedLowWordFirst);
    // The log gets the value as decoded, to two decimals; the substitutes for infinity and no
    // number go only to the row.
    trafficLog().add(formatNumber(QStringLiteral("0.00"), double(value)));
    storeReading(step + 1, valueText(value));
}

void TGP10EthernetWindow::restartAfterSilence()
{
    // Every read carries the same transaction number, so a late answer would pass for the
    // answer to the next read.
    network().reconnectAfterSilence();
}

void TGP10EthernetWindow::stepAfterReply()
{
    // With no row logged the skip rule would pass over every step, so the poll stays on channel 0
    // instead of looking for a next one.
    if (loggedRows().empty())
        resetStep(0);
    else
        advanceStep();
}

REGISTER_WINDOW_CLASS(TGP10EthernetWindow)
