// The test run: Start, Stop, Pause, Back and Forward, and the 400 ms run loop that
// scans on the logging interval, evaluates the reference's stability and steps the
// setpoint source through the points of a test.

#include "devices/common/codecs/reply_values.h"
#include "forms/forms.h"
#include "logger/datalogger_window.h"
#include "logger/results_folder_window.h"
#include "logger/store_file.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "platform/waits.h"
#include "services/text_tables.h"

#include <QFileInfo>
#include <cmath>

namespace {

// Scan interval of a logging-interval item, as a day count.
double intervalDays(int index)
{
    int seconds = 60;
    if (index == 1)
        seconds = 15;
    else if (index == 2)
        seconds = 30;
    else if (index >= 4)
        seconds = 300 * (index - 3);
    return seconds / 86400.0;
}

// Day counts carry rounding; a scan counts as due half a millisecond early.
constexpr double dueSlack = 0.5 / Clock::msPerDay;

// A setpoint as sent and tested: rounded to two decimals through its text.
double roundedSetpoint(const QString& text)
{
    const double value = parseNumberOr(text, 0.0);
    return parseNumberOr(formatNumber(QStringLiteral("0.00"), value), value);
}

QString pointCaption(int point, int count)
{
    return QStringLiteral("Point %1 of %2").arg(point).arg(count);
}

} // namespace

QString TDataloggerWindow::noReferenceReading() { return QStringLiteral("no ref. reading"); }

QString TDataloggerWindow::firstScanAt(double due)
{
    return QStringLiteral("first scan ") + timeText(due);
}

QString TDataloggerWindow::noTest() { return QStringLiteral("no test"); }

void TDataloggerWindow::showNoReferenceReading()
{
    Label34->setCaption(noReferenceReading());
    Label36->setCaption(noReferenceReading());
}

void TDataloggerWindow::putStopDown() { SpeedButton1->setDown(true); }

bool TDataloggerWindow::testRunning() const
{
    return Timer1->enabled() && RunMode == RunModeKind::Test && !SetpointList.isEmpty();
}

// ---- Start

