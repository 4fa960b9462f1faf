#include "devices/blocks/additel875_window.h"

#include "devices/blocks/additel875_protocol.h"
#include "devices/window_class_registration.h"
#include "forms/label.h"
#include "forms/panel.h"
#include "forms/radio_button.h"
#include "forms/string_grid.h"

int TAdditel875Window::instrumentPort = Additel875::port;
const QString TAdditel875Window::addressFileName = QStringLiteral("AdditelB1ipaddress.txt");

TAdditel875Window::TAdditel875Window()
    : NetworkBlockWindow({.className = QStringLiteral("TAdditel875Window"),
                          .panelTitle = QStringLiteral("Additel Calibration Block"),
                          .pageTitle = QStringLiteral("Additel Block"),
                          .addressFile = addressFileName,
                          .port = &instrumentPort,
                          .logsRequestText = true})
{
    // A reply is a line ended LF; CRs are dropped, and a line longer than the block's
    // replies is dropped whole.
    setFraming({.terminator = '\n', .notStored = QByteArray("\r"), .clearAbove = 100, .dropsWholeLongLine = true,
                .trimmedAtEnd = 1});
    setStepCount(Additel875::pollCommandCount);
    commands_ = {.poll = &Additel875::pollCommand, .setpoint = &Additel875::setpointCommand};
    setpointPolicy_ = {.kind = SetpointPolicy::Kind::Pending, .stopTimer = false, .waitAfterMs = 250,
                       .keptUntilAnswered = true};
    RadioButton1 = placed<RadioButton>(Panel5, "RadioButton1", "PC Version", {130, 32, 100, 17});
    FormCreate();
    Label196->setCaption(QStringLiteral("100"));
}

void TAdditel875Window::setUpStart()
{
    MaxPollStep = Additel875::lastPollStep(RadioButton1->checked());
    readingRows_ = MaxPollStep == 4 ? 5 : 2;
    StringGrid1->setRowCount(readingRows_ + 1);
    if (MaxPollStep == 4)
        for (const auto& [row, name] : {std::pair{3, "Chan 1"}, {4, "Chan 2"}, {5, "Ext Ref"}})
            StringGrid1->setCell(0, row, QString::fromLatin1(name));
    resetStep(0);
}

void TAdditel875Window::stepAfterReply()
{
    resetStep(Additel875::nextPollStep(pollStep(), MaxPollStep == 4));
}

bool TAdditel875Window::replyFitsStep(int step, const QString& reply) const
{
    // A blank line answers nothing, nor does the acknowledgement of a setpoint, nor a line in
    // another query's form: a late answer taken for the next query would file each reading
    // under the next row.
    return NetworkBlockWindow::replyFitsStep(step, reply) && !reply.trimmed().isEmpty()
           && !Additel875::isAcknowledgement(reply) && Additel875::answersStep(step, reply);
}

void TAdditel875Window::parseReply(int step, const QString& reply)
{
    for (const Additel875::RowReading& reading : Additel875::readingsOfReply(step, reply))
        storeReading(reading.row, reading.value, reading.unit);
    // The step answered; the reference's row for the last step.
    Label196->setCaption(QString::number(step == 4 ? 5 : step));
    if (step != 0)
        return;
    Label199->setCaption(reply);
    if (const std::optional<Additel875::ModelRange> model = Additel875::modelRange(reply)) {
        Label200->setCaption(model->rangeText);
        Label198->setCaption(model->upperLimit);
    }
}

REGISTER_WINDOW_CLASS(TAdditel875Window)
