/*
 * Drives the webcam window through its own handlers, with fake cameras, a clock set by hand and
 * scripted dialogs in place of the real ones. A still is asked for by starting a series, by the
 * Capture button or by a completed point of a running test; the tests then look at the window's
 * captions and picture, the list of file names and the JPEG files beside the executable. The
 * fixture shares one window, one set of cameras and the datalogger, whose fields decide a still's
 * name and stamp. The closing test does the same in a started program, through real button clicks.
 */
#include "logger/video_window.h"

#include "devices/locale_guard.h"
#include "fake_camera.h"
#include "logger/screen_capture.h"
#include "platform/app_paths.h"
#include "platform/jpeg_file.h"
#include "support/scripted_dialogs.h"
#include "support/started_program.h"
#include "test_run_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

namespace {

// 5 January 2024 14:30:12, when the stills of these tests are taken.
double stillTime()
{
    // Down to the second because file names are: one Clock::advanceMs(1000) turns 14_30_12 into
    // 14_30_13.
    return dayCountFromDateTime(2024, 1, 5, 14, 30, 12);
}

// JPEG is lossy, so colours read back are compared per channel with a tolerance: a green of 120
// accepts 91 to 149. Alpha is ignored.
bool near(const QColor& actual, const QColor& expected)
{
    return std::abs(actual.red() - expected.red()) < 30 && std::abs(actual.green() - expected.green()) < 30
           && std::abs(actual.blue() - expected.blue()) < 30;
}

// The first value of the first quantisation table: 3 for the encoder at quality 90,
// 13 at 60.
int firstQuantisationValue(const QByteArray& jpeg)
{
    // The marker takes two bytes, the segment length two more and the precision and table number
    // one, so the first table value lies five bytes after the marker's start. Without a marker, or
    // with the data ending too early, the result is -1, which equals no real value.
    const qsizetype table = jpeg.indexOf("\xff\xdb");
    return table < 0 || table + 5 >= jpeg.size() ? -1 : quint8(jpeg[table + 5]);
}

// A datalogger ready to run a test (see TestRunTest), cameras that see a plain
// green picture, a fixed clock and English separators.
class WebcamTest : public TestRunTest {
protected:
    // From here the clock stands still until a test moves it, so stills taken without a
    // Clock::advanceMs between them fall in the same second.
    void SetUp() override
    {
        TestRunTest::SetUp();
        Clock::setManual(stillTime());
        webcam = new TVideoWindow();
    }

    // Finds each .jpg directly in the executable's folder, whether or not it is in the window's
    // list. This is how a test sees files that a new series has dropped from StillFileNames.
    QStringList stillsOnDisk() const
    {
        return QDir(testExecutableFolder()).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    }

    // The picture held in memory, before the lossy save at quality 90, so it can be compared
    // exactly.
    QImage shownStill() const { return webcam->Image1->picture().toImage(); }

    // Brings the grid's page to the front and renders the viewport anew, so each call shows the
    // stills as they are on disk now. The picture has viewport coordinates, which lets cellRect
    // results be used on it directly.
    QImage drawnGrid()
    {
        webcam->PageControl1->setActivePage(webcam->TabSheet2);
        return webcam->DrawGrid1->viewport()->grab().toImage();
    }

