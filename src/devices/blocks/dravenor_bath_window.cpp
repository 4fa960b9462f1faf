/*
 * Configures the shared Dravenor block window for the model without an indicator, which leaves two
 * reading rows. Polling, parsing and setpoints run in the base class, steered by this profile,
 * including the link feed and the timer that repeats a Modbus setpoint.
 */
#include "devices/blocks/dravenor_bath_window.h"

#include "devices/window_class_registration.h"

TDravenorBathWindow::TDravenorBathWindow()
    : DravenorBlockWindow({.className = QStringLiteral("TDravenorBathWindow"),
                           .creationTitle = QStringLiteral("Dravenor Calibration Block"),
                           .modelTitle = QStringLiteral("Dravenor Block"),
                           .indicator = false,
                           .setpointDigits = SetpointDigits::OneDecimalFromMinus100Down,
                           .feedsLink = true,
                           .repeatsModbusSetpoint = true,
                           .calibrationModel = DravenorCalibrationPage::Model::BModel})
{
    FormCreate();
}

REGISTER_WINDOW_CLASS(TDravenorBathWindow)
