/*
 * Writes generated pictures as JPEG files into a temporary folder and reads them back, through
 * Qt's own loader or through readJpegFile. Plain quadrants show whether size, orientation and
 * colours survive, and random noise gives output large enough to strain the encoder. The failure
 * cases check that a reason is given and that the folder holds just what it held before.
 */
#include "platform/jpeg_file.h"
#include "support/test_environment.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdlib>

namespace {

class JpegFileTest : public ProgramTest {
protected:
    QString path(const QString& name) const { return QDir(folder.path()).filePath(name); }
    // Hidden files are listed so that a leftover temporary with a dotted name is seen.
    QStringList files() const { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir folder;
};

// Four plain quadrants, far enough apart for JPEG's losses.
QImage quadrants(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // In a 64 by 48 picture the borders are at x = 32 and y = 24, so the points (16, 12),
            // (48, 12), (16, 36) and (48, 36) used by the tests are the centres of the quadrants.
            const bool right = x >= width / 2;
            const bool bottom = y >= height / 2;
            image.setPixelColor(x, y, !bottom ? (right ? Qt::green : Qt::red) : (right ? Qt::white : Qt::blue));
        }
    return image;
}

QImage noise(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // The fixed seed gives the same picture on every run, which keeps the file sizes compared
    // below repeatable.
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, 0xff000000u | (random.generate() & 0xffffffu));
    return image;
}

// JPEG is lossy, so each channel may be off by 24 of 255. The quadrant colours differ by a full
// 255 in at least one channel and cannot be mistaken for one another.
void expectNear(const QColor& actual, const QColor& expected, const char* where)
{
    SCOPED_TRACE(where);
    EXPECT_LE(std::abs(actual.red() - expected.red()), 24);
    EXPECT_LE(std::abs(actual.green() - expected.green()), 24);
    EXPECT_LE(std::abs(actual.blue() - expected.blue()), 24);
}

} // namespace

TEST_F(JpegFileTest, WrittenPictureReadsBackWithItsSizeAndColours)
{
    const QString file = path("round trip.jpg");
    QString error;
    ASSERT_TRUE(writeJpegFile(quadrants(64, 48), file, 90, &error)) << error.toStdString();

    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_TRUE(raw.read(3).startsWith("\xff\xd8\xff")); // a JPEG stream, whatever the name says
    raw.close();

    QImage back;
    // Naming the format makes the loader treat the data as JPEG whatever the file's suffix is.
    ASSERT_TRUE(back.load(file, "JPEG"));
    EXPECT_EQ(back.size(), QSize(64, 48));
    expectNear(back.pixelColor(16, 12), Qt::red, "top left");
    expectNear(back.pixelColor(48, 12), Qt::green, "top right");
    expectNear(back.pixelColor(16, 36), Qt::blue, "bottom left");
    expectNear(back.pixelColor(48, 36), Qt::white, "bottom right");
    EXPECT_EQ(files(), QStringList{"round trip.jpg"});
}

TEST_F(JpegFileTest, LowerQualityGivesSmallerFile)
{
    // Both files come from the same picture, so quality is the only difference. Noise is full of
    // fine detail, which is what a lower quality discards.
    const QImage image = noise(128, 128);
    ASSERT_TRUE(writeJpegFile(image, path("60.jpg"), 60));
    ASSERT_TRUE(writeJpegFile(image, path("90.jpg"), 90));
    EXPECT_LT(QFileInfo(path("60.jpg")).size(), QFileInfo(path("90.jpg")).size());
}

TEST_F(JpegFileTest, LargeNoisyPictureGrowsTheBufferIntact)
{
    // Far more than the first block of output, so the encoder has to grow it.
    const QImage image = noise(600, 400);
    ASSERT_TRUE(writeJpegFile(image, path("big.jpg"), 90));
    QFile raw(path("big.jpg"));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    // Confirms that the output of these 240000 pixels passes 131072 bytes; a smaller file would
    // leave the growth of the buffer untested.
    EXPECT_GT(bytes.size(), 128 * 1024);
    // A JPEG stream opens with ff d8 and closes with ff d9, so output cut short while the buffer
    // grew would lack the end marker.
    EXPECT_TRUE(bytes.startsWith("\xff\xd8") && bytes.endsWith("\xff\xd9"));
    QImage back;
    ASSERT_TRUE(back.load(path("big.jpg"), "JPEG"));
    EXPECT_EQ(back.size(), QSize(600, 400));
}

