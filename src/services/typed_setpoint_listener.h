#pragma once

class Form;

// Hears of every setpoint the shared setpoint dialog hands to a window. Whether such a
// value becomes the test's setpoint is the datalogger's to decide, and the datalogger
// sits above the dialog, so it registers itself here at program start.
class TypedSetpointListener {
public:
    virtual ~TypedSetpointListener() = default;
    // `value` was typed for `window` and has been handed to it.
    virtual void setpointTyped(Form* window, double value) = 0;
};

// The registered listener, or null; with none the dialog serves its windows alone.
TypedSetpointListener* typedSetpointListener();
void setTypedSetpointListener(TypedSetpointListener* listener);
