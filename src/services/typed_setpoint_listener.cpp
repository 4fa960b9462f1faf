/*
 * Keeps one program-wide listener pointer, null until set.
 */
#include "services/typed_setpoint_listener.h"

namespace {
TypedSetpointListener* registered = nullptr;
}

TypedSetpointListener* typedSetpointListener()
{
    return registered;
}

void setTypedSetpointListener(TypedSetpointListener* listener)
{
    // Replaces any earlier listener without deleting it; null unregisters.
    registered = listener;
}
