// What a scan and a completed point leave behind: the channel records updated at
// every scan, the store file line, and the result files written at each point.

#include "devices/common/codecs/reply_values.h"
#include "forms/forms.h"
#include "logger/comparison_file.h"
#include "logger/datalogger_window.h"
#include "logger/result_data_file.h"
#include "logger/store_file.h"
#include "logger/video_window.h"
#include "logger/viewer_form.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "services/text_tables.h"
#include "services/window_captions.h"

#include <QDir>
#include <QPointer>
#include <algorithm>

namespace {

// Shifts a history one place towards its end and drops the oldest entry: a, b, c, d becomes ?, a,
// b, c. Entry 0 is then free for the new scan; a number there keeps its old value until it is
// overwritten, which the run state relies on. The history must not be empty.
template <typename History>
void moveDown(History& history)
{
    std::move_backward(history.begin(), history.end() - 1, history.end());
}

// The mean of the n newest entries: an empty entry adds 0, one that does not convert
// adds nothing, both still count. A missing reading among them makes the mean missing
// too: a mean over a reading nobody took would be a value nobody measured.
double meanOfNewest(const ChannelResultRecord::TextHistory& history, int n)
{
    // With n = 3, the entries "10", "" and "20" give 30 / 3 = 10, not 15.
    double sum = 0;
    for (int i = 0; i < n && i < ChannelResultRecord::historyLength; ++i) {
        double value = 0;
        if (parseNumber(history[std::size_t(i)], value)) {
            if (value == missingReading)
                return missingReading;
            sum += value;
        }
    }
    return n > 0 ? sum / n : 0;
}

// Every child window of the frame, as guarded pointers: a window may close while
// another is served.
template <class Window>
QList<QPointer<Window>> childWindows(const MdiFrame* frame)
{
    // Keeps the frame's own child order, which CompletePoint later reverses; without a frame the
    // list is empty.
    QList<QPointer<Window>> windows;
    if (frame)
        for (Form* child : frame->mdiChildren())
            if (auto* window = dynamic_cast<Window*>(child))
                windows << window;
    return windows;
}

// A viewer showing this very file shows what was just appended to it.
void reloadViewersOf(const QString& fileName)
{
    // Both paths are cleaned before the comparison, so that "a//b.txt" and "a/b.txt" count as the
    // same file.
    const QString file = QDir::cleanPath(fileName);
    for (const QPointer<TViewerForm>& viewer : childWindows<TViewerForm>(mdiFrame()))
        if (viewer && viewer->caption() == DataViewerCaption
            && QDir::cleanPath(viewer->OpenDialog1.fileName) == file)
            viewer->LoadResultFile();
}

} // namespace

// Record i belongs to grid row i + 1, because row 0 holds the headers. The result is empty when
// that row is gone or now names another channel, which callers can tell apart from a blank serial
// number.
std::optional<QString> TDataloggerWindow::unitSerialOf(int recordIndex) const
{
    const int row = recordIndex + 1;
    if (recordIndex < 0 || recordIndex >= int(ChannelRecords.size()) || row >= StringGrid1->rowCount()
        || StringGrid1->cells(0, row) != ChannelRecords[std::size_t(recordIndex)].channelName)
        return std::nullopt;
    return StringGrid1->cells(1, row);
}

void TDataloggerWindow::applyStartValues(ChannelResultRecord& record, int channelRow) const
{
    record = ChannelResultRecord{};
    record.rawStandardReadings.fill(Label29->caption());
    // In advanceRunState, -1 holds until a scan falls outside the tolerances, so a reference that
    // still sits within them from before cannot count towards stability.
    record.runStates.fill(-1);
    // 100 stands for a device type not found in the list, as in UpdateChannelRecords.
    record.deviceType = 100;
    record.dateTime = Clock::now();
    record.channelName = DataGrid->cells(0, channelRow);
}

// changePoint calls this after CompletePoint has written the record. The reading histories start
// empty again, so no mean of the new point includes readings of the old one.
void TDataloggerWindow::resetForNextPoint(ChannelResultRecord& record) const
{
    // Every scan rewrites these, so they carry over.
    ChannelResultRecord kept;
    kept.standardDeviations = record.standardDeviations;
    kept.comments = record.comments;
    kept.testMemo = record.testMemo;
    kept.testTexts = record.testTexts;
    kept.comparisonFileName = record.comparisonFileName;
    // advanceRunState looks back through these entries; states left from the finished point would
    // let the next one pass too early.
    kept.runStates.fill(-1);
    kept.deviceType = 100;
    kept.dateTime = Clock::now();
    kept.channelName = record.channelName;
    record = std::move(kept);
}

