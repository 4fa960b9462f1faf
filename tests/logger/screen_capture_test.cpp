#include "logger/screen_capture.h"

#include "datalogger_test_support.h"
#include "devices/locale_guard.h"
#include "platform/app_paths.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "platform/screen_grabber.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdlib>

namespace {

// 3 March 2024 14:05:09, the completed point of these tests.
double pointTime()
{
    return dayCountFromDateTime(2024, 3, 3, 14, 5, 9);
}

// Date and time separators for one test; the previous formats come back afterwards.
LocaleFormats withSeparators(QChar date, QChar time)
{
    LocaleFormats formats;
    formats.dateSeparator = date;
    formats.timeSeparator = time;
    return formats;
}

class SeparatorsGuard : public LocaleGuard {
public:
    SeparatorsGuard(QChar date, QChar time) : LocaleGuard(withSeparators(date, time)) {}
};

// What the program saw when it took the picture.
struct GrabMoment {
    bool frameVisible = true;
    bool busyCursor = false;
    qint64 monotonicMs = 0;
};

class FakeGrabber : public ScreenGrabber {
public:
    FakeGrabber(QImage picture, QString error, GrabMoment* moment, int* grabs)
        : picture_(std::move(picture)), error_(std::move(error)), moment_(moment), grabs_(grabs)
    {
    }
    ScreenGrab grab() override
    {
        ++*grabs_;
        moment_->frameVisible = mdiFrame() && mdiFrame()->visible();
        const QCursor* cursor = QApplication::overrideCursor();
        moment_->busyCursor = cursor && cursor->shape() == Qt::WaitCursor;
        moment_->monotonicMs = Clock::monotonicMs();
        ScreenGrab result;
        result.image = picture_;
        result.error = error_;
        return result;
    }

private:
    QImage picture_;
    QString error_;
    GrabMoment* moment_;
    int* grabs_;
};

// Installs a fake grabber for one test and puts the one before it back.
class GrabberGuard {
public:
    GrabberGuard(QImage picture, QString error = {})
        : saved_(setScreenGrabber(std::make_unique<FakeGrabber>(std::move(picture), std::move(error), &moment, &grabs)))
    {
    }
    ~GrabberGuard() { setScreenGrabber(std::move(saved_)); }
    GrabberGuard(const GrabberGuard&) = delete;
    GrabberGuard& operator=(const GrabberGuard&) = delete;

