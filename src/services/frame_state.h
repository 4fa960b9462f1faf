#pragma once

#include <QColor>
#include <QString>

// Process-wide state the frame window owns and every window reads.

// Background of every window and colour of heading panels and grid header cells.
extern const QColor FormColour;
extern const QColor PanelColour;

// False from the start until the user confirms exit.
extern bool AppClosing;

// Build switch for the inter-program link; nothing sets it in this configuration.
extern bool LinkEnabled;

// The frame window's caption as set at its creation.
extern QString MainTitle;

// False until the first data viewer is created; Open Result File is offered only after.
extern bool ViewerOpened;
