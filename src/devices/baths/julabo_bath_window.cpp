#include "devices/baths/julabo_bath_window.h"

#include "app/text_tables.h"
#include "devices/baths/julabo_protocol.h"
#include "devices/common/reply_values.h"
#include "forms/button.h"
#include "forms/check_box.h"
#include "forms/edit.h"
#include "forms/label.h"
#include "forms/panel.h"
#include "forms/timer.h"
#include "interface/device_registry.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"

TJulaboBathWindow::TJulaboBathWindow()
    : InstrumentWindow(QStringLiteral("TJulaboBathWindow"))
{
    modelTitle_ = QStringLiteral("Julabo Bath");
    serialSetup_.line = {4800, 7, 'E', 1};
    serialSetup_.raiseRts = true;
    LineFraming framing;
    framing.terminator = '\n';
    framing.trimmedAtEnd = 2;
    setFraming(framing);
    setStepCount(JulaboProtocol::stepCount);
    watchdogMs_ = 10000;
    timeoutAction_ = TimeoutAction::MoveOn;
    readingRows_ = 2;

    Panel1 = portPanel;
    Panel2 = titlePanel;
    Panel3 = bar;
    Button1 = startButton;
    Button2 = graphButton;
    Button4 = removeButton;
    Button7 = interfaceButton;
    Label196 = diagnosticLabels.value(0);
    Label197 = diagnosticLabels.value(1);
    Label198 = diagnosticLabels.value(2);
    Label199 = diagnosticLabels.value(3);
    Label200 = diagnosticLabels.value(4);
    Memo1 = logMemo;
    StringGrid1 = grid;
    Panel4 = graphPanel;
    ComboBox1 = rangeBox;
    ComboBox4 = decimalsBox;
    Edit4 = maxEdit;
    Edit5 = minEdit;
    Button3 = applyButton;
    PaintBox1 = graphBox;
    Edit1 = setpointEdit;
    Button8 = sendButton;
    BlockTimer = pollTimer;
    BlockTimer->setInterval(200);

    Panel2->setCaption(QStringLiteral("Julabo Calibration Bath"));
    Button30 = new Button(Panel3, QStringLiteral("Button30"));
    Button30->setCaption(QStringLiteral("Run"));
    Button30->setBounds(560, 8, 17, 25);
    Button30->setVisible(false);
    Button30->onClick = [this] { Button30Click(); };
    Button5 = new Button(Panel3, QStringLiteral("Button5"));
    Button5->setBounds(580, 8, 17, 25);
    Button5->setVisible(false);
    Button5->onClick = [this] { Button5Click(); };
    CheckBox1 = new CheckBox(Panel3, QStringLiteral("CheckBox1"));
    CheckBox1->setCaption(QStringLiteral("Circulator"));
    CheckBox1->setGeometry(160, 12, 90, 17);

    FormCreate();
}

QByteArray TJulaboBathWindow::pollCommand(int step)
{
    const QString setpoint = Edit1->text();
    const JulaboProtocol::Command command = JulaboProtocol::command(step, setpoint, CheckBox1->checked());
    if (step == 1) {
        if (command.setpointRefused && setpoint != refusedSetpoint_) {
            refusedSetpoint_ = setpoint;
            reportRefusal_ = true;
        } else if (!command.setpointRefused) {
            refusedSetpoint_.clear();
        }
    }
    return command.bytes;
}

void TJulaboBathWindow::SendNextPollCommand()
{
    InstrumentWindow::SendNextPollCommand();
    // Reported once the step's query is out, so the cycle's state is whole while the box is open.
    if (reportRefusal_) {
        reportRefusal_ = false;
        dialogs().information(MessageTexts[27].current);
    }
}

void TJulaboBathWindow::parseReply(int step, const QString& reply)
{
    const int row = JulaboProtocol::rowOfStep(step);
    if (row == 0)
        return;
    Label* diagnostic = step == 0 ? Label197 : Label199;
    diagnostic->setCaption(JulaboProtocol::diagnosticText(step, reply));
    storeReading(row, formatGeneral(readingFromReply(reply)));
}

void registerJulaboBathWindow()
{
    deviceRegistry().registerFactory(QStringLiteral("TJulaboBathWindow"),
                                     [] { return new TJulaboBathWindow(); });
}
