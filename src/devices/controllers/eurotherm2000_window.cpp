/*
 * Sets up a controller window on the shared EI-Bisynch and Modbus base, adding a settings page
 * with a model check box and the setpoint corrections. The check box decides which Modbus
 * registers the base is given.
 */
#include "devices/controllers/eurotherm2000_window.h"

#include "devices/check_box_flags.h"
#include "devices/window_class_registration.h"
#include "forms/check_box.h"
#include "forms/group_box.h"
#include "forms/notebook.h"
#include "forms/notebook_page.h"
#include "forms/panel.h"

TEurotherm2000Window::TEurotherm2000Window()
    : BisynchModbusWindow(QStringLiteral("TEurotherm2000Window"), QStringLiteral("Eurotherm Controller - Generic PID"),
                          {.controlsOnBarDoubleClick = true})
{
    modelTitle_ = QStringLiteral("Eurotherm");
    addSettingsButton(QStringLiteral("Settings"));
    NotebookPage* settings = Notebook1->addPage(QStringLiteral("Settings"));
    GroupBox1 = placed<GroupBox>(settings, QStringLiteral("GroupBox1"), QStringLiteral("Model Variant"), {16, 8, 320, 36});
    CheckBox1 = placed<CheckBox>(GroupBox1, QStringLiteral("CheckBox1"), QStringLiteral("35xx"), {12, 14, 80, 17});
    useCorrections(settings, QStringLiteral("EuroCoeffs.txt"), 48);

    FormCreate();
}

ModbusRegisters TEurotherm2000Window::modbusRegisters() const
{
    // CheckBox1 is used without a null check, so the constructor must have made it before
    // registers are asked for. Unticked, the base class's registers apply.
    if (CheckBox1->checked())
        return {0x58CA, 0x58C7, 0x58CA};
    return BisynchModbusWindow::modbusRegisters();
}

REGISTER_WINDOW_CLASS(TEurotherm2000Window, checkBoxFlags(QStringLiteral("Eurotherm PID"), {QStringLiteral("CheckBox1")}))
