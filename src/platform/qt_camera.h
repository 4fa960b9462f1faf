#pragma once

#include "platform/camera.h"

#include <QMediaCaptureSession>
#include <QVideoSink>
#include <memory>

class QCamera;

// The machine's default camera through Qt Multimedia.
class QtCamera : public Camera {
public:
    // How long open() waits for the first picture.
    static constexpr int firstFrameWaitMs = 5000;
    static constexpr int previewRateMs = 100;

    QtCamera();
    ~QtCamera() override;

    bool open(QString* error) override;
    QImage grabFrame(QString* error) override;

private:
    QMediaCaptureSession session_;
    QVideoSink sink_;
    std::unique_ptr<QCamera> camera_;
    QImage latest_;
    qint64 lastTaken_ = 0;
    QString failure_;
};