// Timer1Timer runs this once the last-scan grid is filled and the store line written, and before
// judgeTolerances and advanceRunState, which set entry 0 of the flags and run states.
void TDataloggerWindow::UpdateChannelRecords()
{
    const QStringList deviceTypeItems = ComboBox3->items();
    const QString indicatorCaption = propertyCaption(33);
    // One time is taken for all records, so that the channels of a scan carry the same stamp.
    const double now = Clock::now();
    const int reference = referenceRow();
    const int setpoint = setpointRow();
    for (int p = 0; p < int(ChannelRecords.size()); ++p) {
        ChannelResultRecord& record = ChannelRecords[std::size_t(p)];
        const int row = p + 1;

        // Every history moves before its entry 0 is written, otherwise the previous scan's value
        // would be lost. Flags and run state are not written here: a scan that is not judged
        // repeats the previous ones.
        moveDown(record.referenceReadings);
        moveDown(record.rawStandardReadings);
        moveDown(record.offsetFlags);
        moveDown(record.spreadFlags);
        moveDown(record.channelReadings);
        moveDown(record.runStates);
        moveDown(record.referenceMeans);
        moveDown(record.channelMeans);
        moveDown(record.setpoints);
        moveDown(record.scanReals);

        record.referenceSerialNumber = Edit10 ? Edit10->text() : QString();
        record.unitSerialNumber = StringGrid1->cells(1, row);
        record.testTexts[0] = StringGrid1->cells(3, row);
        record.testTexts[1] = StringGrid1->cells(4, row);
        record.comments = StringGrid1->cells(5, row);
        const std::array<Edit*, 8> infrared{Edit41, Edit42, Edit43, Edit44, Edit45, Edit46, Edit47, Edit48};
        for (std::size_t i = 0; i < infrared.size(); ++i)
            record.testTexts[10 + i] = infrared[i]->text();
        record.testTexts[18] = Label95->caption();
        record.testTexts[19] = Label96->caption();
        // CommentEdits 6 to 11 go to texts 20 to 25, and edits 0 to 5 to settings 2 to 7 further
        // down. With fewer edits, the remaining slots keep what they held.
        for (int i = 0; i < 6 && 6 + i < CommentEdits.size(); ++i)
            record.testTexts[std::size_t(20 + i)] = CommentEdits[6 + i]->text();
        record.testMemo = Memo3->text();
        record.comparisonFileName = ComparisonFileName;
        // indexOf gives -1 for a type that is not in the list, and 100 is stored instead.
        const int typeIndex = int(deviceTypeItems.indexOf(StringGrid1->cells(2, row)));
        record.deviceType = typeIndex >= 0 ? typeIndex : 100;
        record.dateTime = now;
        for (int i = 0; i < 4; ++i)
            record.referenceCoefficientTexts[std::size_t(i)] = ReferenceCoefficientTexts.value(i);
        record.testSettingsTexts[0] = QStringLiteral("0");
        record.testSettingsTexts[1] = QStringLiteral("0");
        for (int i = 0; i < 6 && i < CommentEdits.size(); ++i)
            record.testSettingsTexts[std::size_t(2 + i)] = CommentEdits[i]->text();
        record.testSettingsTexts[8] = Edit2->text();
        record.testSettingsTexts[9] = Edit3->text();
        record.testSettingsTexts[10] = QStringLiteral("0");
        // The raw standard reading of this scan is kept like every other reading.
        record.rawStandardReadings[0] = Label29->caption();
        // Cleared before the means are worked out, because entry 49 may be filled again below.
        record.coefficientTexts.fill(QString());
        record.longTexts.fill(QString());
        record.scanReals[0] = 0;

        // Read from the last-scan grid, not the live one, so that the record agrees with the store
        // file line of the same scan.
        record.referenceReadings[0] =
            reference != 0 ? InterfaceGrid->cells(1, reference) : QStringLiteral("0.000");
        // A setpoint channel takes precedence over manual setpoints. The manual text comes from
        // the point's own row: CurrentPoint 0 reads row 1, below the header.
        if (setpoint != 0)
            record.setpoints[0] = formatNumber(channelFormat(setpoint), CurrentSetpoint);
        else if (manualSetpoints())
            record.setpoints[0] = StringGrid4->cells(1, CurrentPoint + 1);
        else
            record.setpoints[0] = QStringLiteral("0.000");
        record.channelReadings[0] = InterfaceGrid->cells(1, row);

        // The averaging width follows the run state: TrackBar4 while a test is below state 2,
        // TrackBar2 from then on and without a test. These are the scan counts advanceRunState
        // waits for in states 1 and 2. Entry 0 still holds the previous scan's state here, and the
        // first record speaks for all, since they share one state.
        int n = TrackBar2->position();
        if (!SetpointList.isEmpty())
            n = ChannelRecords.front().runStates[0] < 2 ? TrackBar4->position() : TrackBar2->position();

        record.channelMeans[0] = formatNumber(channelFormat(row), meanOfNewest(record.channelReadings, n));
        const bool indicatorNamed = p > 0 && record.channelName.contains(QLatin1String("Indicator"));
        const bool indicatorCaptioned = p > 0 && !indicatorCaption.isEmpty()
                                        && record.channelName.contains(indicatorCaption);
        // The preceding channel's mean is already that of this scan because the loop runs upwards;
        // the record at index 3 takes the mean of index 2.
        const QString processValueMean = p > 0 ? ChannelRecords[std::size_t(p - 1)].channelMeans[0] : QString();
        if (indicatorNamed) {
            Label80->setCaption(processValueMean);
            record.standardDeviations[1] = processValueMean;
        }
        // The reference mean needs n readings since the point began. With n = 5, entry 4 is empty
        // for the first four scans, which store -1000, and the fifth gives the first real mean.
        // Until then judgeTolerances compares against -1000, so ordinary readings count as outside
        // the tolerances.
        if (reference == 0)
            record.referenceMeans[0] = QStringLiteral("0.000");
        else if (n < 1 || n > ChannelResultRecord::historyLength
                 || record.referenceReadings[std::size_t(n - 1)].isEmpty())
            record.referenceMeans[0] = QStringLiteral("-1000");
        else
            record.referenceMeans[0] =
                formatNumber(channelFormat(reference), meanOfNewest(record.referenceReadings, n));
        if (indicatorCaptioned)
            record.coefficientTexts[49] = processValueMean;
        // This is the averaging width, not the number of readings taken so far.
        record.readingCount = QString::number(n);
        record.reservedReal = 0;
    }
}

