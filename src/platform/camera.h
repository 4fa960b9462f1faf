#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <memory>

// A camera that delivers its pictures as images: a stream for a live view and the
// newest picture for a still. The program opens the machine's first camera through
// Qt Multimedia; tests install a factory that makes cameras fed with their own frames.
class Camera {
public:
    virtual ~Camera() = default;

    // Connects the camera and starts its stream, waiting (with events processed) until
    // the first picture arrives. False, with the reason, when there is no camera or it
    // cannot be opened or sends nothing in time; never blocks for longer than that.
    virtual bool open(QString* error) = 0;
    // The newest picture; a null image, with the reason, when the camera has none
    // (it was never opened, or it has failed since).
    virtual QImage grabFrame(QString* error) = 0;

    // Runs with every new picture of the stream.
    std::function<void(const QImage&)> onFrame;
};

using CameraFactory = std::function<std::unique_ptr<Camera>()>;

// A new, unopened camera from the installed factory.
std::unique_ptr<Camera> createCamera();
// Installs a factory and hands back the one it replaces; an empty one puts back the
// machine's camera.
CameraFactory setCameraFactory(CameraFactory factory);
