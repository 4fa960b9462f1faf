#include "platform/qt_camera.h"

#include "platform/clock.h"
#include "platform/waits.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaDevices>
#include <QPointer>
#include <QVideoFrame>

namespace {

CameraFactory& installedFactory()
{
    static CameraFactory factory;
    return factory;
}

bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

} // namespace

std::unique_ptr<Camera> createCamera()
{
    const CameraFactory& factory = installedFactory();
    return factory ? factory() : std::make_unique<QtCamera>();
}

CameraFactory setCameraFactory(CameraFactory factory)
{
    CameraFactory previous = std::move(installedFactory());
    installedFactory() = std::move(factory);
    return previous;
}

QtCamera::QtCamera()
{
    session_.setVideoSink(&sink_);
    QObject::connect(&sink_, &QVideoSink::videoFrameChanged, &sink_, [this](const QVideoFrame& frame) {
        // Pictures are taken at the preview rate; the stream may run much faster.
        const qint64 now = Clock::monotonicMs();
        if (!latest_.isNull() && now - lastTaken_ < previewRateMs)
            return;
        QImage image = frame.toImage();
        if (image.isNull())
            return;
        latest_ = std::move(image);
        lastTaken_ = now;
        if (onFrame)
            onFrame(latest_);
    });
}

QtCamera::~QtCamera()
{
    if (camera_)
        camera_->stop();
    session_.setCamera(nullptr);
}

bool QtCamera::open(QString* error)
{
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    if (device.isNull())
        return fail(error, QStringLiteral("no camera is connected"));
    camera_ = std::make_unique<QCamera>(device);
    QObject::connect(camera_.get(), &QCamera::errorOccurred, camera_.get(),
                     [this](QCamera::Error, const QString& text) {
                         failure_ = text.isEmpty() ? QStringLiteral("the camera failed") : text;
                     });
    session_.setCamera(camera_.get());
    failure_.clear();
    latest_ = QImage();
    camera_->start();
    // The stream starts in the background; its pictures arrive as events.
    const qint64 deadline = Clock::monotonicMs() + firstFrameWaitMs;
    while (latest_.isNull() && failure_.isEmpty() && Clock::monotonicMs() < deadline)
        pumpMessagesFor(20);
    if (!failure_.isEmpty() || latest_.isNull()) {
        const QString reason = failure_.isEmpty() ? QStringLiteral("the camera sent no picture") : failure_;
        session_.setCamera(nullptr);
        camera_.reset();
        return fail(error, reason);
    }
    return true;
}

QImage QtCamera::grabFrame(QString* error)
{
    if (!camera_) {
        fail(error, QStringLiteral("the camera is not open"));
        return {};
    }
    if (!failure_.isEmpty()) {
        fail(error, failure_);
        return {};
    }
    if (latest_.isNull())
        fail(error, QStringLiteral("the camera sent no picture"));
    return latest_;
}
