#pragma once

#include <QString>

// How a controller takes a setpoint as text: from 1000 on the whole part
// (truncated), below that a fixed number of decimals; "." as the decimal point
// whatever the locale.
enum class SetpointDigits {
    TwoDecimals,                  // below 1000: two decimals
    OneDecimalFromMinus100Down,   // below 1000: two decimals above -100, one from -100 down
};

QString setpointValueText(double value, SetpointDigits digits);