void TDataloggerWindow::SpeedButton2Click(QObject*)
{
    // Clicking a Start that is already down only raises it; a running test goes on.
    if (!SpeedButton2->down() || runLoopBusy_)
        return;

    const int channels = liveChannelCount();
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    for (int row = 1; row <= channels; ++row) {
        const QString serial = StringGrid1->cells(1, row);
        if (serial.isEmpty() || std::none_of(serial.begin(), serial.end(), [](QChar c) { return forbidden.contains(c); }))
            continue;
        QString listed;
        for (QChar c : forbidden)
            listed += c + QLatin1Char(' ');
        boxes().information(QStringLiteral("Invalid characters (") + listed + QStringLiteral(") in Serial Number ")
                        + serial + QStringLiteral(" replaced with _ in QRX filename"));
    }

    // A test on a channel that never reported is asked about before anything is reset
    // or a data block made, so that No leaves the datalogger as it was.
    const bool manual = manualSetpoints();
    const bool test = ReferenceChannel != 0 && (SetpointChannel != 0 || manual);
    if (test && !startWithoutReadings()) {
        putStopDown();
        return;
    }

    BackRequested = false;
    ForwardRequested = false;
    StabilityReached = false;
    Label38->setCaption(Edit2->text());
    Label40->setCaption(Edit3->text());

    sizeLastScanGrid();
    InfoGrid->setRowCount(21);
    for (int row = 1; row <= 20; ++row)
        InfoGrid->setCell(0, row, QStringLiteral("Reading ") + QString::number(row));

    ChannelRecords.assign(std::size_t(channels), ChannelResultRecord{});
    DataloggerGraphHistory.setChannelCount(channels);
    DataloggerGraphHistory.zeroValues();
    SetpointList.clear();
    QStringList names;
    for (int row = 1; row <= channels; ++row) {
        applyStartValues(ChannelRecords[std::size_t(row - 1)], row);
        names << DataGrid->cells(0, row);
    }
    setRunDataTabs(names);

    if (!test) {
        if (!boxes().confirm(MessageTexts[24].current)) {
            putStopDown();
            return;
        }
        RunMode = RunModeKind::LoggingOnly;
        Panel17->setCaption(dynamicCaption(10));
    } else {
        RunMode = RunModeKind::Test;
    }

    bool newBlock = false;
    if (StoreFileBase.isEmpty()) {
        boxes().information(MessageTexts[25].current);
        if (!ResultsFolderWindow) {
            putStopDown();
            return;
        }
        ResultsFolderWindow->FolderAccepted = false;
        ResultsFolderWindow->RememberedFolder = ResultsFolderWindow->Label1->caption();
        ResultsFolderWindow->RememberedBlockName = ResultsFolderWindow->Edit1->text();
        boxes().whileOpen([] { return ResultsFolderWindow->execute(); });
        if (!ResultsFolderWindow->FolderAccepted) {
            putStopDown();
            return;
        }
        StoreFileBase = ResultsFolderWindow->StoreFileBase;
        ComparisonFileName = ResultsFolderWindow->ComparisonFileName;
        if (QFileInfo::exists(storeFileName(StoreFileBase)) && !boxes().confirm(MessageTexts[26].current)) {
            putStopDown();
            StoreFileBase.clear();
            return;
        }
        newBlock = true;
    }

    CurrentPoint = 0;

    if (RunMode == RunModeKind::Test) {
        sleepMs(1000);
        const int points = StringGrid4->rowCount() - 1;
        QStringList setpoints;
        for (int row = 1; row <= points; ++row) {
            const QString text = StringGrid4->cells(1, row);
            double value = 0;
            if (text.isEmpty() || !parseNumber(text, value)) {
                boxes().information((text.isEmpty() ? QStringLiteral("BLANK") : text) + QLatin1Char(' ')
                                + MessageTexts[38].current);
                putStopDown();
                StoreFileBase.clear();
                return;
            }
            setpoints << text;
        }
        // Checked first, so the user is not asked to set a setpoint for a test that
        // will not start.
        if (manual)
            boxes().information(QStringLiteral("Please change setpoint to ") + StringGrid4->cells(1, 1));
        SetpointList = setpoints;
        CurrentSetpoint = roundedSetpoint(SetpointList.front());
        SendSetpoint = true;
        Panel17->setCaption(pointCaption(1, SetpointList.size()));
        Label85->setCaption(QStringLiteral("unspecified"));
    }

    Timer1->setEnabled(false);
    copyToLastScanGrid(false);

    if (newBlock)
        CaptureAtStability = CheckBox6->checked();

    PaintBox1->invalidate();
    Label10->setCaption(dynamicCaption(12));
    LastScanTime = Clock::now();
    PointStartTime = LastScanTime;
    // Whatever an earlier run left there, the logger is on now: nothing is judged before
    // the first scan, and not at all without a test. Nothing is judged either before the
    // reference reports, which the strip says from the start, not only from that scan on.
    if (RunMode != RunModeKind::Test) {
        Label34->setCaption(noTest());
        Label36->setCaption(noTest());
    } else if (referenceRow() == 0 || noReadingYet(referenceRow())) {
        showNoReferenceReading();
    } else {
        const QString due = firstScanAt(LastScanTime + intervalDays(ComboBox1->itemIndex()));
        Label34->setCaption(due);
        Label36->setCaption(due);
    }
    Timer1Timer();
    Timer1->setEnabled(true);
}

bool TDataloggerWindow::noReadingYet(int row) const
{
    // The reference row shows its corrected value; its reading is the raw one.
    const QString text = row == referenceRow() ? Label30->caption() : DataGrid->cells(1, row);
    double value = 0;
    return !parseNumber(text, value) || value == missingReading;
}

bool TDataloggerWindow::startWithoutReadings()
{
    QStringList silent;
    if (setpointRow() != 0 && !manualSetpoints() && noReadingYet(setpointRow()))
        silent << QStringLiteral("the setpoint channel ") + DataGrid->cells(0, setpointRow());
    const bool referenceSilent = referenceRow() != 0 && noReadingYet(referenceRow());
    if (referenceSilent)
        silent << QStringLiteral("the reference channel ") + DataGrid->cells(0, referenceRow());
    if (silent.isEmpty())
        return true;
    // A test without its reference judges nothing, one without its setpoint channel steps
    // no bath: Enter, pressed as a box comes up, says No.
    return boxes().confirmUnlessEnter(
        QStringLiteral("No reading has come yet from ") + silent.join(QStringLiteral(" nor from "))
        + QStringLiteral(" (is its instrument started and its port open?). Until one comes, its "
                         "readings are logged as -1000")
        + (referenceSilent ? QStringLiteral(" and no point is judged.") : QStringLiteral("."))
        + QStringLiteral(" Do you wish to start the test anyway?"));
}

// ---- Stop and Pause

void TDataloggerWindow::SpeedButton1Click(QObject*)
{
    StoreFileBase.clear();
    BackRequested = false;
    ForwardRequested = false;
    Label5->setCaption(dynamicCaption(13));
    Timer1->setEnabled(false);
}

void TDataloggerWindow::SpeedButton3Click(QObject*)
{
    if (SpeedButton3->down()) {
        Label5->setCaption(dynamicCaption(14));
        Timer1->setEnabled(false);
        return;
    }
    // Without an open data block there is nowhere to log to: the next Start opens one.
    if (StoreFileBase.isEmpty()) {
        Label5->setCaption(dynamicCaption(13));
        return;
    }
    LastScanTime = Clock::now();
    Timer1->setEnabled(true);
}

