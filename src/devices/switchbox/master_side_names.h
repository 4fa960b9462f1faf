#pragma once

#include "devices/switchbox/switchbox_attachment.h"

// The names and captions of the box components of the two-input thermometers: input A
// with SBoxA, ComboBox29, Button8 and its slave choice on Panel6, input B with SBoxB,
// ComboBox30, Button9 and Panel10, slave choices "Pt100", "Thermocouple" and "None".
SwitchboxAttachment::AttachmentSideNames twoInputSideNames(SwitchboxAttachment::Side side);

// What every master's side shares: the letter, SBoxA/SBoxB, Button8/Button9, Panel6/Panel10,
// the hidden fitted box CheckBox2/CheckBox3 and the kind choices' captions; the port list
// and the kind choices' components are the master's own, and so are its slave choices.
SwitchboxAttachment::AttachmentSideNames masterSideNames(SwitchboxAttachment::Side side, const QString& portList,
                                                         const QString& prtKind, const QString& thermocoupleKind);
