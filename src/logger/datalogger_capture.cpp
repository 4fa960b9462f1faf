#include "logger/datalogger_window.h"

#include "forms/mdi_frame.h"
#include "logger/screen_capture.h"
#include "platform/dialogs.h"
#include "platform/jpeg_file.h"
#include "platform/screen_grabber.h"
#include "platform/waits.h"

#include <QApplication>
#include <QCursor>

namespace {

constexpr int captureQuality = 90; // the encoder's default
constexpr int redrawWaitMs = 750;  // time for the screen to be redrawn without the main window

// Busy cursor and hidden main window for the time of a capture; whatever happens,
// both are put back before anything else is shown.
class CaptureScope {
public:
    CaptureScope()
    {
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        if (MdiFrame* frame = mdiFrame())
            frame->hide();
    }
    ~CaptureScope()
    {
        QApplication::restoreOverrideCursor();
        if (MdiFrame* frame = mdiFrame())
            frame->show();
    }
    CaptureScope(const CaptureScope&) = delete;
    CaptureScope& operator=(const CaptureScope&) = delete;
};

} // namespace

bool TDataloggerWindow::CaptureScreen()
{
    const QString fileName = screenCaptureFileName(StoreFileBase, LastPointTime);
    QString reason;
    bool saved = false;
    {
        CaptureScope scope;
        pumpMessagesFor(redrawWaitMs);
        ScreenGrab grab = screenGrabber().grab();
        if (!grab.ok()) {
            reason = grab.error;
        } else {
            const QSize screen = grab.image.deviceIndependentSize().toSize();
            setWidth(screen.width());
            setHeight(screen.height());
            stampScreenCaptureBanner(grab.image, screenCaptureBanner(LastPointTime, PointReferenceText));
            if (StoreFileBase.isEmpty())
                PointReferenceText = QStringLiteral("None");
            saved = writeJpegFile(grab.image, fileName, captureQuality, &reason);
        }
    }
    if (!saved) {
        boxes().error(QStringLiteral("Cannot save the screen capture \"%1\". %2").arg(fileName, reason));
        return false;
    }
    return true;
}
