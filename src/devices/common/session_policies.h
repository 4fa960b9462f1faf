#pragma once

#include "devices/common/cycle_policy.h"
#include "devices/common/exchange_policy.h"
#include "devices/common/instrument_connection.h"

#include <QByteArray>

// What the port shows after a start, a close or a failed open.
enum class PortState { Open, Closed, Failed };

// What a window sets once, in its constructor, of its conversation with the instrument.
struct SessionSettings {
    SerialSetup serial;
    // Ends every text a command chain sends.
    QByteArray terminator;
    ExchangePolicy exchange;
    CyclePolicy cycle;
};
