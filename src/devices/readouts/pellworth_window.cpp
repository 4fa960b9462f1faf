#include "devices/readouts/pellworth_window.h"

#include "devices/common/frames/modbus_register_window.h"
#include "devices/common/codecs/modbus_rtu.h"
#include "devices/common/codecs/reply_values.h"
#include "devices/window_class_registration.h"
#include "forms/forms.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "platform/waits.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int receiveLimit = 101;
constexpr int readingsPerTrendPoint = 10;

}

TPellworthWindow::TPellworthWindow()
    : TPellworthWindow(QStringLiteral("TPellworthWindow"),
                       {.model = FfiProtocol::Model::FFi2, .caption = QStringLiteral("FFi2 Modbus"),
                        .addressBoxCaption = QStringLiteral("Select Highest Address:"),
                        .ticksTakenWhileRunning = true, .requestsLogged = true})
{
}

TPellworthWindow::TPellworthWindow(const QString& className, const Options& options)
    : SetpointSourceWindow(className, options.caption.section(QLatin1Char(' '), 0, 0),
                           startDeviceNames(QStringLiteral("ModbusTimer"))),
      options_(options)
{
    const QString model = options.caption.section(QLatin1Char(' '), 0, 0);
    setCaption(options.caption);
    modelTitle_ = model;
    ModbusTimer = pollTimer;
    ModbusTimer->setInterval(500);
    serialSetup_ = {.line = {9600, 8, 'N', 1}, .raiseRts = true, .raiseDtr = false, .setQueueSizes = true};
    sendStyle_ = {.eachByte = true};
    // Whatever waits when ModbusTimer runs out is the answer, as long as its checks hold.
    setStepCount(2);
    setCompletion(ReplyCompletion::WaitingAtTick);
    receiveBuffer().setCap(receiveLimit);
    // A frame split over two ticks is one answer, read when its tail has come.
    receiveBuffer().setWholeAtTick([this](const QByteArray& held) {
        return ModbusRtu::framesAtTick(held, lastRequest(), receiveLimit).whole;
    });
    // A read reply does not say which register it holds: an answer given up on may come as
    // late as the line's own limit.
    matching_.lateAnswerMs = ModbusRtu::lateAnswerLimitMs;
    cycle_.timerStopsAtTick = true;
    // A silent line restarts the cycle from the first selected address; the silent
    // address's rows show the missing-reading value meanwhile, the others keep theirs.
    watchdogPolicy_ = {.action = TimeoutAction::Own, .restartOnEmptyTick = true, .silenceMarksRowsMissing = true,
                       .restartLine = QStringLiteral("No response...interface re-started at: ")};
    setpointPolicy_ = {.kind = SetpointPolicy::Kind::InPlaceOfRead};
    handOverEveryReply_ = false;
    trendEvery_ = 0;
    tipsMode_ = TipsMode::AtCreationOnly;
    setLogLimit(50);
    addSettingsButton(QStringLiteral("Config"));
    Button10->setCaption(QStringLiteral("Set Units"));
    showControlsOnBarDoubleClick();

    NotebookPage* config = Notebook1->addPage(QStringLiteral("Config"));
    Label3 = placed<Label>(config, QStringLiteral("Label3"), options.addressBoxCaption, {16, 12, 150, 16});
    ComboBox2 = placed<ComboBox>(config, QStringLiteral("ComboBox2"), QString(), {170, 8, 60, 21});
    ComboBox2->setStyle(ComboStyle::DropDownList);
    ComboBox2->setIgnoreTypedKeys(true);
    ComboBox2->setItems(addressItems(FfiProtocol::highestAddress).replaceInStrings(QStringLiteral("Address "), QString()));
    ComboBox2->setItemIndex(0);
    ComboBox2->onChange = [this] { ComboBox2Change(); };
    CheckListBox1 = placed<CheckListBox>(config, QStringLiteral("CheckListBox1"), QString(), {16, 36, 150, 150});
    CheckListBox1->setItems(addressItems(1));
    CheckListBox1->onClickCheck = [this] { CheckListBox1ClickCheck(); };
    if (options.model == FfiProtocol::Model::FFi2) {
        GroupBox1 = placed<GroupBox>(config, QStringLiteral("GroupBox1"), QStringLiteral("Mode"), {180, 36, 120, 64});
        RadioButton1 = placed<RadioButton>(GroupBox1, QStringLiteral("RadioButton1"), QStringLiteral("Temperature"),
                                           {10, 18, 100, 17});
        RadioButton2 = placed<RadioButton>(GroupBox1, QStringLiteral("RadioButton2"), QStringLiteral("Pressure"),
                                           {10, 40, 100, 17});
        RadioButton1->setChecked(true);
    }
    CheckBox1 = placed<CheckBox>(config, QStringLiteral("CheckBox1"), QStringLiteral("Test"), {180, 110, 100, 17});
    Label4 = placed<Label>(config, QStringLiteral("Label4"), QStringLiteral("Currently Reading:"), {16, 194, 110, 16});
    Label5 = placed<Label>(config, QStringLiteral("Label5"), QString(), {130, 194, 40, 16});

    takeTicks();
    FormCreate();
}

