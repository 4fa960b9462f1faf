#pragma once

#include "devices/common/transports/instrument_connection.h"
#include "devices/common/engine/cycle_policy.h"
#include "devices/common/engine/exchange_policy.h"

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
