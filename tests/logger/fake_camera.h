#pragma once

#include "platform/camera.h"

#include <QImage>
#include <memory>

// Cameras fed with a test's picture instead of a device, installed for the life of
// the object. Every camera made meanwhile reads the same settings, so a test can
// plug the camera in or pull it out between stills.
class FakeCameras {
public:
    FakeCameras()
    {
        QImage plain(320, 240, QImage::Format_RGB32);
        plain.fill(QColor(20, 120, 40));
        frame = plain;
        previous_ = setCameraFactory([this] { return std::make_unique<FakeCamera>(*this); });
    }
    ~FakeCameras() { setCameraFactory(std::move(previous_)); }
    FakeCameras(const FakeCameras&) = delete;
    FakeCameras& operator=(const FakeCameras&) = delete;

    QString openFailure;   // not empty: open() fails with this reason
    QImage frame;          // what the camera sees; null: it sends nothing
    int opened = 0;        // open() calls

private:
    class FakeCamera : public Camera {
    public:
        explicit FakeCamera(FakeCameras& settings) : settings_(settings) {}
        bool open(QString* error) override
        {
            ++settings_.opened;
            if (!settings_.openFailure.isEmpty()) {
                *error = settings_.openFailure;
                return false;
            }
            if (onFrame && !settings_.frame.isNull())
                onFrame(settings_.frame);
            return true;
        }
        QImage grabFrame(QString* error) override
        {
            if (settings_.frame.isNull())
                *error = QStringLiteral("the camera sent no picture");
            return settings_.frame;
        }

    private:
        FakeCameras& settings_;
    };

    CameraFactory previous_;
};
