#pragma once

#include "devices/readouts/fluke_reading_window.h"

class CheckBox;

// The Fluke 1551A Stik thermometer: after the identification one reading after
// another, the temperature ("FETC?") or, with "Ohms" ticked, the probe resistance.
// Each reading is stored first and then handed to the datalogger, so the datalogger
// always takes the reading just received.
class TFlukeSTIKWindow : public FlukeReadingWindow {
public:
    TFlukeSTIKWindow();

    CheckBox* OhmsCheckBox;
    Button* Button6;   // hidden: the units dialog's OK clicks it
    void Button6Click() { storeUnitsChoice(); }

protected:
    void prepareStart() override;
    void handleReply(const QString& query, const QString& reply) override;
};