// ---- Back and Forward act only on a running test, at its next tick.

void TDataloggerWindow::BitBtn2Click(QObject*)
{
    if (!testRunning())
        return;
    BackRequested = true;
    ForwardRequested = false;
}

void TDataloggerWindow::BitBtn3Click(QObject*)
{
    if (!testRunning())
        return;
    ForwardRequested = true;
    BackRequested = false;
}

void TDataloggerWindow::Edit37Change()
{
    if (Timer1->enabled() && ComboBox1->itemIndex() == 0)
        CheckBox2->setChecked(true);
}

// ---- the run loop

int TDataloggerWindow::referenceRow() const
{
    return ReferenceChannel <= liveChannelCount() ? ReferenceChannel : 0;
}

int TDataloggerWindow::setpointRow() const
{
    return SetpointChannel <= liveChannelCount() ? SetpointChannel : 0;
}

void TDataloggerWindow::sizeLastScanGrid()
{
    // A grid keeps the cells of rows it no longer shows; a channel gone from the live
    // grid must leave no reading there for the records to take as the channel's.
    for (int row = liveChannelCount() + 1; row < InterfaceGrid->rowCount(); ++row) {
        for (int col = 0; col < InterfaceGrid->colCount(); ++col)
            InterfaceGrid->setCell(col, row, QString());
    }
    InterfaceGrid->setRowCount(DataGrid->rowCount());
}

void TDataloggerWindow::copyToLastScanGrid(bool stamped)
{
    const double now = Clock::now();
    sizeLastScanGrid();
    for (int row = 1; row <= liveChannelCount(); ++row) {
        for (int col = 0; col <= 3; ++col)
            InterfaceGrid->setCell(col, row, DataGrid->cells(col, row));
        if (stamped) {
            InterfaceGrid->setCell(4, row, timeText(now));
            InterfaceGrid->setCell(5, row, dateText(now));
        }
    }
}

void TDataloggerWindow::Timer1Timer()
{
    // A tick inside a box of this window's own (the folder dialog among them) or inside a
    // tick of its own would change the records under the code that is waiting. Other
    // windows' boxes hold nothing of the run: a test goes on while they are open.
    if (runLoopBusy_ || ownBoxes_.open())
        return;
    // Without an open data block there is no file to log to (never ".txt" in the
    // working folder).
    if (StoreFileBase.isEmpty())
        return;
    // A reply that came in this same pass of the event loop is logged with this tick.
    collectIfDue();
    runLoopBusy_ = true;
    struct Release {
        bool& flag;
        ~Release() { flag = false; }
    } release{runLoopBusy_};

    if (!SetpointList.isEmpty()) {
        for (auto [edit, label] : {std::pair{Edit2, Label38}, std::pair{Edit3, Label40}}) {
            double value = 0;
            label->setCaption(parseNumber(edit->text(), value) ? edit->text() : QStringLiteral("0"));
        }
    }
    const double interval = intervalDays(ComboBox1->itemIndex());
    const double now = Clock::now();
    Label5->setCaption(timeText(LastScanTime + interval));
    Label7->setCaption(timeText(now));

    const bool scanDue = now + dueSlack >= LastScanTime + interval || BackRequested || ForwardRequested;
    // The immediate log records the reading that changed; it leaves the scan schedule
    // alone, and a scan due now logs that reading anyway.
    if (CheckBox2->checked()) {
        CheckBox2->setChecked(false);
        if (!scanDue) {
            copyToLastScanGrid(true);
            if (!AppendStoreFileLine())
                return;
            Label10->setCaption(timeText(now));
            AppendGraphSample();
            InfoGrid->invalidate();
            return;
        }
    }
    if (!scanDue)
        return;

    Label10->setCaption(timeText(now));
    LastScanTime += interval;
    copyToLastScanGrid(true);
    AppendGraphSample();
    if (!AppendStoreFileLine()) {
        // The scan is abandoned, and a Back or Forward with it: pending, it would make
        // every tick a scan and every scan this box.
        BackRequested = false;
        ForwardRequested = false;
        return;
    }
    UpdateChannelRecords();

    const bool evaluated =
        !((setpointRow() == 0 && !manualSetpoints()) || referenceRow() == 0 || SetpointList.isEmpty());
    // A test whose reference channel left the live grid has no reference reading either.
    if (RunMode == RunModeKind::Test && ReferenceChannel != 0 && referenceRow() == 0)
        showNoReferenceReading();
    const std::optional<bool> within = evaluated ? judgeTolerances() : std::nullopt;
    // A request is taken at this scan whatever the reference reads, so it never stays
    // pending to force a scan at every tick.
    if (BackRequested || ForwardRequested)
        takePointRequest();
    else if (within)
        advanceRunState(*within);
    InfoGrid->invalidate();
}

