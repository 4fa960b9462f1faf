#pragma once

#include <QImage>
#include <QString>
#include <memory>

// A picture of the whole desktop, or why there is none.
struct ScreenGrab {
    QImage image; // null on failure
    QString error;
    bool ok() const { return !image.isNull(); }
};

// Takes pictures of the whole desktop. Tests install a fake that returns a known image.
class ScreenGrabber {
public:
    virtual ~ScreenGrabber() = default;
    virtual ScreenGrab grab() = 0;
};

ScreenGrabber& screenGrabber();
// Installs an implementation and hands back the one it replaces, so it can be put back.
std::unique_ptr<ScreenGrabber> setScreenGrabber(std::unique_ptr<ScreenGrabber> implementation);

// The primary screen through Qt. The image's resolution is the screen's logical
// one, so text drawn on it in points has the size it would have on the screen.
class QtScreenGrabber : public ScreenGrabber {
public:
    ScreenGrab grab() override;
};
