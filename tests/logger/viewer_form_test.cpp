/*
 * Tests the viewer of result files, which gives each record a tab, sums up the points in one grid
 * and lists the scans of the selected point in another. The tests build records, turn them into
 * file bytes in the current or the older layout, write them beside the executable and open them
 * through a scripted file dialog. They then read the tabs and grids back as text, or as pixels
 * where painting matters. The last test has a running datalogger append to the open file, which
 * must bring the viewer up to date without the user.
 */
#include "logger/viewer_form.h"

#include "forms/label.h"
#include "forms/page_control.h"
#include "forms/tab_sheet.h"
#include "logger/channel_result_record.h"
#include "test_run_support.h"

#include <QDir>

namespace {

// A point's record: setpoint, final means and the scans given newest first (reading,
// mean, run state); offset flags on even entries, spread flags on the first.
struct Scan {
    const char* reading;
    const char* mean;
    qint32 state;
};

// Entry 0 is the newest scan. The reference texts carry the entry's index, R0, RM0, R1 and so on,
// so a grid cell shows which entry it came from. The number of scans must fit the record's arrays,
// as they are indexed without a check.
ChannelResultRecord pointRecord(const QString& setpoint, const std::vector<Scan>& scans)
{
    ChannelResultRecord record;
    // Entries past the given scans keep -1, a state the point grid leaves out.
    record.runStates.fill(-1);
    for (std::size_t e = 0; e < scans.size(); ++e) {
        record.channelReadings[e] = QString::fromLatin1(scans[e].reading);
        record.channelMeans[e] = QString::fromLatin1(scans[e].mean);
        record.referenceReadings[e] = QStringLiteral("R") + QString::number(e);
        record.referenceMeans[e] = QStringLiteral("RM") + QString::number(e);
        record.setpoints[e] = setpoint;
        record.runStates[e] = scans[e].state;
        // The two flags follow different patterns so that swapped columns show up: entry 0 sets
        // both, entry 1 none and entry 2 the offset flag only.
        record.offsetFlags[e] = e % 2 == 0 ? 1 : 0;
        record.spreadFlags[e] = e == 0 ? 1 : 0;
    }
    record.channelName = QStringLiteral("1 Bath  Setpoint COM");
    return record;
}

// n scans that all count (run state 2).
ChannelResultRecord recordWithScans(const QString& setpoint, int n)
{
    std::vector<Scan> scans(std::size_t(n), Scan{"1.0", "1.0", 2});
    return pointRecord(setpoint, scans);
}

// The same record in the older 5560-byte layout: the fields the viewer reads, moved
// to their older offsets.
QByteArray olderRecordBytes(const ChannelResultRecord& record)
{
    const QByteArray current = writeChannelResultRecord(record);
    // Starts as zeros at full size, so whatever is not copied below, such as bytes 420 to 839,
    // reads as zero.
    QByteArray older(resultRecordSize(ResultRecordLayout::Older), '\0');
    struct Field {
        int olderOffset, size, currentOffset;
    };
    // The first five fields keep their offsets. The other four move down: the 420 bytes at 3336 go
    // to 1380, straight after the 80 bytes at 1300.
    const Field fields[] = {{0, 420, 0},       {840, 20, 840},     {860, 20, 860},    {880, 420, 880},
                            {1300, 80, 1300},  {1380, 420, 3336},  {1800, 420, 3756}, {2220, 420, 4176},
                            {2640, 21, 7146}};
    // The piece cut out is as long as the piece replaced, so the record keeps its length and later
    // offsets stay right.
    for (const Field& f : fields)
        older.replace(f.olderOffset, f.size, current.mid(f.currentOffset, f.size));
    return older;
}

// Records follow each other with no header or separator, so a file's length is a whole multiple of
// its layout's record size. An empty list gives an empty file.
QByteArray fileOf(const std::vector<ChannelResultRecord>& records, ResultRecordLayout layout)
{
    QByteArray bytes;
    for (const ChannelResultRecord& record : records)
        bytes += layout == ResultRecordLayout::Current ? writeChannelResultRecord(record) : olderRecordBytes(record);
    return bytes;
}

class ViewerTest : public TestRunTest {
protected:
    void SetUp() override
    {
        TestRunTest::SetUp();
        viewer = new TViewerForm();
        viewer->show();
    }

