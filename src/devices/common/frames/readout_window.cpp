/*
 * Fits the shared instrument window to readouts that take no setpoint. The constructor hands a
 * table of component names to the base, then sets the base's policies, grid columns and port
 * texts. Derived windows add what their instrument needs through the protected helpers: line
 * framing, answer labels, channel rows. Where the identification watch is on, prepareStart clears
 * hartIdentified_, identificationRead sets it, and replyTimedOut reads it to choose between the
 * base's time-out and silentTick.
 */
#include "devices/common/frames/readout_window.h"

#include "forms/button.h"
#include "forms/label.h"
#include "forms/notebook.h"
#include "forms/notebook_page.h"
#include "forms/panel.h"
#include "forms/string_grid.h"

// Static because its result is an argument of the base constructor, when no member of this class
// exists yet.
InstrumentFrameNames ReadoutWindow::frameNames(const ReadoutNames& readout)
{
    InstrumentFrameNames n;
    n.interfaceButton = readout.interfaceButton;
    n.graphButton = QStringLiteral("Button4");
    n.removeButton = QStringLiteral("Button5");
    n.applyButton = QStringLiteral("Button6");
    // Label1 shows the last reply in this family: the graph's captions take names of their own.
    n.rangeLabel = QStringLiteral("RangeLabel");
    n.decimalsLabel = QStringLiteral("DecimalsLabel");
    n.maxLabel = QStringLiteral("MaxLabel");
    n.minLabel = QStringLiteral("MinLabel");
    n.diagnosticLabels.clear();
    n.currentRowLabel = readout.currentRowLabel;
    n.portStateLabel = QStringLiteral("Label11");
    n.dataPage = QStringLiteral("User");
    n.pollTimer = readout.pollTimer;
    n.dropSetpointControls();
    return n;
}

ReadoutWindow::ReadoutWindow(const QString& className, const QString& title, const ReadoutNames& readout)
    : InstrumentWindow(className, frameNames(readout))
{
    setpointPolicy_.kind = SetpointPolicy::Kind::None;
    openFailure_ = OpenFailureReport::CannotOpenWarning;
    portStateTexts_ = {QStringLiteral(" Port OPEN"), QStringLiteral(" Port CLOSED"), QStringLiteral(" Port Open FAILED")};
    serialSetup_.raiseRts = true;
    serialSetup_.setQueueSizes = true;
    gridStyle_.markerColumn = 5;
    gridStyle_.tickColumn = 6;
    gridStyle_.zeroBasedCurrentRow = readout.zeroBasedCurrentRow;
    gridStyle_.clickTogglesFlag = true;
    gridStyle_.setpointCell = false;
    gridStyle_.unitsCell = true;
    tipsMode_ = TipsMode::None;
    modelTitle_ = title;
    titleNamesPage_ = false;

    Panel2->setCaption(title);
    Label11->setCaption(QStringLiteral("Port Closed"));

    UnitsApplyButton = new Button(bar, readout.unitsApplyButton);
    keepHidden(UnitsApplyButton);
    // unitsApplied is virtual and is looked up at the click, so the override of the finished
    // window runs.
    UnitsApplyButton->onClick = [this] { unitsApplied(); };
    buildUnitsExchange();
}

Panel* ReadoutWindow::addAnswerStrip(int height)
{
    // The qualified call is needed: the static frameNames of this class takes readout names and
    // hides the base's.
    auto* strip = new Panel(Notebook1->page(InstrumentWindow::frameNames().interfacePage), QStringLiteral("Panel6"));
    strip->setAlign(Align::Top);
    strip->setHeight(height);
    return strip;
}

Label* ReadoutWindow::addAnswerLabel(Panel* strip, const QString& name, int left, int top)
{
    auto* label = new Label(strip, name);
    label->setBounds(left, top, 180, 16);
    return label;
}

void ReadoutWindow::talkHartLines()
{
    session().settings().terminator = "\r";
    // The length 3 is given because the set begins with NUL; without it the literal would end
    // there and nothing would be dropped.
    setFraming({.terminator = '\n', .notStored = QByteArray("\0\r ", 3), .clearAbove = 190, .trimmedAtEnd = 1});
}

void ReadoutWindow::showChannelRows(const QStringList& names, int logged)
{
    const int count = int(names.size());
    // Flags are indexed by grid row, so slot 0 is spare, and there are at least ten slots however
    // few the names. With 4 names and `logged` 2, ten slots are made and rows 1 and 2 are set; a
    // `logged` above 4 stops at row 4.
    RowLogFlags.assign(std::size_t(std::max(count, 9)) + 1, false);
    for (int row = 1; row <= std::min(logged, count); ++row)
        RowLogFlags[std::size_t(row)] = true;
    StringGrid1->setRowCount(count + 1);
    for (int i = 0; i < count; ++i) {
        StringGrid1->setCell(0, i + 1, names[i]);
        StringGrid1->setCell(5, i + 1, rowLogged(i + 1) ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    }
    StringGrid1->invalidate();
}

void ReadoutWindow::watchHartIdentification()
{
    watchesIdentification_ = true;
    // The whole policy is replaced, so fields not named here return to their defaults; changes of
    // a window's own belong after this call.
    watchdogPolicy_ = {.ms = 10000, .action = TimeoutAction::Own, .silenceMarksRowsMissing = true};
}

void ReadoutWindow::prepareStart()
{
    InstrumentWindow::prepareStart();
    // Every start has to identify the instrument afresh, so both things identificationRead changes
    // are put back.
    hartIdentified_ = false;
    watchdogPolicy_.restartOnEmptyTick = false;
}

void ReadoutWindow::identificationRead(const QString& reply)
{
    // The match is case-sensitive and may lie anywhere in the reply. A reply without it leaves an
    // earlier identification standing until the next start.
    if (!watchesIdentification_ || !reply.contains(QLatin1String("HART")))
        return;
    hartIdentified_ = true;
    watchdogPolicy_.restartOnEmptyTick = true;
}

void ReadoutWindow::replyTimedOut()
{
    // Without the watch the flag stays false, so those windows keep the base's time-out.
    if (!hartIdentified_) {
        InstrumentWindow::replyTimedOut();
        return;
    }
    // The answer awaited is given up; what the tick does instead is the window's.
    endCycleStep();
    silentTick();
}