    GrabMoment moment;
    int grabs = 0;

private:
    std::unique_ptr<ScreenGrabber> saved_;
};

QImage plain(int width, int height, const QColor& colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

bool isRed(const QColor& c)
{
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}
bool isWhite(const QColor& c)
{
    return c.red() > 200 && c.green() > 200 && c.blue() > 200;
}
bool isBlue(const QColor& c)
{
    return c.red() < 60 && c.green() < 60 && c.blue() > 200;
}

// Extent of the banner's background: the first row and column that are not red.
QSize redCell(const QImage& image)
{
    int width = 0;
    while (4 + width < image.width() && !isBlue(image.pixelColor(4 + width, 2)))
        ++width;
    int height = 0;
    while (1 + height < image.height() && isRed(image.pixelColor(5, 1 + height)))
        ++height;
    return {width, height};
}

QImage withDpi(QImage image, double dpi)
{
    image.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
    image.setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
    return image;
}

} // namespace

TEST(ScreenCaptureNames, FileNameAndBannerFollowTheLocaleSeparators)
{
    struct Case {
        QChar date, time;
        const char* bannerDate;
    };
    const Case cases[] = {
        {'/', ':', "03/March/2024 14:05:09"},
        {'.', '.', "03.March.2024 14.05.09"},
        {'-', ':', "03-March-2024 14:05:09"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bannerDate);
        SeparatorsGuard separators(c.date, c.time);
        // The file name has no separators in its pattern, so it stays the same.
        EXPECT_EQ(screenCaptureFileName("/results/Block1", pointTime()),
                  QString("/results/Block1 Screen Capture 2024 March 03 14 05 09.jpg"));
        EXPECT_EQ(screenCaptureBanner(pointTime(), "25.0012"),
                  QString("   %1  Reference: 25.0012").arg(c.bannerDate));
    }
}

TEST(ScreenCaptureNames, WithoutDataBlockTheNameStartsWithTestBesideTheExecutable)
{
    SeparatorsGuard separators('/', ':');
    EXPECT_EQ(screenCaptureFileName(QString(), pointTime()),
              QDir(executableFolder()).filePath("TEST") + " Screen Capture 2024 March 03 14 05 09.jpg");
}

TEST(ScreenCaptureStamp, RedBannerWithWhiteTextAtTopLeft)
{
    QImage image = withDpi(plain(700, 60, Qt::blue), 96);
    stampScreenCaptureBanner(image, screenCaptureBanner(pointTime(), "25.0012"));

    // The text cell starts at (4, 1): the row above and the columns left of it are untouched.
    EXPECT_TRUE(isBlue(image.pixelColor(3, 5)));
    EXPECT_TRUE(isBlue(image.pixelColor(10, 0)));
    EXPECT_TRUE(isRed(image.pixelColor(4, 1)));
    EXPECT_TRUE(isRed(image.pixelColor(6, 5))); // the three leading blanks are background too
    EXPECT_TRUE(isBlue(image.pixelColor(699, 59)));

    const QSize cell = redCell(image);
    EXPECT_GT(cell.width(), 150);
    EXPECT_LT(cell.width(), 650);
    EXPECT_LT(cell.height(), 40);
    bool whiteText = false;
    for (int y = 1; y < 1 + cell.height(); ++y)
        for (int x = 4; x < 4 + cell.width(); ++x)
            whiteText = whiteText || isWhite(image.pixelColor(x, y));
    EXPECT_TRUE(whiteText);
}

TEST(ScreenCaptureStamp, TwelvePointsAtThePictureResolution)
{
    // A 12-point banner is 16 pixels of font at 96 dpi and twice that at 192 dpi.
    QImage normal = withDpi(plain(900, 80, Qt::blue), 96);
    QImage doubled = withDpi(plain(900, 80, Qt::blue), 192);
    const QString banner = screenCaptureBanner(pointTime(), "25.0012");
    stampScreenCaptureBanner(normal, banner);
    stampScreenCaptureBanner(doubled, banner);
    const QSize small = redCell(normal);
    const QSize large = redCell(doubled);
    EXPECT_GE(small.height(), 16);
    EXPECT_LE(small.height(), 26);
    EXPECT_NEAR(large.height(), 2 * small.height(), 3);
    EXPECT_NEAR(large.width(), 2 * small.width(), 12);
}

class ScreenCaptureTest : public DataloggerTest {
protected:
    void SetUp() override
    {
        DataloggerTest::SetUp();
        separators = std::make_unique<SeparatorsGuard>('/', ':');
        makeDatalogger();
        datalogger->setBounds(10, 10, 300, 200);
        datalogger->show();
        frame->show();
        datalogger->LastPointTime = pointTime();
        datalogger->PointReferenceText = "25.0012";
        datalogger->StoreFileBase = QDir(results.path()).filePath("Block1");
    }
    void TearDown() override
    {
        separators.reset();
        DataloggerTest::TearDown();
    }

    QString expectedFile(const QString& base) const { return base + " Screen Capture 2024 March 03 14 05 09.jpg"; }