    QString path(const QString& name) const { return QDir(testExecutableFolder()).filePath(name); }

    // Open File, choosing the file in the dialog.
    void open(const QString& fileName)
    {
        // The answer has to be waiting before the handler runs, because the dialog takes it during
        // that call.
        scriptedDialogs().answerText(fileName);
        viewer->BitBtn1Click();
    }

    void selectTab(int index)
    {
        // The page is set first because the handler fills the point grid for the page that is
        // active when it runs.
        viewer->TabControl1->setActivePageIndex(index);
        viewer->TabControl1Change();
    }

    QStringList tabs() const
    {
        QStringList captions;
        for (int i = 0; i < viewer->TabControl1->pageCount(); ++i)
            captions << viewer->TabControl1->page(i)->caption();
        return captions;
    }

    // Leaves out column 0, so the first text of an expected list belongs to column 1.
    QStringList row(StringGrid* grid, int r) const
    {
        QStringList cells;
        for (int c = 1; c < grid->colCount(); ++c)
            cells << grid->cells(c, r);
        return cells;
    }

    // Includes column 0 and goes on to row 30 whatever the grid's row count. A grid of 21 rows is
    // thereby also checked for text written below its last row.
    bool rowsEmptyFrom(StringGrid* grid, int first) const
    {
        for (int r = first; r <= 30; ++r)
            for (int c = 0; c < grid->colCount(); ++c)
                if (!grid->cells(c, r).isEmpty())
                    return false;
        return true;
    }

