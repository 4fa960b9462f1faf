#include "devices/baths/vwr_bath_window.h"

#include "devices/baths/vwr_protocol.h"
#include "devices/common/codecs/reply_values.h"
#include "devices/window_class_registration.h"
#include "forms/forms.h"

TVWRBathWindow::TVWRBathWindow()
    : SetpointSourceWindow(QStringLiteral("TVWRBathWindow"), QStringLiteral("VWR Calibration Bath"), [] {
          InstrumentFrameNames names;
          names.diagnosticsPanel.clear();   // Panel5 holds the setpoint entry on the settings page
          return names;
      }())
{
    serialSetup_ = {.line = {9600, 8, 'N', 1}, .raiseRts = true};
    // A byte no answer holds (0xFF: a glitch on the line) is dropped as it comes; glued to
    // the head of an answer it would make the answer unreadable.
    setFraming({.terminator = '\n', .notStored = QByteArray("\0\r \xFF", 4), .trimmedAtEnd = 1});
    setStepCount(VwrProtocol::stepCount);
    sendStyle_.purgeInputBefore = true;
    answersBareNumbers();
    setpointPolicy_ = {.kind = SetpointPolicy::Kind::Pending, .stopTimer = false, .waitAfterMs = 200};
    gridStyle_ = {.tickColumn = 6, .markerColumn = 5, .marker = ReadingGridStyle::Marker::PolledRow};
    logStyle_ = {.commands = TrafficLogStyle::Commands::Noted, .replies = TrafficLogStyle::Replies::TimeAppended};
    tipsMode_ = TipsMode::None;

    Label3 = modelTitleLabel(QStringLiteral("VWR Calibration Bath"));
    // The serial settings page: nothing shows it, so its choices stay at 9600 baud and LF.
    QWidget* serial = placed<GroupBox>(Notebook1->addPage(QStringLiteral("UserChans")), "GroupBox1", "Serial Port",
                                    {8, 8, 320, 200});
    ComboBox2 = placed<ComboBox>(serial, "ComboBox2", {}, {16, 24, 100, 21});
    QWidget* terminator = placed<Panel>(serial, "Panel6", {}, {130, 50, 100, 70});
    const char* const choices[] = {"9600 Baud", "1200 Baud", "LF", "CR", "CR LF"};
    for (int i = 0; i < 5; ++i) {
        const bool baud = i < 2;
        auto* choice = placed<RadioButton>(baud ? serial : terminator, QStringLiteral("RadioButton%1").arg(i + 1),
                                           choices[i], {baud ? 16 : 4, baud ? 56 + 20 * i : 20 * i - 36, 90, 17});
        choice->setChecked(i == 0 || i == 2);
    }
    Panel5 = placed<Panel>(serial, "Panel5", {}, {16, 130, 290, 50});
    for (QWidget* entry : {component<QWidget>(QStringLiteral("Label2")), static_cast<QWidget*>(Edit1),
                           static_cast<QWidget*>(Button8)}) {
        entry->setParent(Panel5);
        entry->show();
    }
    Button5->setCaption(QStringLiteral("Test Only"));
    Button5->onClick = nullptr;

    commands_ = {.poll = &VwrProtocol::pollCommand, .setpoint = &VwrProtocol::setpointCommand};
    FormCreate();
    for (int n = 1; n <= 10; ++n)
        ComboBox2->addItem(QStringLiteral("COM%1").arg(n));
    ComboBox2->setItemIndex(0);
}

bool TVWRBathWindow::replyFitsStep(int step, const QString& reply) const
{
    Q_UNUSED(step);
    return startsWithNumber(reply);
}

void TVWRBathWindow::parseReply(int step, const QString& reply)
{
    showLastReply(reply);
    // With the locale separator, so the datalogger and the trend read it as a number.
    storeReading(step + 1, withLocaleDecimal(reply), StringGrid1->cells(2, step + 1));
}

bool TVWRBathWindow::byteRead(char byte)
{
    // The line end is logged with its reply, so the log keeps the order of the line.
    if (byte != '\n')
        trafficLog().addBeyondLimit(VwrProtocol::byteLogLine(byte));
    return true;
}

void TVWRBathWindow::logReply(const QString& reply)
{
    trafficLog().addBeyondLimit(VwrProtocol::byteLogLine('\n'));
    SetpointSourceWindow::logReply(reply);
}

REGISTER_WINDOW_CLASS(TVWRBathWindow)
