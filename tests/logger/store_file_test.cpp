#include "logger/store_file.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

QByteArray blanks(int count) { return QByteArray(count, ' '); }

const LastScanCells columnHeaders {"Channel", "Value", "Units", "Time Acquired"};

class StoreFileTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        setLocaleFormats(LocaleFormats {});
        base = QDir(testExecutableFolder()).filePath("Run 1");
    }

    QByteArray fileBytes() const
    {
        QFile f(base + ".txt");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Two channels, a serial number typed for the first only; the second
    // channel's value is longer than a column.
    const QStringList serials {"SN-17", ""};
    const std::vector<LastScanCells> rows {
        {"1 Julabo Proc Var", "25.03", QString::fromUtf8("°C"), "09:59:58"},
        {"2 Dravenor PRT", "25.0312345678901234567890", QString::fromUtf8("°C"), "09:59:59"},
    };
    QString base;
};

const QByteArray expectedHeader =
    "Time Logged" + blanks(9) + "\t" + "Date Logged" + blanks(9) + "\t"
    + "Channel" + blanks(13) + " (SN-17)\t" + "Value" + blanks(15) + " (SN-17)\t"
    + "Units" + blanks(15) + " (SN-17)\t" + "Time Acquired" + blanks(7) + " (SN-17)\t"
    + "Channel" + blanks(13) + "\t" + "Value" + blanks(15) + "\t"
    + "Units" + blanks(15) + "\t" + "Time Acquired" + blanks(7) + "\t"
    + "Raw Standard" + blanks(8) + "\t" + "Run State" + blanks(11) + "\r\n";

// 14 December 2026, 10:00:00 and 10:00:05.
QByteArray expectedLine(const char* time)
{
    return QByteArray(time) + blanks(12) + "\t" + "14/12/2026" + blanks(10) + "\t"
        + "1 Julabo Proc Var" + blanks(3) + "\t" + "25.03" + blanks(15) + "\t"
        + "\xB0" "C" + blanks(18) + "\t" + "09:59:58" + blanks(12) + "\t"
        + "2 Dravenor PRT" + blanks(6) + "\t" + "25.0312345678901234567890\t"
        + "\xB0" "C" + blanks(18) + "\t" + "09:59:59" + blanks(12) + "\t"
        + "138.5055" + blanks(12) + "\t" + "2\r\n";
}

TEST_F(StoreFileTest, FirstLineCreatesTheFileWithItsHeader)
{
    QString error;
    ASSERT_TRUE(appendStoreFileLine(base, storeFileHeader(columnHeaders, serials),
                                    storeFileDataLine(Clock::now(), rows, "138.5055", "2"), &error))
        << error.toStdString();
    EXPECT_EQ(fileBytes(), expectedHeader + expectedLine("10:00:00"));
}

TEST_F(StoreFileTest, AContinuedDataBlockGetsNoSecondHeader)
{
    const QString header = storeFileHeader(columnHeaders, serials);
    ASSERT_TRUE(appendStoreFileLine(base, header, storeFileDataLine(Clock::now(), rows, "138.5055", "2")));
    Clock::advanceMs(5000);
    ASSERT_TRUE(appendStoreFileLine(base, header, storeFileDataLine(Clock::now(), rows, "138.5055", "2")));
    EXPECT_EQ(fileBytes(), expectedHeader + expectedLine("10:00:00") + expectedLine("10:00:05"));
}

TEST_F(StoreFileTest, TimeAndDateFollowTheLocale)
{
    LocaleFormats german;
    german.decimalSeparator = ',';
    german.dateSeparator = '.';
    german.shortDateFormat = "dd/mm/yyyy";
    setLocaleFormats(german);
    const QString line = storeFileDataLine(Clock::now(), {}, "", "-1");
    EXPECT_EQ(line, "10:00:00" + QString(12, ' ') + "\t14.12.2026" + QString(10, ' ') + "\t"
                  + QString(20, ' ') + "\t-1\r\n");
}

TEST_F(StoreFileTest, FileNames)
{
    EXPECT_EQ(storeFileName("/results/Run 1"), "/results/Run 1.txt");
    EXPECT_EQ(storeFileName("/results/Run 1.txt"), "/results/Run 1.txt");
    EXPECT_EQ(storeFileName("/results/a.txt.b"), "/results/a.txt.b");
    EXPECT_EQ(storeFileName(""), ".txt");
}

TEST_F(StoreFileTest, PadColumnKeepsLongTextsWhole)
{
    EXPECT_EQ(padColumn(""), QString(20, ' '));
    EXPECT_EQ(padColumn("abc"), "abc" + QString(17, ' '));
    EXPECT_EQ(padColumn(QString(20, 'x')), QString(20, 'x'));
    EXPECT_EQ(padColumn(QString(25, 'x')), QString(25, 'x'));
}

TEST_F(StoreFileTest, AFileThatCannotBeCreatedIsReported)
{
    const QString missing = QDir(testExecutableFolder()).filePath("gone/Run 1");
    QString error;
    EXPECT_FALSE(appendStoreFileLine(missing, "h\r\n", "l\r\n", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(missing + ".txt"));
}

} // namespace