    TViewerForm* viewer = nullptr;
};

TEST_F(ViewerTest, BothRecordSizesGiveTheSameTabsSummaryAndPointGrid)
{
    const std::vector<ChannelResultRecord> records{
        pointRecord(QStringLiteral("30.00"), {{"30.1", "30.05", 2}, {"30.0", "30.00", 2}, {"29.9", "29.95", 1},
                                             {"29.5", "29.50", 0}, {"29.4", "29.45", 1}, {"29.0", "", -1}}),
        recordWithScans(QStringLiteral("40.00"), 2),
        recordWithScans(QStringLiteral("50.00"), 3),
    };
    // The same viewer opens both files, so the second must fully replace what the first left
    // behind.
    for (ResultRecordLayout layout : {ResultRecordLayout::Current, ResultRecordLayout::Older}) {
        const QString file = path(layout == ResultRecordLayout::Current ? QStringLiteral("current.qrx")
                                                                         : QStringLiteral("older.qrx"));
        SCOPED_TRACE(file.toStdString());
        writeFile(file, fileOf(records, layout));
        open(file);

        EXPECT_EQ(viewer->Label14->caption(), file);
        EXPECT_EQ(tabs(), (QStringList{"30.00", "40.00", "50.00"}));
        // A summary row takes the means and the setpoint of its record's newest entry, record n
        // going to row n.
        EXPECT_EQ(row(viewer->StringGrid2, 1), (QStringList{"30.05", "RM0", "30.00"}));
        EXPECT_EQ(row(viewer->StringGrid2, 3), (QStringList{"1.0", "RM0", "50.00"}));
        EXPECT_TRUE(rowsEmptyFrom(viewer->StringGrid2, 4));

        // The first point's scans of the stability and post-stability phases, newest first.
        EXPECT_EQ(viewer->TabControl1->activePageIndex(), 0);
        EXPECT_EQ(row(viewer->StringGrid1, 1),
                  (QStringList{"30.1", "30.05", "R0", "RM0", "30.00", "TRUE", "TRUE", "2"}));
        EXPECT_EQ(row(viewer->StringGrid1, 2),
                  (QStringList{"30.0", "30.00", "R1", "RM1", "30.00", "FALSE", "FALSE", "2"}));
        EXPECT_EQ(row(viewer->StringGrid1, 3),
                  (QStringList{"29.9", "29.95", "R2", "RM2", "30.00", "TRUE", "FALSE", "1"}));
        // Rows close up over scans that are left out: entry 3 has run state 0, so row 4 shows
        // entry 4, as R4 tells. Entry 5 with state -1 is dropped too, which leaves row 5 empty.
        EXPECT_EQ(row(viewer->StringGrid1, 4),
                  (QStringList{"29.4", "29.45", "R4", "RM4", "30.00", "TRUE", "FALSE", "1"}));
        EXPECT_TRUE(rowsEmptyFrom(viewer->StringGrid1, 5));
    }
    EXPECT_EQ(viewer->StringGrid1->cells(1, 0), QStringLiteral("Channel Value"));
    EXPECT_EQ(viewer->StringGrid1->cells(7, 0), QStringLiteral("Mean Tol"));
    EXPECT_EQ(viewer->StringGrid2->cells(1, 0), QStringLiteral("Channel"));
    EXPECT_TRUE(scriptedDialogs().texts(QStringLiteral("error")).isEmpty());
}

TEST_F(ViewerTest, AnEmptyFileShowsNoPoints)
{
    writeFile(path("three.qrx"), fileOf({recordWithScans("1", 1), recordWithScans("2", 1), recordWithScans("3", 1)},
                                        ResultRecordLayout::Current));
    open(path("three.qrx"));
    // There must be something to clear, or the empty grids below would prove nothing.
    ASSERT_EQ(tabs().size(), 3);

    // No bytes at all count as a file of no records, not as one of a wrong size.
    writeFile(path("empty.qrx"), {});
    open(path("empty.qrx"));
    EXPECT_TRUE(tabs().isEmpty());
    EXPECT_TRUE(viewer->ViewerRecords.empty());
    EXPECT_TRUE(rowsEmptyFrom(viewer->StringGrid1, 1));
    EXPECT_TRUE(rowsEmptyFrom(viewer->StringGrid2, 1));
    EXPECT_TRUE(scriptedDialogs().texts(QStringLiteral("error")).isEmpty());
}

TEST_F(ViewerTest, TwentyFivePointsGiveTwentyFiveTabsAndTwentySummaryRows)
{
    std::vector<ChannelResultRecord> records;
    for (int p = 1; p <= 25; ++p)
        records.push_back(recordWithScans(QString::number(p * 10), 1));
    writeFile(path("long.qrx"), fileOf(records, ResultRecordLayout::Current));
    open(path("long.qrx"));
    EXPECT_EQ(tabs().size(), 25);
    EXPECT_EQ(tabs().last(), QStringLiteral("250"));
    // The heading and 20 points make 21 rows. Row 20 therefore holds the twentieth setpoint, 200,
    // while points 21 to 25 appear as tabs only.
    EXPECT_EQ(viewer->StringGrid2->rowCount(), 21);
    EXPECT_EQ(viewer->StringGrid2->cells(3, 20), QStringLiteral("200"));
    EXPECT_TRUE(rowsEmptyFrom(viewer->StringGrid2, 21));
}

TEST_F(ViewerTest, APointWithFewerScansLeavesNoRowsOfTheOneBefore)
{
    // 13 scans and then 10: rows 11 to 13 would still show the first point if they were not
    // cleared.
    writeFile(path("two.qrx"), fileOf({recordWithScans("30", 13), recordWithScans("40", 10)},
                                      ResultRecordLayout::Current));
    open(path("two.qrx"));
    EXPECT_FALSE(viewer->StringGrid1->cells(1, 13).isEmpty());
    selectTab(1);
    EXPECT_FALSE(viewer->StringGrid1->cells(1, 10).isEmpty());
    EXPECT_TRUE(rowsEmptyFrom(viewer->StringGrid1, 11));
}

TEST_F(ViewerTest, AFileOfNeitherRecordSizeIsReported)
{
    // One byte beyond a whole record makes the length fit neither layout.
    writeFile(path("cut.qrx"), fileOf({recordWithScans("30", 1)}, ResultRecordLayout::Current) + "x");
    open(path("cut.qrx"));
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("error")).size(), 1);
}

