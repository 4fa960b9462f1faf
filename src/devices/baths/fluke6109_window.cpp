#include "devices/baths/fluke6109_window.h"

#include "devices/baths/fluke6109_protocol.h"
#include "devices/common/reply_values.h"
#include "devices/window_class_registration.h"
#include "forms/forms.h"
#include "platform/waits.h"

TFluke6109WellWindow::TFluke6109WellWindow()
    : SetpointSourceWindow(QStringLiteral("TFluke6109WellWindow"),
                           QStringLiteral("Fluke 6109A/7109A Portable Calibration Bath"))
{
    serialSetup_.line = {2400, 8, 'N', 1};
    setFraming({.terminator = '\n', .notStored = QByteArray("\0\r ", 3), .trimmedAtEnd = 0});
    setStepCount(Fluke6109Protocol::stepCount);
    setStepSkip([this](int step) {
        return !Fluke6109Protocol::stepPolled(step, CheckBox1->checked(), CheckBox2->checked(), CheckBox3->checked());
    });
    // A lost reply no longer stops the cycle until Start: it is asked again.
    watchdogPolicy_ = {.action = TimeoutAction::Resend, .silenceMarksRowsMissing = true};
    matching_.requestStartsClean = true;
    setpointPolicy_ = {.kind = SetpointPolicy::Kind::Pending, .stopTimer = false, .waitAfterMs = 100};
    trendEvery_ = 5;
    gridStyle_ = {.tickColumn = 6, .markerColumn = 5, .marker = ReadingGridStyle::Marker::PolledRow,
                  .flagColumn = 6, .flagTextColumn = 6, .forcedRows = {1, 2}};
    logStyle_ = {.commands = TrafficLogStyle::Commands::Noted, .replies = TrafficLogStyle::Replies::TimeAppended};
    tipsMode_ = TipsMode::None;

    Label3 = modelTitleLabel(QStringLiteral("6109A/7109A Portable Calibration Bath"));
    CheckBox1 = placed<CheckBox>(Label3->parentWidget(), "CheckBox1", "Reference Probe (P model)", {16, 84, 200, 17});
    CheckBox1->setChecked(true);
    placed<Label>(Panel3, "Label5", "2400, n,  8, 1", {440, 12, 100, 16});
    Button5->setCaption(QStringLiteral("User Channels"));
    Button5->setBounds(352, 42, barButtonWidth, 25);
    Button5->setVisible(true);
    Button5->onClick = [this] { Button5Click(); };

    NotebookPage* page = Notebook1->addPage(QStringLiteral("UserChans"));
    placed<Label>(page, "Label4", "2400, n, 8, 1  <CR><LF>", {16, 8, 200, 16});
    auto* boxes = placed<GroupBox>(page, "GroupBox1", "User Channels", {16, 32, 200, 70});
    // Channel k (1 the reference sensor, 2 the user input): its box, logging row k + 2,
    // and its output type, chosen only while the box is ticked.
    const auto channel = [&](int k, const char* caption, CheckBox*& box, RadioButton*& temperature,
                             RadioButton*& probe) {
        box = placed<CheckBox>(boxes, QStringLiteral("CheckBox%1").arg(k + 1), caption, {12, 24 * k - 4, 180, 17});
        auto* type = placed<GroupBox>(page, QStringLiteral("GroupBox%1").arg(k + 1), "Output Type",
                                      {16, 32 + 78 * k, 220, 70});
        temperature = placed<RadioButton>(type, QStringLiteral("RadioButton%1").arg(2 * k - 1),
                                          QStringLiteral("Temperature  (CALC%1:DATA)").arg(k), {12, 20, 200, 17});
        probe = placed<RadioButton>(type, QStringLiteral("RadioButton%1").arg(2 * k),
                                    QStringLiteral("Probe Output  (SENS%1:DATA)").arg(k), {12, 44, 200, 17});
        temperature->setChecked(true);
        box->onClick = [this, k, box, temperature, probe] {
            if (RowLogFlags.size() > std::size_t(k + 2))
                RowLogFlags[std::size_t(k + 2)] = box->checked();
            temperature->setEnabled(box->checked());
            probe->setEnabled(box->checked());
        };
        box->onClick();
    };
    channel(1, "Reference Sensor", CheckBox2, RadioButton1, RadioButton2);
    channel(2, "User Input (CALC2:DATA)", CheckBox3, RadioButton3, RadioButton4);

    commands_ = {.setpoint = &Fluke6109Protocol::setpointCommand};
    FormCreate();
}

void TFluke6109WellWindow::Button5Click()
{
    Notebook1->setActivePage(QStringLiteral("UserChans"));
    setTitle(QStringLiteral(" - User Channels"));
}

QByteArray TFluke6109WellWindow::pollCommand(int step)
{
    return Fluke6109Protocol::pollCommand(step, (step == 2 ? RadioButton2 : RadioButton4)->checked());
}

void TFluke6109WellWindow::prepareStart()
{
    readingRows_ = CheckBox1->checked() ? 4 : 2;
    SetpointSourceWindow::prepareStart();
    RowLogFlags[3] = CheckBox2->checked();
    RowLogFlags[4] = CheckBox3->checked();
    // The datalogger reads column 5; the tick shows the flag in column 6.
    for (int row = 1; row <= readingRows_; ++row)
        StringGrid1->setCell(5, row, rowLogged(row) ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

void TFluke6109WellWindow::startCycle()
{
    writeCommand(Fluke6109Protocol::outputOn);
    logCommand(Fluke6109Protocol::outputOn);
    sleepMs(1000);
    connection().purge(true, false);
    SetpointSourceWindow::startCycle();
}

bool TFluke6109WellWindow::replyFitsStep(int step, const QString& reply) const
{
    Q_UNUSED(step);
    return startsWithNumber(Fluke6109Protocol::valueText(reply));
}

void TFluke6109WellWindow::parseReply(int step, const QString& reply)
{
    const QString value = Fluke6109Protocol::valueText(reply);
    showLastReply(value);
    // The user channels keep the units they were given.
    storeReading(step + 1, value, step < 2 ? QString() : StringGrid1->cells(2, step + 1));
}

REGISTER_WINDOW_CLASS(TFluke6109WellWindow)
