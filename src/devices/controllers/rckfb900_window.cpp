/*
 * Configures the shared Bisynch/Modbus window for one controller model: a profile handed to the
 * base class at construction supplies registers, formats, timing and start-up frames. The
 * constructor then sets title, tips and corrections before FormCreate(), and the colours after it.
 */
#include "devices/controllers/rckfb900_window.h"

#include "devices/common/codecs/modbus_rtu.h"
#include "devices/window_class_registration.h"
#include "forms/notebook.h"
#include "forms/notebook_page.h"
#include "forms/panel.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

BisynchModbusProfile rkcProfile()
{
    // Values travel in tenths, so a register holding 235 stands for 23.5.
    return {.protocolAtCreation = BisynchModbusProfile::Protocol::ModbusRtu,
            .controlsOnBarDoubleClick = true,
            .modbusValue = BisynchModbusProfile::ModbusValue::TenthsRegister,
            .registers = {0x0003, 0x0000, 0x002C},
            .rowFormats = {QStringLiteral("0.0000000"), QStringLiteral("0.00")},
            .modbusTimerMs = 1000,
            .logsRequests = true,
            // 0 into registers 0021h and 0022h before each start's first read.
            .framesBeforeCycle = {ModbusRtu::writeSingleRegister(1, 0x0021, 0),
                                  ModbusRtu::writeSingleRegister(1, 0x0022, 0)}};
}

}

TRCKFB900Window::TRCKFB900Window()
    : BisynchModbusWindow(QStringLiteral("TRCKFB900Window"), QStringLiteral("RKC FB"), rkcProfile())
{
    modelTitle_ = QStringLiteral("RKC FB");
    tipsMode_ = TipsMode::AtCreationOnly;
    // Notebook1 must already exist here: its page is looked up before FormCreate() runs.
    useCorrections(Notebook1->page(frameNames().controlsPage), QStringLiteral("RCKCoeffs.txt"), 48);

    FormCreate();
    // This window keeps the system's colours.
    setColor(QGuiApplication::palette().color(QPalette::Button));
    Panel2->setColor(QGuiApplication::palette().color(QPalette::Dark));
    Panel3DblClick();
}

REGISTER_WINDOW_CLASS(TRCKFB900Window)
