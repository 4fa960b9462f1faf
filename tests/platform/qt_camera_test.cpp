#include "platform/qt_camera.h"

#include "platform/clock.h"
#include "support/test_environment.h"

#include <QCameraDevice>
#include <QMediaDevices>
#include <gtest/gtest.h>

namespace {

class QtCameraTest : public ProgramTest {};

// Machines that build and test the program have no camera; there the real camera
// must say so at once rather than wait or fail later.
TEST_F(QtCameraTest, WithoutACameraOpeningFailsAtOnceWithTheReason)
{
    if (!QMediaDevices::videoInputs().isEmpty())
        GTEST_SKIP() << "this machine has a camera";
    QtCamera camera;
    const qint64 before = Clock::monotonicMs();
    QString error;
    EXPECT_FALSE(camera.open(&error));
    EXPECT_EQ(error, QStringLiteral("no camera is connected"));
    EXPECT_EQ(Clock::monotonicMs(), before);
    EXPECT_TRUE(camera.grabFrame(&error).isNull());
    EXPECT_EQ(error, QStringLiteral("the camera is not open"));
}

} // namespace
