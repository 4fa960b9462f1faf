#include "platform/screen_grabber.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cmath>

namespace {
std::unique_ptr<ScreenGrabber>& current()
{
    static std::unique_ptr<ScreenGrabber> g = std::make_unique<QtScreenGrabber>();
    return g;
}
} // namespace

ScreenGrabber& screenGrabber()
{
    return *current();
}

std::unique_ptr<ScreenGrabber> setScreenGrabber(std::unique_ptr<ScreenGrabber> implementation)
{
    std::unique_ptr<ScreenGrabber> previous = std::move(current());
    current() = implementation ? std::move(implementation) : std::make_unique<QtScreenGrabber>();
    return previous;
}

ScreenGrab QtScreenGrabber::grab()
{
    ScreenGrab result;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        result.error = QStringLiteral("No screen is available.");
        return result;
    }
    const QPixmap pixmap = screen->grabWindow(0);
    if (pixmap.isNull() || pixmap.width() <= 0 || pixmap.height() <= 0) {
        result.error = QStringLiteral("The screen could not be copied.");
        return result;
    }
    QImage image = pixmap.toImage();
    if (image.isNull()) {
        result.error = QStringLiteral("The screen could not be copied.");
        return result;
    }
    const double dotsPerMeter = screen->logicalDotsPerInch() / 0.0254;
    image.setDotsPerMeterX(int(std::lround(dotsPerMeter)));
    image.setDotsPerMeterY(int(std::lround(dotsPerMeter)));
    result.image = std::move(image);
    return result;
}
