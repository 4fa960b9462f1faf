#include "devices/blocks/dravenor_advanced_window.h"

#include "devices/blocks/dravenor_advanced_protocol.h"
#include "devices/common/modbus_tcp.h"
#include "devices/common/reply_values.h"
#include "devices/window_class_registration.h"
#include "forms/label.h"
#include "forms/string_grid.h"
#include "platform/number_text.h"

int TDravenorAdvancedWindow::instrumentPort = DravenorAdvanced::port;
const QString TDravenorAdvancedWindow::addressFileName = QStringLiteral("ipaddress.txt");

namespace {

constexpr int readingRows = 5;

// "<52><54><0>...": each byte as its decimal value.
QString byteList(const QByteArray& bytes)
{
    QString text;
    for (char byte : bytes)
        text += QStringLiteral("<%1>").arg(quint8(byte));
    return text;
}

}

TDravenorAdvancedWindow::TDravenorAdvancedWindow()
    : NetworkBlockWindow({.className = QStringLiteral("TDravenorAdvancedWindow"),
                          .panelTitle = QStringLiteral("Dravenor Calibration Block"),
                          .pageTitle = QStringLiteral("Dravenor Block"),
                          .addressFile = addressFileName,
                          .port = &instrumentPort})
{
    setCompletion(ReplyCompletion::KnownLength);
    receiveBuffer().setCap(ModbusTcp::maxFrameLength);
    // Bytes that can start no frame are cut off as one piece, which answers nothing.
    receiveBuffer().setLengthRule([](const QByteArray& sofar) {
        const int length = ModbusTcp::frameLength(sofar);
        return length < 0 ? int(sofar.size()) : length;
    });
    setStepCount(DravenorAdvanced::pollSteps);
    readingRows_ = readingRows;
    // The write goes out just before the read; its answer is consumed by its transaction.
    setpointPolicy_ = {.kind = SetpointPolicy::Kind::Pending, .stopTimer = false, .logCommand = true,
                       .keptUntilAnswered = true};
    FormCreate();
}

void TDravenorAdvancedWindow::setUpStart()
{
    StringGrid1->setRowCount(readingRows + 1);
    for (int channel = 1; channel <= 3; ++channel)
        StringGrid1->setCell(0, channel + 2, QStringLiteral("Chan %1").arg(channel));
    resetStep(0);
}

QByteArray TDravenorAdvancedWindow::pollCommand(int step)
{
    return DravenorAdvanced::readRequest(step, fallbackUnit());
}

SetpointCommand TDravenorAdvancedWindow::setpointCommand(const QString& text)
{
    return SetpointCommand::from(DravenorAdvanced::setpointWrite(text, fallbackUnit()));
}

QString TDravenorAdvancedWindow::replyText(const QByteArray& bytes) const
{
    // Binary: every byte kept as it came.
    return QString::fromLatin1(bytes);
}

bool TDravenorAdvancedWindow::replyFitsStep(int step, const QString& reply) const
{
    const QByteArray frame = reply.toLatin1();
    return NetworkBlockWindow::replyFitsStep(step, reply) && ModbusTcp::frameLength(frame) == frame.size()
           && ModbusTcp::transactionOf(frame) == ModbusTcp::transactionOf(lastRequest());
}

void TDravenorAdvancedWindow::parseReply(int step, const QString& reply)
{
    const ModbusTcp::Reply answer = ModbusTcp::checkReply(reply.toLatin1(), lastRequest());
    switch (answer.verdict) {
    case ModbusTcp::Reply::Verdict::Accepted: {
        const DravenorAdvanced::ReadValues values = DravenorAdvanced::readValues(answer.data);
        trafficLog().add(formatNumber(QStringLiteral("0.00"), double(values.a)));
        trafficLog().add(formatNumber(QStringLiteral("0.00"), double(values.b)));
        for (const DravenorAdvanced::RowValue& row : DravenorAdvanced::rowsOfRead(step, answer.data))
            storeReading(row.row, row.value);
        break;
    }
    case ModbusTcp::Reply::Verdict::Exception:
        trafficLog().add(QStringLiteral("Exception %1").arg(answer.exceptionCode));
        for (int row : DravenorAdvanced::rowsOfStep(step))
            storeReading(row, formatGeneral(missingReading));
        break;
    case ModbusTcp::Reply::Verdict::Refused:
    case ModbusTcp::Reply::Verdict::NotTheAnswer:
        trafficLog().add(QStringLiteral("Reply refused"));
        return;
    }
    Label196->setCaption(QString::number(step));
}

void TDravenorAdvancedWindow::logReply(const QString& reply)
{
    trafficLog().add(byteList(reply.toLatin1()));
}

bool TDravenorAdvancedWindow::markerOnRow(int row) const
{
    bool ok = false;
    const int block = Label196->caption().toInt(&ok);
    if (!ok)
        return false;
    return block == 0 ? row == 1 || row == 2 : row == block + 2;
}

REGISTER_WINDOW_CLASS(TDravenorAdvancedWindow)
