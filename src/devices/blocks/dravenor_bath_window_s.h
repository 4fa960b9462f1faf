#pragma once

#include "devices/blocks/dravenor_block_window.h"

// The Sarnel-Block (S model): the controller's setpoint and process value, and the
// indicator's reading in row 3.
class TDravenorBathWindowS : public DravenorBlockWindow {
public:
    TDravenorBathWindowS();
    // The S model as the black-body source builds on it.
    static DravenorBlockProfile sModel(const QString& className, const QString& creationTitle,
                                       const QString& modelTitle);
};
