#pragma once

#include <QString>

// The captions by which the program's windows find each other among the frame's
// children; they are never translated.
inline const QString DataloggerCaption = QStringLiteral("Datalogger");
inline const QString DataViewerCaption = QStringLiteral("Data Viewer");
inline const QString InterfaceWindowCaption = QStringLiteral("Device Selector");
inline const QString BackdropCaption = QStringLiteral("NoDevices");