// On failure the user is told and false is returned; Timer1Timer then abandons the scan before the
// records are updated.
bool TDataloggerWindow::AppendStoreFileLine()
{
    const QString fileName = storeFileName(StoreFileBase);
    if (Memo1->lines().count() == 0)
        Memo1->lines().add(fileName);
    else
        Memo1->lines().set(0, fileName);

    // The last-scan grid was just copied from the live grid: its live rows are the channels.
    const int channels = std::min(liveChannelCount(), InterfaceGrid->rowCount() - 1);
    QStringList serials;
    std::vector<LastScanCells> rows;
    for (int row = 1; row <= channels; ++row) {
        serials << StringGrid1->cells(1, row);
        rows.push_back({InterfaceGrid->cells(0, row), InterfaceGrid->cells(1, row), InterfaceGrid->cells(2, row),
                        InterfaceGrid->cells(3, row)});
    }
    const LastScanCells headers{InterfaceGrid->cells(0, 0), InterfaceGrid->cells(1, 0), InterfaceGrid->cells(2, 0),
                                InterfaceGrid->cells(3, 0)};
    QString error;
    // Label86 shows the run state last set by advanceRunState, which runs later in the tick, so
    // the line carries the state from before this scan is judged.
    if (appendStoreFileLine(StoreFileBase, storeFileHeader(headers, serials),
                            storeFileDataLine(Clock::now(), rows, Label29->caption(), Label86->caption()), &error))
        return true;
    boxes().error(QStringLiteral("Cannot write ") + fileName + QStringLiteral(": ") + error);
    return false;
}

// changePoint calls this when a point ends, also on Back or Forward, so the point need not have
// been stable. CurrentPoint and CurrentSetpoint may already have moved on, so the finished point's
// values must come from the records. StoreFileBase and the records are cleared only afterwards.
void TDataloggerWindow::CompletePoint()
{
    const int reference = referenceRow();
    PointReferenceText = reference > 0 ? DataGrid->cells(1, reference) : QString();

    // Read once, so that the comparison file and the result files of this point use the same
    // serial numbers.
    std::vector<std::optional<QString>> serials;
    for (int p = 0; p < int(ChannelRecords.size()); ++p)
        serials.push_back(unitSerialOf(p));
    // The comparison file fails like a result file: listed in the same box.
    QStringList failures;
    QString comparisonError;
    if (!ComparisonFileName.isEmpty()
        && !appendComparisonLine(ComparisonFileName, ChannelRecords, ReferenceChannel, serials, &comparisonError))
        failures << ComparisonFileName + QStringLiteral(": ") + comparisonError;

    // Copied out first, since setStrings replaces the whole memo; the list then names the files of
    // this point only.
    const QString storeLine = Memo1->lines().count() > 0 ? Memo1->lines().at(0) : QString();
    Memo1->lines().setStrings(storeLine.isEmpty() ? QStringList{} : QStringList{storeLine});

    for (int k = 0; k < int(ChannelRecords.size()); ++k) {
        const ChannelResultRecord& record = ChannelRecords[std::size_t(k)];
        const QString fileName = resultFileName(StoreFileBase, k + 1, record.channelName, serials[std::size_t(k)]);
        Memo1->lines().add(fileName);
        QString error;
        // A failed file does not end the loop, so the other channels' results are still written.
        if (appendResultRecord(fileName, record, &error))
            reloadViewersOf(fileName);
        else
            failures << fileName + QStringLiteral(": ") + error;
    }

    LastPointTime = Clock::now();
    // One box for every file that failed, after the others have been written.
    if (!failures.isEmpty())
        boxes().error(QStringLiteral("These result files could not be written:\n") + failures.join(u'\n'));
    if (CaptureAtStability)
        CaptureScreen();
    // From the last child window to the first, each webcam with a connected camera.
    QList<QPointer<TVideoWindow>> webcams = childWindows<TVideoWindow>(mdiFrame());
    std::reverse(webcams.begin(), webcams.end());
    for (const QPointer<TVideoWindow>& webcam : webcams)
        if (webcam && webcam->capturing())
            webcam->CaptureButtonClick();
}