    QTemporaryDir results;
    std::unique_ptr<SeparatorsGuard> separators;
};

TEST_F(ScreenCaptureTest, SavesTheStampedScreenWithTheMainWindowHiddenMeanwhile)
{
    GrabberGuard grabber(plain(640, 480, Qt::blue));
    const qint64 start = Clock::monotonicMs();

    EXPECT_TRUE(datalogger->CaptureScreen());

    EXPECT_EQ(grabber.grabs, 1);
    EXPECT_FALSE(grabber.moment.frameVisible);
    EXPECT_TRUE(grabber.moment.busyCursor);
    EXPECT_GE(grabber.moment.monotonicMs - start, 750);
    EXPECT_TRUE(frame->visible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(datalogger->width(), 640);
    EXPECT_EQ(datalogger->height(), 480);
    EXPECT_TRUE(scriptedDialogs().shown.empty());
    EXPECT_EQ(datalogger->PointReferenceText, QString("25.0012"));

    QImage saved;
    ASSERT_TRUE(saved.load(expectedFile(datalogger->StoreFileBase), "JPEG"));
    EXPECT_EQ(saved.size(), QSize(640, 480));
    EXPECT_TRUE(isRed(saved.pixelColor(6, 5)));
    EXPECT_TRUE(isBlue(saved.pixelColor(320, 300)));
}

TEST_F(ScreenCaptureTest, MissingFolderGivesOneErrorBoxAfterTheCleanUp)
{
    GrabberGuard grabber(plain(640, 480, Qt::blue));
    datalogger->StoreFileBase = QDir(results.path()).filePath("gone/Block1");
    bool frameShownAtBox = false;
    bool cursorRestoredAtBox = false;
    scriptedDialogs().onShow = [&](const ScriptedDialogs::Shown&) {
        frameShownAtBox = frame->visible();
        cursorRestoredAtBox = QApplication::overrideCursor() == nullptr;
    };

    EXPECT_FALSE(datalogger->CaptureScreen());
    scriptedDialogs().onShow = nullptr;

    ASSERT_EQ(scriptedDialogs().shown.size(), 1u);
    EXPECT_EQ(scriptedDialogs().shown[0].kind, QString("error"));
    EXPECT_TRUE(scriptedDialogs().shown[0].text.contains(expectedFile(datalogger->StoreFileBase)));
    EXPECT_TRUE(frameShownAtBox);
    EXPECT_TRUE(cursorRestoredAtBox);
    EXPECT_TRUE(frame->visible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(QDir(results.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(ScreenCaptureTest, FailedGrabIsReportedAndChangesNothing)
{
    GrabberGuard grabber(QImage(), "The screen could not be copied.");

    EXPECT_FALSE(datalogger->CaptureScreen());

    ASSERT_EQ(scriptedDialogs().texts("error").size(), 1);
    EXPECT_TRUE(scriptedDialogs().texts("error")[0].contains("The screen could not be copied."));
    EXPECT_TRUE(frame->visible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(datalogger->width(), 300);
    EXPECT_EQ(datalogger->height(), 200);
    EXPECT_EQ(datalogger->PointReferenceText, QString("25.0012"));
    EXPECT_FALSE(QFileInfo::exists(expectedFile(datalogger->StoreFileBase)));
}

TEST_F(ScreenCaptureTest, WithoutDataBlockSavesAsTestAndTheReferenceBecomesNoneAfterTheBanner)
{
    GrabberGuard grabber(withDpi(plain(900, 120, Qt::blue), 96));
    datalogger->StoreFileBase.clear();
    const QString reference = "25.0012 Reference thermometer of a long name";
    datalogger->PointReferenceText = reference;

    EXPECT_TRUE(datalogger->CaptureScreen());

    EXPECT_EQ(datalogger->PointReferenceText, QString("None"));
    QImage saved;
    ASSERT_TRUE(saved.load(expectedFile(besideExecutable("TEST")), "JPEG"));
    // The banner still names the reference it had when it was drawn.
    QImage withReference = withDpi(plain(900, 120, Qt::blue), 96);
    QImage withNone = withReference;
    stampScreenCaptureBanner(withReference, screenCaptureBanner(pointTime(), reference));
    stampScreenCaptureBanner(withNone, screenCaptureBanner(pointTime(), "None"));
    ASSERT_GT(redCell(withReference).width(), redCell(withNone).width() + 50);
    EXPECT_NEAR(redCell(saved).width(), redCell(withReference).width(), 4);
}
