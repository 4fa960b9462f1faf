#include "services/screen_width.h"

#include <QGuiApplication>
#include <QScreen>

namespace {
std::optional<int>& overriddenWidth()
{
    static std::optional<int> width;
    return width;
}
}

int screenWidth()
{
    if (overriddenWidth())
        return *overriddenWidth();
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 0;
}

void setScreenWidthOverride(std::optional<int> width)
{
    overriddenWidth() = width;
}