TEST_F(ViewerTest, WhatIsNoRegularFileIsNeverReadAndTheFileShownStays)
{
    writeFile(path("one.qrx"), fileOf({recordWithScans("30", 1)}, ResultRecordLayout::Current));
    // Each round begins with a regular file on show and must restore it at its end, as the next
    // round opens the same path.
    for (const SpecialFile& kind : specialFiles) {
        SCOPED_TRACE(kind.kind);
        open(path("one.qrx"));
        ASSERT_EQ(tabs(), QStringList{"30"});
        ASSERT_TRUE(kind.make(path("special.qrx")));
        // Drops the boxes of earlier rounds, so that the error count below belongs to this round
        // alone.
        scriptedDialogs().clear();

        // Chosen in the dialog: not taken as a file at all.
        open(path("special.qrx"));
        // The choice is turned down before it becomes the current file name, which is why no error
        // box appears.
        EXPECT_EQ(viewer->OpenDialog1.fileName, path("one.qrx"));
        EXPECT_TRUE(scriptedDialogs().texts(QStringLiteral("error")).isEmpty());

        // Put in place of the file shown, then reloaded as the datalogger reloads it.
        QFile::remove(path("one.qrx"));
        ASSERT_TRUE(QFile::rename(path("special.qrx"), path("one.qrx")));
        // Here the path has already been accepted, so the refusal comes while loading: one error
        // that names the file, with the tabs left as they were.
        viewer->LoadResultFile();
        const QStringList errors = scriptedDialogs().texts(QStringLiteral("error"));
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].contains(path("one.qrx"))) << errors[0].toStdString();
        EXPECT_EQ(tabs(), QStringList{"30"});

        // The special file has to go before a regular one can be written under its name.
        removeSpecialFile(path("one.qrx"));
        writeFile(path("one.qrx"), fileOf({recordWithScans("30", 1)}, ResultRecordLayout::Current));
    }
}

TEST_F(ViewerTest, ACancelledOpenKeepsTheFileShown)
{
    writeFile(path("one.qrx"), fileOf({recordWithScans("30", 1)}, ResultRecordLayout::Current));
    open(path("one.qrx"));
    // An answer without a value means that the dialog was cancelled.
    scriptedDialogs().answerText(std::nullopt);
    viewer->BitBtn1Click();
    EXPECT_EQ(viewer->OpenDialog1.fileName, path("one.qrx"));
    EXPECT_EQ(tabs(), QStringList{"30"});
}