TEST_F(JpegFileTest, ReplacesAnExistingFileWithoutLeavingTemporaries)
{
    const QString file = path("capture.jpg");
    {
        // The inner scope closes the old file, and so flushes it to disk, before the writer
        // replaces it.
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old contents");
    }
    ASSERT_TRUE(writeJpegFile(quadrants(16, 16), file, 90));
    QImage back;
    EXPECT_TRUE(back.load(file, "JPEG"));
    EXPECT_EQ(files(), QStringList{"capture.jpg"});
}

TEST_F(JpegFileTest, MissingFolderFailsWithAReasonAndLeavesNoFile)
{
    const QString file = path("no such folder/capture.jpg");
    QString error;
    EXPECT_FALSE(writeJpegFile(quadrants(16, 16), file, 90, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(file));
    // The writer must not fall back to the parent folder, nor leave a temporary there.
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(JpegFileTest, EncoderErrorIsReportedAndKeepsTheOldFile)
{
    // Wider than JPEG allows: libjpeg reports an error, which must come back here
    // rather than end the program, and the file already there must stay as it was.
    const QString file = path("capture.jpg");
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old contents");
    }
    // JPEG stores the width in 16 bits, at most 65535, so 70000 cannot be encoded. One row keeps
    // the picture small in memory.
    QImage tooWide(70000, 1, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels, so they are set to a known value.
    tooWide.fill(Qt::gray);
    QString error;
    EXPECT_FALSE(writeJpegFile(tooWide, file, 90, &error));
    EXPECT_TRUE(error.contains("JPEG")) << error.toStdString();
    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old contents"));
    EXPECT_EQ(files(), QStringList{"capture.jpg"});
}

TEST_F(JpegFileTest, NullPictureIsRefused)
{
    QString error;
    EXPECT_FALSE(writeJpegFile(QImage(), path("empty.jpg"), 90, &error));
    EXPECT_FALSE(error.isEmpty());
    // No file may appear under the requested name, not even an empty one.
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(JpegFileTest, ReadsBackWhatItWrote)
{
    const QString file = path("still.jpg");
    ASSERT_TRUE(writeJpegFile(quadrants(64, 48), file, 60));
    QString error;
    // Goes through the program's own reader; the round trip above uses Qt's loader, so a mistake
    // shared by writer and reader would still show there.
    const QImage back = readJpegFile(file, &error);
    // Fatal on failure, because the pixel checks below need a picture to read from.
    ASSERT_FALSE(back.isNull()) << error.toStdString();
    EXPECT_EQ(back.size(), QSize(64, 48));
    expectNear(back.pixelColor(16, 12), Qt::red, "top left");
    expectNear(back.pixelColor(48, 12), Qt::green, "top right");
    expectNear(back.pixelColor(16, 36), Qt::blue, "bottom left");
    expectNear(back.pixelColor(48, 36), Qt::white, "bottom right");
}

TEST_F(JpegFileTest, ReadingAMissingOrForeignFileGivesNoPictureAndAReason)
{
    QFile foreign(path("notes.jpg"));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write("these are not the bytes of a picture");
    // Closing flushes the text to disk before the reader opens the same path.
    foreign.close();
    for (const char* name : {"missing.jpg", "notes.jpg"}) {
        SCOPED_TRACE(name);
        QString error;
        // The name ends in .jpg in both cases, so the refusal of notes.jpg has to come from its
        // contents.
        EXPECT_TRUE(readJpegFile(path(name), &error).isNull());
        EXPECT_FALSE(error.isEmpty());
    }
}