    // These are members, so they exist before SetUp makes the window and outlast TearDown.
    LocaleGuard locale{LocaleFormats{}};
    FakeCameras cameras;
    TVideoWindow* webcam = nullptr;
};

TEST_F(WebcamTest, BeforeTheFirstStillTheCameraIsOffAndACompletedPointLeavesItOff)
{
    EXPECT_EQ(webcam->CamLabel->caption(), QStringLiteral("Capture OFF"));
    EXPECT_EQ(webcam->Panel1->caption(), QStringLiteral("Click Start Button To Activate"));
    EXPECT_EQ(webcam->width(), TVideoWindow::designedClientWidth);
    // Integer division: a quarter of the 333 x 245 still gives cells of 83 x 61.
    EXPECT_EQ(webcam->DrawGrid1->defaultColWidth(), 333 / 4);
    EXPECT_EQ(webcam->DrawGrid1->defaultRowHeight(), 245 / 4);
    EXPECT_FALSE(webcam->Timer1->enabled());
    EXPECT_FALSE(webcam->capturing());

    setStability(2, 2);
    start();
    forwardAfterAScan();
    // Makes sure a point really was completed; otherwise the checks below would pass simply
    // because nothing had happened.
    ASSERT_EQ(datalogger->CurrentPoint, 1);
    EXPECT_EQ(webcam->CamLabel->caption(), QStringLiteral("Capture OFF"));
    EXPECT_EQ(cameras.opened, 0);
    EXPECT_TRUE(stillsOnDisk().isEmpty());
}

// The date follows the base with no separator, so "Run 1" gives "Run 12024_January_05...". Without
// a data block the base is TEST and the still replaces the datalogger's reference with "None";
// with one, the reference stays as it was. Both cases use the same window.
TEST_F(WebcamTest, StillsAreNamedAfterTheDataBlockOrTestBesideTheExecutable)
{
    struct Case {
        const char* what;
        QString storeFileBase;
        QString pointReference;
        QString expectedFile;
        QString expectedReference;
    };
    const QString folder = testExecutableFolder();
    const Case cases[] = {
        {"no data block", QString(), QStringLiteral("30.000000"),
         besideExecutable(QStringLiteral("TEST")) + QStringLiteral("2024_January_05_14_30_12.jpg"),
         QStringLiteral("None")},
        {"data block Run 1", QDir(folder).filePath(QStringLiteral("Run 1")), QStringLiteral("30.000000"),
         QDir(folder).filePath(QStringLiteral("Run 12024_January_05_14_30_12.jpg")), QStringLiteral("30.000000")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        datalogger->StoreFileBase = c.storeFileBase;
        datalogger->PointReferenceText = c.pointReference;
        webcam->Button1Click();
        // Just one name in the second round too, because Button1Click begins a new list.
        EXPECT_EQ(webcam->StillFileNames, QStringList{c.expectedFile});
        EXPECT_TRUE(QFileInfo::exists(c.expectedFile));
        EXPECT_EQ(datalogger->PointReferenceText, c.expectedReference);
        EXPECT_EQ(datalogger->LastPointTime, stillTime());
        EXPECT_EQ(webcam->CamLabel->caption(), QStringLiteral("Last Capture: 14:30:12"));
    }
    EXPECT_EQ(cameras.opened, 1);   // connected at the first still, kept for the next
    EXPECT_TRUE(scriptedDialogs().shown.empty());
}

TEST_F(WebcamTest, TheGrabAtQuality60IsStampedWithTimeAndReferenceAndSavedAtQuality90)
{
    datalogger->StoreFileBase = blockBase();
    datalogger->PointReferenceText = QStringLiteral("30.000000");
    webcam->CaptureButtonClick();
    ASSERT_EQ(webcam->StillFileNames.size(), 1);

    // The camera's picture as grabbed at quality 60, on a still-sized white picture,
    // the stamp in its corner.
    const QString raw = QDir(testExecutableFolder()).filePath(QStringLiteral("raw.jpg"));
    // Going through a real quality 60 file gives the expected picture the same compression losses
    // as the grab; drawing cameras.frame directly would fail the exact comparison below.
    ASSERT_TRUE(writeJpegFile(cameras.frame, raw, 60));
    QImage expected(333, 245, QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
        // The inner scope ends this painter before the banner is stamped, as an image may have
        // only one active painter.
        QPainter painter(&expected);
        painter.drawImage(0, 0, readJpegFile(raw));
    }
    stampScreenCaptureBanner(expected, QStringLiteral("   05/January/2024 14:30:12  Reference: 30.000000"),
                             TVideoWindow::stampPointSize);
    // Comparing two QImages also compares their formats, so the shown picture is brought to RGB32
    // first.
    EXPECT_EQ(shownStill().convertToFormat(QImage::Format_RGB32), expected);

    const QString file = webcam->StillFileNames.first();
    const QImage saved = readJpegFile(file);
    ASSERT_EQ(saved.size(), QSize(333, 245));
    // (6, 5) lies in the stamped corner and (160, 120) well away from it, so the two samples check
    // the stamp and the camera picture separately. The file has been compressed once more, hence
    // near.
    EXPECT_TRUE(near(saved.pixelColor(6, 5), Qt::red));
    EXPECT_TRUE(near(saved.pixelColor(160, 120), cameras.frame.pixelColor(160, 120)));
    EXPECT_EQ(firstQuantisationValue(readFile(file)), 3);
}

TEST_F(WebcamTest, ALargerCameraPictureIsMadeToFitTheStillWhole)
{
    // Left half blue, right half yellow: cut off at the still's size it would be all blue.
    QImage wide(640, 480, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    // The temporary painter ends with this statement, before the image is handed to the cameras.
    QPainter(&wide).fillRect(320, 0, 320, 480, Qt::yellow);
    cameras.frame = wide;
    webcam->CaptureButtonClick();
    const QImage still = shownStill();
    // Scaled down to a still 333 wide, the border at 320 of 640 falls near x = 166, between the
    // two samples.
    EXPECT_TRUE(near(still.pixelColor(80, 120), Qt::blue));
    EXPECT_TRUE(near(still.pixelColor(250, 120), Qt::yellow));
}

TEST_F(WebcamTest, TwoStillsInOneSecondKeepBothFiles)
{
    webcam->CaptureButtonClick();
    // The camera stays connected; the new colour simply arrives with the next grab and tells the
    // two files apart.
    cameras.frame.fill(Qt::blue);
    webcam->CaptureButtonClick();
    const QString first = besideExecutable(QStringLiteral("TEST2024_January_05_14_30_12.jpg"));
    const QString second = besideExecutable(QStringLiteral("TEST2024_January_05_14_30_12 (2).jpg"));
    EXPECT_EQ(webcam->StillFileNames, (QStringList{first, second}));
    // Green in the first file shows that the second still took a new name and did not overwrite
    // it.
    EXPECT_TRUE(near(readJpegFile(first).pixelColor(160, 120), QColor(20, 120, 40)));
    EXPECT_TRUE(near(readJpegFile(second).pixelColor(160, 120), Qt::blue));

    // A new series starts its list afresh; the files stay.
    Clock::advanceMs(1000);
    webcam->Button1Click();
    EXPECT_EQ(webcam->StillFileNames.size(), 1);
    EXPECT_EQ(stillsOnDisk().size(), 3);
}

TEST_F(WebcamTest, ThumbnailRowsHoldThreeStillsEach)
{
    // The table follows stills / 3 rounded up, 4 giving 2 and 7 giving 3, except that three stills
    // already get a second row. The grid check below takes that case.
    const std::pair<int, int> rows[] = {{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {7, 3}, {9, 3}, {10, 4}};
    for (const auto& [stills, expected] : rows)
        EXPECT_EQ(thumbnailRowCount(stills), expected) << stills << " stills";

    for (int n = 0; n < 3; ++n) {
        Clock::advanceMs(1000);
        webcam->CaptureButtonClick();
    }
    EXPECT_EQ(webcam->DrawGrid1->rowCount(), 2);
}

TEST_F(WebcamTest, ThumbnailsAndTheLargeViewShowTheStillsAndAMissingFileAsMissing)
{
    webcam->CaptureButtonClick();
    Clock::advanceMs(1000);
    cameras.frame.fill(Qt::blue);
    webcam->CaptureButtonClick();

    const QRect first = webcam->DrawGrid1->cellRect(0, 0);
    const QRect second = webcam->DrawGrid1->cellRect(1, 0);
    QImage grid = drawnGrid();
    EXPECT_TRUE(near(grid.pixelColor(first.center()), QColor(20, 120, 40)));
    EXPECT_TRUE(near(grid.pixelColor(second.center()), Qt::blue));

    // Selecting a cell picks the still for the large view: column 1 of row 0 is the second, blue
    // one.
    webcam->DrawGrid1->setCol(1);
    EXPECT_EQ(webcam->SelectedCol, 1);
    const QImage large = webcam->PaintBox1->grab().toImage();
    EXPECT_TRUE(near(large.pixelColor(large.width() / 2, large.height() / 2), Qt::blue));

    // A still removed from disk is drawn as missing; painting goes on without a box.
    ASSERT_TRUE(QFile::remove(webcam->StillFileNames.first()));
    grid = drawnGrid();
    EXPECT_TRUE(near(grid.pixelColor(first.center() + QPoint(0, 12)), Qt::lightGray));
    EXPECT_TRUE(near(grid.pixelColor(second.center()), Qt::blue));
    EXPECT_TRUE(scriptedDialogs().shown.empty());
}

TEST_F(WebcamTest, ACameraThatCannotBeOpenedIsReportedAndTakesNoStills)
{
    cameras.openFailure = QStringLiteral("no camera is connected");
    webcam->Button1Click();
    EXPECT_EQ(webcam->CamLabel->caption(), QStringLiteral("No camera: no camera is connected"));
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")),
              QStringList{QStringLiteral("Can't create video window!\nno camera is connected")});
    EXPECT_FALSE(webcam->capturing());
    EXPECT_TRUE(webcam->StillFileNames.isEmpty());
    // The failed attempt must leave no video widget behind in the panel.
    EXPECT_EQ(webcam->Panel1->findChild<QWidget*>(QStringLiteral("Video")), nullptr);

    // A completed point does not try again, so a test runs on without boxes.
    setStability(2, 2);
    start();
    forwardAfterAScan();
    // The counter includes attempts that fail, so 1 is the attempt made by Button1Click and the
    // completed point added none.
    EXPECT_EQ(cameras.opened, 1);
    // Filtered by text, so that other boxes of the running test do not count.
    EXPECT_EQ(scriptedDialogs().texts().filter(QStringLiteral("video window")).size(), 1);
    EXPECT_TRUE(stillsOnDisk().isEmpty());

    // Once a camera is there, Capture connects it.
    cameras.openFailure.clear();
    webcam->CaptureButtonClick();
    EXPECT_EQ(webcam->StillFileNames.size(), 1);
    EXPECT_TRUE(webcam->capturing());
}

TEST_F(WebcamTest, ACameraThatSendsNoPictureIsReportedWithTheStillsName)
{
    webcam->CaptureButtonClick();
    ASSERT_TRUE(webcam->capturing());
    // A null image stands for a connected camera that delivers nothing. The first still was needed
    // to get connected, and it must remain the only one in the list.
    cameras.frame = QImage();
    Clock::advanceMs(1000);
    webcam->CaptureButtonClick();
    const QString name = besideExecutable(QStringLiteral("TEST2024_January_05_14_30_13.jpg"));
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")),
              QStringList{QStringLiteral("Error creating ") + name + QStringLiteral("\nthe camera sent no picture")});
    EXPECT_FALSE(QFileInfo::exists(name));
    EXPECT_EQ(webcam->StillFileNames.size(), 1);
    EXPECT_EQ(webcam->CamLabel->caption(), QStringLiteral("No camera: the camera sent no picture"));
}

TEST_F(WebcamTest, EveryConnectedWebcamTakesAStillAtACompletedPoint)
{
    // A second window that is never started: the completed point must neither connect a camera for
    // it nor change its caption.
    auto* idle = new TVideoWindow();
    webcam->Button1Click();
    setStability(2, 2);
    start();
    forwardAfterAScan();
    ASSERT_EQ(datalogger->CurrentPoint, 1);

    // The first still comes from Button1Click, the second from the completed point, whose time and
    // data block make up its name.
    ASSERT_EQ(webcam->StillFileNames.size(), 2);
    EXPECT_EQ(webcam->StillFileNames[1], webcamStillFileName(blockBase(), datalogger->LastPointTime));
    EXPECT_EQ(datalogger->PointReferenceText, QStringLiteral("30.000000"));
    EXPECT_EQ(idle->CamLabel->caption(), QStringLiteral("Capture OFF"));
    EXPECT_EQ(cameras.opened, 1);
}

TEST_F(WebcamTest, RemoveAsksFirstAndClosesOnYes)
{
    // Turns null when the window is deleted, so the end of the test can ask about it without using
    // a dangling pointer.
    QPointer<TVideoWindow> window(webcam);
    scriptedDialogs().answerQuestion(DialogButton::No);
    webcam->Button3Click();
    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("question")), QStringList{MessageTexts[15].current});
    scriptedDialogs().answerQuestion(DialogButton::Yes);
    webcam->Button3Click();
    EXPECT_FALSE(frame->mdiChildren().contains(window.data()));
    // Closing takes the window out of the frame at once but leaves its deletion to the event loop.
    // None runs here, so the pending deletion is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

} // namespace

namespace {

class PlacedWebcamTest : public StartedProgramTest {};

// Placed from the palette and started by its button, a webcam window without a camera
// says so in one box, and says it again only when asked again.
TEST_F(PlacedWebcamTest, StartWithoutACameraShowsTheBoxOnce)
{
    // The failure is set before the window is placed, so its very first attempt to connect meets
    // it.
    FakeCameras cameras;
    cameras.openFailure = QStringLiteral("no camera is connected");
    auto* webcam = placeWindow<TVideoWindow>(QStringLiteral("Quorvel Video Link"), QStringLiteral("Webcam Video"));
    ASSERT_NE(webcam, nullptr);
    // A real click also tests that the button is wired to its handler, which the tests above call
    // directly.
    webcam->Button1->click();
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")),
              QStringList{QStringLiteral("Can't create video window!\nno camera is connected")});
    EXPECT_EQ(webcam->CamLabel->caption(), QStringLiteral("No camera: no camera is connected"));

    // Without this the list would hold both boxes and the comparison below would fail.
    scriptedDialogs().clear();
    webcam->CaptureButton->click();
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")),
              QStringList{QStringLiteral("Can't create video window!\nno camera is connected")});
}

} // namespace
