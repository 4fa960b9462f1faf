#include "services/frame_state.h"

const QColor FormColour(254, 255, 249);
const QColor PanelColour(128, 176, 236);
bool AppClosing = false;
bool LinkEnabled = false;
QString MainTitle;
bool ViewerOpened = false;
