#include "devices/controllers/eurotherm2000_window.h"

#include "devices/check_box_flags.h"
#include "devices/window_class_registration.h"
#include "forms/button.h"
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
    Button10 = new Button(Panel3, QStringLiteral("Button10"));
    Button10->setCaption(QStringLiteral("Settings"));
    Button10->setBounds(352, 42, barButtonWidth, 25);
    Button10->onClick = [this] { Button10Click(); };

    NotebookPage* settings = Notebook1->addPage(QStringLiteral("Settings"));
    GroupBox1 = new GroupBox(settings, QStringLiteral("GroupBox1"));
    GroupBox1->setCaption(QStringLiteral("Model Variant"));
    GroupBox1->setBounds(16, 8, 320, 36);
    CheckBox1 = new CheckBox(GroupBox1, QStringLiteral("CheckBox1"));
    CheckBox1->setCaption(QStringLiteral("35xx"));
    CheckBox1->setBounds(12, 14, 80, 17);
    useCorrections(settings, QStringLiteral("EuroCoeffs.txt"));

    FormCreate();
}

void TEurotherm2000Window::Button10Click()
{
    Notebook1->setActivePage(QStringLiteral("Settings"));
    setTitle(QStringLiteral(" - Settings"));
}

ModbusRegisters TEurotherm2000Window::modbusRegisters() const
{
    if (CheckBox1->checked())
        return {0x58CA, 0x58C7, 0x58CA};
    return BisynchModbusWindow::modbusRegisters();
}

REGISTER_WINDOW_CLASS(TEurotherm2000Window, checkBoxFlags(QStringLiteral("Eurotherm PID"), {QStringLiteral("CheckBox1")}))