std::optional<bool> TDataloggerWindow::judgeTolerances()
{
    if (ChannelRecords.empty())
        return std::nullopt;
    const ChannelResultRecord& first = ChannelRecords.front();
    double reading = 0;
    double mean = 0;
    double spreadTolerance = 0;
    double offsetLimit = 0;
    if (!parseNumber(first.referenceReadings[0], reading) || !parseNumber(first.referenceMeans[0], mean))
        return std::nullopt;
    // Without a reading of the reference there is nothing to judge, nor an error to show:
    // the status line says why, rather than keep an error of another time or "Logger Off".
    if (reading == missingReading) {
        showNoReferenceReading();
        return std::nullopt;
    }
    parseNumber(Label38->caption(), spreadTolerance);
    parseNumber(Label40->caption(), offsetLimit);

    const bool spreadOk = std::abs(reading - mean) < spreadTolerance;
    const bool offsetOk = CurrentSetpoint - offsetLimit <= mean && mean <= CurrentSetpoint + offsetLimit;
    for (ChannelResultRecord& record : ChannelRecords) {
        record.spreadFlags[0] = spreadOk ? 1 : 0;
        record.offsetFlags[0] = offsetOk ? 1 : 0;
    }
    Label34->setCaption(formatNumber(QStringLiteral("0.0000"), std::abs(mean - reading)));
    Label36->setCaption(formatNumber(QStringLiteral("0.0000"), std::abs(CurrentSetpoint - mean)));
    return spreadOk && offsetOk;
}

void TDataloggerWindow::takePointRequest()
{
    // Outside a test there is no point to move to; the request is dropped.
    if (SetpointList.isEmpty()) {
        BackRequested = false;
        ForwardRequested = false;
        return;
    }
    if (ForwardRequested)
        ++CurrentPoint;
    else if (CurrentPoint > 0)
        --CurrentPoint;
    changePoint();
}

void TDataloggerWindow::advanceRunState(bool within)
{
    const ChannelResultRecord& first = ChannelRecords.front();
    // The histories were moved down at this scan: entry 1 onwards are the earlier scans.
    const auto& states = first.runStates;
    const auto earlierAll = [&states](int count, int state) {
        for (int i = 1; i <= count && i < ChannelResultRecord::historyLength; ++i)
            if (states[std::size_t(i)] != state)
                return false;
        return true;
    };
    const int previous = states[1];
    const int s = TrackBar4->position();
    const int r = TrackBar2->position();
    int next = previous;
    switch (previous) {
    case -1:
        next = within ? -1 : 0;
        break;
    case 0:
        next = within ? 1 : 0;
        break;
    case 1:
        if (within) {
            next = earlierAll(s - 1, 1) ? 2 : 1;
            if (next == 2)
                StabilityReached = true;
        } else {
            next = StabilityReached ? 1 : 0;
        }
        break;
    default:
        if (within && earlierAll(r - 1, 2)) {
            ++CurrentPoint;
            changePoint();
            return;
        }
        next = within ? 2 : 1;
        break;
    }
    for (ChannelResultRecord& record : ChannelRecords)
        record.runStates[0] = next;
    Label86->setCaption(QString::number(next));
}

void TDataloggerWindow::changePoint()
{
    PointStartTime = Clock::now();
    BackRequested = false;
    ForwardRequested = false;
    const int points = SetpointList.size();
    bool promptPending = false;
    if (CurrentPoint < points) {
        CurrentSetpoint = roundedSetpoint(SetpointList[CurrentPoint]);
        SendSetpoint = true;
        promptPending = manualSetpoints();
    }
    Panel17->setCaption(pointCaption(CurrentPoint + 1, points));
    Label85->setCaption(QStringLiteral("unspecified"));

    const bool complete = CurrentPoint >= points;
    if (complete) {
        CurrentPoint = 0;
        Panel17->setCaption(QStringLiteral("Test Complete"));
        SpeedButton1->setDown(false);
        SpeedButton2->setDown(false);
        SpeedButton3->setDown(false);
        Timer1->setEnabled(false);
        double parking = 0;
        if (CheckBox1->checked() && parseNumber(Edit1->text(), parking)) {
            CurrentSetpoint = parking;
            SendSetpoint = true;
        }
    }

    CompletePoint();

    if (complete)
        StoreFileBase.clear();
    for (ChannelResultRecord& record : ChannelRecords)
        resetForNextPoint(record);
    StabilityReached = false;

    if (promptPending && !complete)
        boxes().information(QStringLiteral("Please change setpoint to ") + StringGrid4->cells(1, CurrentPoint + 1));
}