TPellworthFFi3Window::TPellworthFFi3Window()
    : TPellworthWindow(QStringLiteral("TPellworthFFi3Window"),
                       {.model = FfiProtocol::Model::FFi3, .caption = QStringLiteral("FFi3 Modbus"),
                        .addressBoxCaption = QStringLiteral("Select Highest Address"),
                        .ticksTakenWhileRunning = false, .requestsLogged = false})
{
}

QStringList TPellworthWindow::addressItems(int count)
{
    QStringList items;
    for (int address = 1; address <= count; ++address)
        items << QStringLiteral("Address %1").arg(address);
    return items;
}

int TPellworthWindow::addressCount() const
{
    return std::clamp(ComboBox2->itemIndex() + 1, 1, FfiProtocol::highestAddress);
}

FfiProtocol::Quantity TPellworthWindow::quantity() const
{
    return RadioButton2 && RadioButton2->checked() ? FfiProtocol::Quantity::Pressure
                                                   : FfiProtocol::Quantity::Temperature;
}

void TPellworthWindow::ComboBox2Change()
{
    CheckListBox1->setItems(addressItems(addressCount()));
}

void TPellworthWindow::CheckListBox1ClickCheck()
{
    if (options_.ticksTakenWhileRunning)
        takeTicks();
}

void TPellworthWindow::takeTicks()
{
    addressFlags_.assign(std::size_t(CheckListBox1->count()) + 1, false);
    for (int i = 0; i < CheckListBox1->count(); ++i)
        addressFlags_[std::size_t(i) + 1] = CheckListBox1->checked(i);
}

int TPellworthWindow::nextSelected(int address) const
{
    const int count = int(addressFlags_.size()) - 1;
    for (int next = address + 1; next <= count; ++next)
        if (addressFlags_[std::size_t(next)])
            return next;
    for (int next = 1; next <= count; ++next)
        if (addressFlags_[std::size_t(next)])
            return next;
    return 1;
}

// ---------------------------------------------------------------- the cycle

