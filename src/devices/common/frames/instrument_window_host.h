#pragma once

#include <QColor>
#include <QString>
#include <functional>

class Form;
class InstrumentWindow;

// What instrument windows need of the frame, the interface window and the
// setpoint dialog, without knowing their classes. Those windows fill the hooks
// when they are created; an empty hook means the service is not there (as in
// tests that build an instrument window alone).
struct InstrumentWindowHost {
    // True while the frame's tips button reads the "Hide Tips" caption.
    std::function<bool()> tipsShown;
    // Where a new instrument window stands: right of the interface window, as
    // high as the frame's client area less its tool bar, status panel and 4, and
    // as wide as what is left of the frame's client width less 4 (where the
    // windows in full view end).
    std::function<int()> interfaceWindowWidth;
    std::function<int()> childWindowHeight;
    std::function<int()> childAreaWidth;
    std::function<QColor()> formColour;
    std::function<QColor()> panelColour;
    // The frame's status panel.
    std::function<void(const QString&)> showStatusHint;
    // Opens the setpoint dialog for this window, showing the setpoint text given;
    // the dialog serves the window that opened it.
    std::function<void(InstrumentWindow& window, const QString& shownSetpoint)> openSetpointDialog;
    // Opens the units dialog for this window's channel row (its name and units text).
    std::function<void(InstrumentWindow& window, const QString& channelName, const QString& unitsText)>
        openUnitsDialog;
    // Deletes the port-tree node that stands for this window, and no other.
    std::function<void(Form& window)> deleteOwnTreeNode;
};

InstrumentWindowHost& instrumentWindowHost();
