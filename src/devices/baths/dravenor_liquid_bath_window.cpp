#include "devices/baths/dravenor_liquid_bath_window.h"

#include "devices/window_class_registration.h"

namespace {

BisynchModbusProfile dravenorProfile()
{
    return {.watchdog = true,
            .cleanUp = BisynchModbusProfile::ValueCleanUp::SpacesRemoved,
            .setpointDigits = SetpointDigits::OneDecimalFromMinus100Down,
            .writeLineShowsSetpoint = false,
            .logsOtherWriteAnswers = false,
            .rowFormats = {QStringLiteral("0.00"), QStringLiteral("0.00")}};
}

}

TDravenorLiquidBathWindow::TDravenorLiquidBathWindow()
    : BisynchModbusWindow(QStringLiteral("TDravenorLiquidBathWindow"), QStringLiteral("Dravenor Liquid Calibration Bath"),
                          dravenorProfile())
{
    modelTitle_ = QStringLiteral("Dravenor Liquid Calibration Bath");
    FormCreate();
}

REGISTER_WINDOW_CLASS(TDravenorLiquidBathWindow)
