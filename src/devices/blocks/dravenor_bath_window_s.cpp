/*
 * Configures the shared Dravenor block window for the model with an indicator, which adds a third
 * poll step and row.
 */
#include "devices/blocks/dravenor_bath_window_s.h"

#include "devices/window_class_registration.h"

// Static because it is called while the base class is still being initialised; callers choose only
// the names, so a change to the other settings reaches each window built on it.
DravenorBlockProfile TDravenorBathWindowS::sModel(const QString& className, const QString& creationTitle,
                                                  const QString& modelTitle)
{
    return {.className = className,
            .creationTitle = creationTitle,
            .modelTitle = modelTitle,
            .indicator = true,
            .setpointDigits = SetpointDigits::TwoDecimals,
            .feedsLink = false,
            .repeatsModbusSetpoint = false,
            .calibrationModel = DravenorCalibrationPage::Model::SModel};
}

TDravenorBathWindowS::TDravenorBathWindowS()
    : DravenorBlockWindow(sModel(QStringLiteral("TDravenorBathWindowS"), QStringLiteral("Dravenor Calibration Block"),
                                 QStringLiteral("Dravenor Block")))
{
    FormCreate();
}

REGISTER_WINDOW_CLASS(TDravenorBathWindowS)
