#pragma once

#include "devices/switchbox/switchbox_attachment.h"

// The names and captions of the box components of the two-input thermometers: input A
// with SBoxA, ComboBox29, Button8 and its slave choice on Panel6, input B with SBoxB,
// ComboBox30, Button9 and Panel10, slave choices "Pt100", "Thermocouple" and "None".
SwitchboxAttachment::AttachmentSideNames twoInputSideNames(SwitchboxAttachment::Side side);