void TPellworthWindow::prepareStart()
{
    const int count = addressCount();
    readingRows_ = 2 * count;
    StringGrid1->setRowCount(readingRows_ + 1);
    // The user's Start begins with empty rows; a restart after silence keeps what the
    // other addresses gave, and the silent one's missing-reading values.
    if (!restartIsUnattended())
        for (int row = 1; row <= readingRows_; ++row)
            for (int col = 1; col <= 6; ++col)
                StringGrid1->setCell(col, row, QString());
    takeTicks();
    SetpointSourceWindow::prepareStart();
    const bool pressure = quantity() == FfiProtocol::Quantity::Pressure;
    for (int address = 1; address <= count; ++address) {
        const bool selected = addressFlags_[std::size_t(address)];
        for (int step = 1; step <= 2; ++step) {
            const int row = 2 * address - 2 + step;
            const quint16 reg = FfiProtocol::readRegister(step, pressure ? FfiProtocol::Quantity::Pressure
                                                                          : FfiProtocol::Quantity::Temperature);
            StringGrid1->setCell(0, row, QStringLiteral("A%1-Reg %2").arg(address).arg(reg));
            RowLogFlags[std::size_t(row)] = selected;
            StringGrid1->setCell(5, row, selected ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
        }
    }
    StringGrid1->invalidate();
    // The FFi3's test registers are read on an even-parity line.
    serialSetup_.line.parity = options_.model == FfiProtocol::Model::FFi3 && CheckBox1->checked() ? 'E' : 'N';
    // A restart after silence goes on with the address after the silent one, so one silent
    // address never keeps the later ones from being asked.
    address_ = nextSelected(restartIsUnattended() ? silentAddress_ : 0);
    readings_ = 0;
}

void TPellworthWindow::reportOpenFailure()
{
    SetpointSourceWindow::reportOpenFailure();
    // The cycle keeps trying the port at every silent tick, as it does a silent line.
    ModbusTimer->setEnabled(true);
}

void TPellworthWindow::restartAfterSilence()
{
    silentAddress_ = address_;
    sleepMs(250);
    // What came meanwhile is read through the session: an answer still owed takes its own,
    // so none of it is cut and its tail never read as another's; the rest is dropped.
    session().dropUnasked();
    runStart();
}

std::optional<int> TPellworthWindow::stepAddress(int step) const
{
    Q_UNUSED(step);
    return address_;
}

std::vector<int> TPellworthWindow::rowsMissingAfterSilenceOf(int address) const
{
    if (address < 1 || 2 * address > readingRows_)
        return {};
    return {2 * address - 1, 2 * address};
}

std::vector<int> TPellworthWindow::rowsMissingAfterSilence() const
{
    // Only a setpoint write goes out with no address of its own: to slave 1.
    return rowsMissingAfterSilenceOf(1);
}

QByteArray TPellworthWindow::pollCommand(int step)
{
    Label5->setCaption(QString::number(address_));
    asked_ = quantity();
    return FfiProtocol::readRequest(options_.model, quint8(address_), step + 1, asked_, CheckBox1->checked());
}

void TPellworthWindow::logCommand(const QByteArray& command)
{
    if (!options_.requestsLogged)
        return;
    QString line = QStringLiteral("Out: ");
    for (char byte : command)
        line += QStringLiteral("<%1> ").arg(quint8(byte));
    trafficLog().add(line);
}

QString TPellworthWindow::replyText(const QByteArray& bytes) const
{
    return QString::fromLatin1(bytes);
}

void TPellworthWindow::lateReplyDropped(const QByteArray& bytes)
{
    trafficLog().add(ModbusRegisterWindow::byteList(bytes));
}

bool TPellworthWindow::replyFitsStep(int step, const QString& reply) const
{
    Q_UNUSED(step);
    // Line noise, the request's echo and frames that answer something else are no answer:
    // the answer is still awaited. A garbled frame or an exception is the answer.
    return !ModbusRtu::framesAtTick(reply.toLatin1(), lastRequest(), receiveLimit).othersOnly();
}

void TPellworthWindow::replyRefused(const QString& reply)
{
    trafficLog().add(ModbusRegisterWindow::byteList(reply.toLatin1()));
}

void TPellworthWindow::parseReply(int step, const QString& reply)
{
    const QByteArray bytes = reply.toLatin1();
    trafficLog().add(ModbusRegisterWindow::byteList(bytes));
    // Of what came at the tick, the first sound answer counts; else the first frame that
    // answers, garbled or the slave's exception.
    const ModbusRtu::TickFrames frames = ModbusRtu::framesAtTick(bytes, lastRequest(), receiveLimit);
    const QByteArray frame = frames.firstSound.value_or(frames.firstAnswer.value_or(bytes));
    // Read as what was asked for, though the mode may have changed since.
    const FfiProtocol::Quantity asked = asked_;
    const FfiProtocol::Reading reading = FfiProtocol::parseReply(frame, lastRequest(), asked);
    const int row = 2 * address_ - 1 + step;
    const bool pressure = asked == FfiProtocol::Quantity::Pressure;
    // A pressure is no temperature: its row carries no "C".
    const QString units = pressure ? QString() : QStringLiteral("C");
    switch (reading.verdict) {
    case FfiProtocol::Reading::Verdict::Accepted:
        trafficLog().add(pressure ? QString::number(qint64(reading.value)) : formatNumber(QStringLiteral("0.00"), reading.value));
        storeReading(row, pressure ? QString::number(qint64(reading.value))
                                   : formatNumber(QStringLiteral("0.0000000"), reading.value),
                     units);
        break;
    case FfiProtocol::Reading::Verdict::Exception:
        trafficLog().add(QStringLiteral("Exception reply from address %1").arg(address_));
        storeReading(row, formatGeneral(missingReading), units);
        break;
    case FfiProtocol::Reading::Verdict::Refused:
    case FfiProtocol::Reading::Verdict::NotTheAnswer:
        // No sound answer: the register's last value must not stay live.
        trafficLog().add(QStringLiteral("Reply refused: not the sound answer from address %1").arg(address_));
        storeReading(row, formatGeneral(missingReading), units);
        break;
    }
    if (!handOverReadings())
        return;
    if (++readings_ >= readingsPerTrendPoint) {
        readings_ = 0;
        addTrendPoint();
    }
}

void TPellworthWindow::continueAfterReply()
{
    if (pollStep() == 1)
        address_ = nextSelected(address_);
    SetpointSourceWindow::continueAfterReply();
}

// ---------------------------------------------------------------- setpoints

SetpointCommand TPellworthWindow::setpointCommand(const QString& text)
{
    if (text.trimmed().isEmpty())
        return {};
    double value = 0;
    if (!parseNumber(text, value) || !std::isfinite(float(value)))
        return SetpointCommand::refuse();
    return {FfiProtocol::setpointWrite(float(value))};
}

void TPellworthWindow::setpointAnswered(const QString& answer)
{
    trafficLog().add(ModbusRegisterWindow::byteList(answer.toLatin1()));
}

REGISTER_WINDOW_CLASS(TPellworthWindow)
REGISTER_WINDOW_CLASS(TPellworthFFi3Window)
