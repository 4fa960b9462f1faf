#pragma once

#include "interface/window_class_entry.h"

#include <QStringList>

// Interface-file options of a window that keeps check boxes: check box n of the list
// is flag n of the record of the device named.
InterfaceFileOptions checkBoxFlags(const QString& deviceName, const QStringList& checkBoxes);