TEST_F(ViewerTest, TheSelectionAverageCountsEveryNumberZeroIncluded)
{
    struct Case {
        const char* what;
        QStringList cells;   // column 1 from row 1
        const char* average;
    };
    // Only cells that hold a number enter the sum and the count: "1.0", "" and "2.0" give 3.0 / 2
    // = 1.500000. The number of decimals separates the two kinds of zero: 0.000000 is an average
    // of zeros, 0.000 means there was nothing to average.
    const Case cases[] = {
        {"an empty cell is skipped", {"1.0", "", "2.0"}, "1.500000"},
        {"a zero reading counts", {"0", "10"}, "5.000000"},
        {"zero readings only", {"0.000", "", "0"}, "0.000000"},
        {"empty cells only", {"", ""}, "0.000"},
        {"text is skipped", {"abc", "-4.5"}, "-4.500000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Writes all 20 rows, blank past the case's own cells, so nothing of the previous case
        // remains.
        for (int r = 1; r <= 20; ++r)
            viewer->StringGrid1->setCell(1, r, r <= c.cells.size() ? c.cells[r - 1] : QString());
        // The corners are given as column, row, column, row: column 1 from row 1 down to the
        // case's last cell.
        viewer->StringGrid1->setSelection({1, 1, 1, int(c.cells.size())});
        // The mouse handler brings the three labels up to date. Its position is 0, 0 each time;
        // the result depends on the selection.
        viewer->StringGrid1MouseMove(Qt::NoModifier, 0, 0);
        EXPECT_EQ(viewer->Label1->caption(), QString::fromLatin1(c.average));
        EXPECT_EQ(viewer->Label2->caption(), QStringLiteral("( 1,  1 )"));
        EXPECT_EQ(viewer->Label3->caption(), QStringLiteral("( 1,  %1 )").arg(c.cells.size()));
    }
}

// The point grid paints its headers as heading panels and its newest scan in bold navy.
TEST_F(ViewerTest, PointGridHeadersAndNewestScanArePaintedApart)
{
    writeFile(path("one.qrx"), fileOf({recordWithScans("30", 2)}, ResultRecordLayout::Current));
    open(path("one.qrx"));
    // Moves the selection to the far corner so that its highlight does not colour the cells
    // examined below.
    viewer->StringGrid1->setSelection({8, 20, 8, 20});
    const QImage picture = viewer->StringGrid1->viewport()->grab().toImage();
    const QRect header = viewer->StringGrid1->cellRect(2, 0);
    EXPECT_EQ(picture.pixelColor(header.right() - 2, header.bottom() - 2), PanelColour);

    // Takes the darkest pixel of a cell as its text colour, since smoothed edges of letters are
    // paler than the pen. A cell with no text gives its background.
    const auto inkOf = [&picture](const QRect& cell) {
        QColor ink = Qt::white;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                if (picture.pixelColor(x, y).lightness() < ink.lightness())
                    ink = picture.pixelColor(x, y);
        return ink;
    };
    const QColor newest = inkOf(viewer->StringGrid1->cellRect(1, 1));
    const QColor older = inkOf(viewer->StringGrid1->cellRect(1, 2));
    // Navy has 128 of blue and no red, well over the margin of 60, while in black or grey the two
    // are about equal.
    EXPECT_GT(newest.blue(), newest.red() + 60);
    EXPECT_LT(std::abs(older.blue() - older.red()), 30);
}

TEST_F(ViewerTest, TheDataloggerReloadsTheFileItAppendsTo)
{
    // This viewer has a different file open and must keep its single record while the other one is
    // reloaded.
    auto* otherViewer = new TViewerForm();
    writeFile(path("other.qrx"), fileOf({recordWithScans("99", 1)}, ResultRecordLayout::Current));
    scriptedDialogs().answerText(path("other.qrx"));
    otherViewer->BitBtn1Click();

    setPoints({QStringLiteral("30"), QStringLiteral("40"), QStringLiteral("50")});
    setStability(2, 2);
    start();
    completePoint();
    ASSERT_EQ(datalogger->CurrentPoint, 1);
    open(resultFile(2));
    ASSERT_EQ(tabs(), QStringList{"30.000000"});
    // The point grid must hold a scan now, so that finding it empty later shows it was cleared.
    ASSERT_FALSE(viewer->StringGrid1->cells(1, 1).isEmpty());

    // No viewer method is called from here on; the second tab can only come from the datalogger's
    // own reload after it has appended the record.
    completePoint();
    ASSERT_EQ(datalogger->CurrentPoint, 2);
    // Tabs and summary are rebuilt; the point grid waits for the user to pick a tab.
    EXPECT_EQ(tabs(), (QStringList{"30.000000", "40.000000"}));
    EXPECT_EQ(viewer->StringGrid2->cells(3, 2), QStringLiteral("40.000000"));
    EXPECT_TRUE(rowsEmptyFrom(viewer->StringGrid1, 1));
    EXPECT_EQ(otherViewer->ViewerRecords.size(), 1u);
}

} // namespace
