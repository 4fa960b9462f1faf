#include "devices/blocks/dravenor_calibration_page.h"

#include "devices/common/codecs/byte_values.h"
#include "devices/common/transports/instrument_connection.h"
#include "devices/common/codecs/modbus_rtu.h"
#include "devices/common/engine/poll_session.h"
#include "devices/common/widgets/traffic_log.h"
#include "forms/forms.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "platform/waits.h"
#include "services/window_captions.h"

#include <QPointer>
#include <QStringList>
#include <cmath>
#include <optional>
#include <utility>

namespace {

constexpr quint8 controllerUnit = 1;
constexpr quint8 indicatorUnit = 2;
// The serial number: two holding registers of four decimal digits each.
constexpr quint16 serialNumberRegister = 4096;
constexpr int serialNumberDigits = 8;
constexpr quint16 userCalibrationSwitch = 533;
// Parameter n of a unit is the single in the two registers from here + 2 n.
constexpr quint16 floatArea = 0x8000;
constexpr int answerBufferBytes = 101;
// A read's answer that has not come whole by the end of the read's own wait is waited for,
// a slice at a time, for as long as a Modbus answer may still come: a reply does not say
// which registers it holds, so the next request goes out only once this one's answer has
// come or can no longer come.
constexpr int answerSliceMs = 50;
// A parameter's answer is read this long after its request, and waited for on from then for
// as long as a Modbus answer may still come (the window's late-answer time).
constexpr int parameterAnswerReadMs = 200;
constexpr int parameterCount = 15;
constexpr int registerWritesShown = 50;

// What a refused, broken or missing answer leaves in the datalogger instead of a value, so
// a reading of an earlier request or unit never stands there as this one's.
const QString invalidAnswer = QStringLiteral("-1000");
// A sound answer whose four bytes make no number.
const QString notANumber = QStringLiteral("-274");

struct CalibrationParameter {
    const char* name;
    quint16 number;
};

constexpr CalibrationParameter calibrationParameters[] = {
    {"Adjust Point 1", 563}, {"Adjust Point 2", 562}, {"Adjust Point 3", 67},   {"Adjust Point 4", 66},
    {"Adjust Point 5", 12559}, {"Offset Point 1", 561}, {"Offset Point 2", 560}, {"Offset Point 3", 12558},
    {"Offset Point 4", 564}, {"Offset Point 5", 565}, {"CJC Offset", 204},     {"PV Offset", 141},
    {"Proportional Band;", 6}, {"Integral Time", 8},  {"Derivative Time", 9},
};

CheckBox* box(QWidget* page, const QString& name, const QString& caption, int top, bool enabled)
{
    auto* check = new CheckBox(page, name);
    check->setCaption(caption);
    check->setBounds(16, top, 120, 17);
    check->setEnabled(enabled);
    return check;
}

// Clears a ticked box; true when it was ticked.
bool take(CheckBox* check)
{
    if (!check->checked())
        return false;
    check->setChecked(false);
    return true;
}

QList<QPointer<Form>> dataloggers(MdiFrame* frame)
{
    QList<QPointer<Form>> found;
    if (!frame)
        return found;
    for (Form* child : frame->mdiChildren())
        if (child->caption() == DataloggerCaption)
            found << child;
    return found;
}

// One request and its answer at a time on the block's line. Every request starts on
// empty queues, and none goes out while the answer to a read may still come, so an answer
// is never read as another request's.
class RegisterExchange {
public:
    RegisterExchange(InstrumentConnection& link, TrafficLog& log) : link_(link), log_(log) {}

    bool lineWorks() const { return lineWorks_; }

    void send(const QByteArray& request)
    {
        link_.purge(true, true);
        if (!link_.writeEachByte(request))
            lineWorks_ = false;
        for (char byte : request)
            log_.add(byteValuesText(QByteArray(1, byte)));
    }
    // The bytes waiting, as many as the answer buffer holds (the rest is dropped). While
    // they are no whole answer to a read, the answer is waited for until it can no longer
    // come. A sound frame that answers another request (the late echo of a write) is
    // logged apart and the wait goes on: it is no answer to this one.
    QByteArray answer(const QByteArray& request = {})
    {
        QByteArray bytes = takeWaiting(link_, answerBufferBytes);
        if (!request.isEmpty()) {
            const qint64 lookedMs = Clock::monotonicMs();
            for (;;) {
                const int length = ModbusRtu::replyLength(bytes, request);
                const bool whole = length > 0 && bytes.size() >= length;
                if (whole && ModbusRtu::checkReply(bytes.left(length), request).verdict
                                 == ModbusRtu::Reply::Verdict::NotTheAnswer) {
                    log_.add(byteValuesText(bytes.left(length)));
                    bytes.remove(0, length);
                    continue;
                }
                if (whole || Clock::monotonicMs() - lookedMs >= ModbusRtu::lateAnswerLimitMs)
                    break;
                sleepMs(answerSliceMs);
                bytes += takeWaiting(link_, int(answerBufferBytes - bytes.size()));
            }
        }
        log_.add(bytes.isEmpty() ? QStringLiteral("NOTHING") : byteValuesText(bytes));
        return bytes;
    }
    // Register bytes of a sound answer to a read; none when it was silent or refused.
    enum class Outcome { Silent, Refused, Accepted };
    Outcome readAnswer(const QByteArray& request, QByteArray& registers)
    {
        const QByteArray bytes = answer(request);
        if (bytes.isEmpty())
            return Outcome::Silent;
        const ModbusRtu::Reply reply = ModbusRtu::checkReply(bytes, request);
        if (reply.verdict != ModbusRtu::Reply::Verdict::Accepted)
            return Outcome::Refused;
        registers = reply.data;
        return Outcome::Accepted;
    }

private:
    InstrumentConnection& link_;
    TrafficLog& log_;
    bool lineWorks_ = true;
};

QByteArray serialNumberRead(quint8 unit)
{
    return ModbusRtu::readRegisters(unit, ModbusRtu::ReadHoldingRegisters, serialNumberRegister, 2);
}

// Each register is four digits of the number: 12 and 3456 are 00123456.
QString serialNumberText(const QByteArray& registers)
{
    return QStringLiteral("%1%2")
        .arg(ModbusRtu::registerAt(registers, 0), 4, 10, QLatin1Char('0'))
        .arg(ModbusRtu::registerAt(registers, 2), 4, 10, QLatin1Char('0'));
}

// The two registers of the number the datalogger holds, "123456" and "78" joined;
// none unless the joined text is exactly eight digits.
std::optional<std::pair<quint16, quint16>> serialNumberRegisters(const Form& datalogger)
{
    const auto* whole = datalogger.component<Edit>(QStringLiteral("Edit39"));
    const auto* fraction = datalogger.component<Edit>(QStringLiteral("Edit40"));
    if (!whole || !fraction)
        return std::nullopt;
    const QString joined = whole->text().trimmed() + fraction->text().trimmed();
    if (joined.size() != serialNumberDigits)
        return std::nullopt;
    for (QChar c : joined)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    return std::pair{quint16(joined.left(4).toUInt()), quint16(joined.mid(4).toUInt())};
}

// A refusal (an exception) shows missing, as no answer does.
QString parameterText(const ModbusRtu::Reply& reply)
{
    if (reply.verdict != ModbusRtu::Reply::Verdict::Accepted)
        return invalidAnswer;
    const std::optional<float> value = ModbusRtu::floatAt(reply.data, 0);
    if (!value || !std::isfinite(*value))
        return notANumber;
    return formatNumber(QStringLiteral("0.00"), double(*value));
}

QByteArray parameterRead(quint8 unit, const CalibrationParameter& parameter)
{
    return ModbusRtu::readRegisters(unit, ModbusRtu::ReadInputRegisters, quint16(floatArea + 2 * parameter.number), 2);
}

QString tableCaption(quint8 unit)
{
    return unit == controllerUnit ? QStringLiteral("Controller") : QStringLiteral("Indicator");
}

}

// A table read in progress. The handler of the read awaited holds it weakly: the answer
// of a read the page has given up on, or of a page gone, reaches nothing.
struct DravenorCalibrationPage::Table {
    PollSession::Guard guard;
    quint8 unit;
    QStringList values;        // the rows read so far, in table order
    bool unitSilent = false;   // the unit left a read unanswered: the rest is not asked
    QByteArray asked;          // the read awaited; empty while none is
    std::optional<QByteArray> answer;
    bool unanswered = false;   // the session found its answer can no longer come
};

DravenorCalibrationPage::DravenorCalibrationPage(QWidget* page, Model model) : model_(model)
{
    CheckBox1 = box(page, QStringLiteral("CheckBox1"), QStringLiteral("Controller"), 80, false);
    CheckBox2 = box(page, QStringLiteral("CheckBox2"), QStringLiteral("Indicator"), 100, false);
    CheckBox3 = box(page, QStringLiteral("CheckBox3"), QStringLiteral("WriteC"), 120, false);
    CheckBox4 = box(page, QStringLiteral("CheckBox4"), QStringLiteral("WriteI"), 140, false);
    CheckBox5 = box(page, QStringLiteral("CheckBox5"), QStringLiteral("UserCal"), 160, false);
    CheckBox6 = box(page, QStringLiteral("CheckBox6"), QStringLiteral("Send533=1"), 180, true);
    CheckBox7 = box(page, QStringLiteral("CheckBox7"), QStringLiteral("CalCoeffs C"), 200, true);
    CheckBox8 = box(page, QStringLiteral("CheckBox8"), QStringLiteral("CalCoeffs I"), 220, true);
    Memo2 = new Memo(page, QStringLiteral("Memo2"));
    Memo2->setBounds(150, 80, 240, 160);
    Label3 = new Label(page, QStringLiteral("Label3"));
    Label3->setCaption(QStringLiteral("Point n         PV"));
    Label3->setBounds(16, 250, 120, 13);
    Edit2 = new Edit(page, QStringLiteral("Edit2"));
    Edit2->setBounds(16, 266, 60, 21);
    Edit3 = new Edit(page, QStringLiteral("Edit3"));
    Edit3->setBounds(80, 266, 60, 21);
    TableReadLabel = new Label(page, QStringLiteral("TableReadLabel"));
    TableReadLabel->setBounds(150, 250, 240, 13);
    TableReadLabel->setVisible(false);
    if (model_ == Model::SModel) {
        Label4 = new Label(page, QStringLiteral("Label4"));
        Label4->setCaption(QStringLiteral("Setpoint"));
        Label4->setBounds(16, 296, 60, 13);
        StringGrid2 = new StringGrid(page, QStringLiteral("StringGrid2"));
        StringGrid2->setColCount(3);
        StringGrid2->setRowCount(6);
        StringGrid2->setFixedRows(1);
        StringGrid2->setFixedCols(0);
        StringGrid2->setBounds(16, 312, 250, 130);
        StringGrid2->setCell(0, 0, QStringLiteral("Point"));
        StringGrid2->setCell(1, 0, QStringLiteral("Setpoint"));
        StringGrid2->setCell(2, 0, QStringLiteral("Value"));
    }
}

bool DravenorCalibrationPage::requestsTicked() const
{
    const bool indicatorBoxes = model_ == Model::SModel && (CheckBox2->checked() || CheckBox4->checked());
    return CheckBox1->checked() || CheckBox3->checked() || CheckBox6->checked() || CheckBox7->checked()
        || CheckBox8->checked() || indicatorBoxes;
}

bool DravenorCalibrationPage::runRequests(InstrumentConnection& link, TrafficLog& log, MdiFrame* frame)
{
    RegisterExchange exchange(link, log);
    const bool sModel = model_ == Model::SModel;
    bool serialNumberRefused = false;

    const auto readSerialNumber = [&](quint8 unit) {
        const QByteArray request = serialNumberRead(unit);
        exchange.send(request);
        sleepMs(500);
        // The answer is taken even with no datalogger to show it, so it never lies in
        // the queue for the window's next reading.
        QByteArray registers;
        QString text;
        switch (exchange.readAnswer(request, registers)) {
        case RegisterExchange::Outcome::Silent:
            text = QStringLiteral("00");
            break;
        case RegisterExchange::Outcome::Refused:
            text = invalidAnswer;
            break;
        case RegisterExchange::Outcome::Accepted:
            text = serialNumberText(registers);
            break;
        }
        for (const QPointer<Form>& datalogger : dataloggers(frame))
            if (datalogger)
                if (auto* shown = datalogger->component<Edit>(QStringLiteral("Edit38")))
                    shown->setText(text);
    };

    const auto writeSerialNumber = [&](quint8 unit) {
        for (const QPointer<Form>& datalogger : dataloggers(frame)) {
            if (!datalogger)
                continue;
            const auto registers = serialNumberRegisters(*datalogger);
            if (!registers) {
                serialNumberRefused = true;
                continue;
            }
            exchange.send(ModbusRtu::writeRegisters(unit, serialNumberRegister,
                                                    ModbusRtu::registerBytes(registers->first)
                                                        + ModbusRtu::registerBytes(registers->second)));
            sleepMs(250);
            const QByteArray readBack = serialNumberRead(unit);
            exchange.send(readBack);
            sleepMs(500);
            exchange.answer(readBack);
        }
    };

    const auto switchUserCalibrationOn = [&](quint8 unit, const QString& which) {
        exchange.send(ModbusRtu::writeRegisters(unit, userCalibrationSwitch, ModbusRtu::registerBytes(1)));
        if (Memo2->lines().count() > registerWritesShown)
            Memo2->lines().clear();
        Memo2->lines().add(QStringLiteral("Setting %1 %2 to 1 (ON)").arg(which).arg(userCalibrationSwitch));
        sleepMs(200);
    };

    if (take(CheckBox1))
        readSerialNumber(controllerUnit);
    if (sModel && take(CheckBox2))
        readSerialNumber(indicatorUnit);
    if (take(CheckBox3))
        writeSerialNumber(controllerUnit);
    if (sModel && take(CheckBox4))
        writeSerialNumber(indicatorUnit);
    if (take(CheckBox6)) {
        if (sModel)
            switchUserCalibrationOn(indicatorUnit, QStringLiteral("Indicator"));
        switchUserCalibrationOn(controllerUnit, QStringLiteral("Controller"));
        link.purge(true, true);
    }
    // Told after the line's work, so no box holds a request and its answer apart.
    if (serialNumberRefused)
        dialogs().warning(QStringLiteral("The serial number was not written: it must have 8 digits, "
                                         "6 before and 2 after the point (123456.78)."));
    return exchange.lineWorks();
}

bool DravenorCalibrationPage::beginTableRead(PollSession& session)
{
    // Both boxes ticked read the indicator.
    const bool indicatorTable = CheckBox8->checked();
    const bool controllerTable = CheckBox7->checked();
    if (!indicatorTable && !controllerTable)
        return false;
    CheckBox7->setChecked(false);
    CheckBox8->setChecked(false);
    table_ = std::make_shared<Table>(Table{.guard = session.guard(), .unit = indicatorTable ? indicatorUnit : controllerUnit});
    showRowsToRead();
    return true;
}

DravenorCalibrationPage::TableRead DravenorCalibrationPage::readTable(PollSession& session, TrafficLog& log, MdiFrame* frame)
{
    if (!table_)
        return TableRead::Ended;
    Table& table = *table_;
    // Started, restarted or closed meanwhile: the new cycle asks its own questions.
    if (!table.guard.valid()) {
        endTableRead();
        return TableRead::Ended;
    }
    if (!table.asked.isEmpty()) {
        if (table.answer) {
            const QByteArray bytes = *std::exchange(table.answer, std::nullopt);
            log.add(byteValuesText(bytes));
            table.values << parameterText(ModbusRtu::checkReply(bytes, table.asked));
        } else if (!std::exchange(table.unanswered, false)) {
            return TableRead::Reading;
        } else {
            // It can no longer come: a unit that lets a read go unanswered is not asked the
            // rest, each read would take as long again.
            log.add(QStringLiteral("NOTHING"));
            table.values << invalidAnswer;
            table.unitSilent = true;
        }
        table.asked.clear();
    }
    while (table.unitSilent && table.values.size() < parameterCount)
        table.values << invalidAnswer;

    if (table.values.size() == parameterCount) {
        const int column = table.unit == controllerUnit ? 2 : 3;
        for (const QPointer<Form>& datalogger : dataloggers(frame)) {
            if (!datalogger)
                continue;
            if (auto* grid = datalogger->component<StringGrid>(QStringLiteral("CalCoeffGrid"))) {
                grid->setRowCount(16);
                for (int row = 1; row <= parameterCount; ++row) {
                    const CalibrationParameter& parameter = calibrationParameters[row - 1];
                    grid->setCell(0, row, QString::fromLatin1(parameter.name));
                    grid->setCell(1, row, QString::number(parameter.number));
                    grid->setCell(column, row, table.values.at(row - 1));
                }
            }
            if (auto* wait = datalogger->component<Label>(QStringLiteral("WaitLabel")))
                wait->setVisible(false);
        }
        endTableRead();
        return TableRead::Read;
    }

    // The session sends it once no answer it gave up on could be taken for this one's.
    const QByteArray request = parameterRead(table.unit, calibrationParameters[table.values.size()]);
    const std::weak_ptr<Table> reading = table_;
    const PollSession::Route route = [reading, request](const QString& reply) {
        if (const std::shared_ptr<Table> awaiting = reading.lock(); awaiting && awaiting->asked == request)
            awaiting->answer = reply.toLatin1();
    };
    table.asked = request;
    const bool sent = session.ask({
        .bytes = request,
        // The S model's units answer at their own addresses on the one line.
        .address = model_ == Model::SModel ? std::optional<int>(table.unit) : std::nullopt,
        .handler = route,
        // Nothing else is asked while it may come: an answer after the give-up is its own.
        .lateHandler = route,
        .answerMs = parameterAnswerReadMs,
        .noAnswer =
            [reading, request] {
                if (const std::shared_ptr<Table> awaiting = reading.lock(); awaiting && awaiting->asked == request)
                    awaiting->unanswered = true;
            },
    });
    if (!sent) {
        endTableRead();
        return TableRead::Ended;
    }
    for (char byte : request)
        log.add(byteValuesText(QByteArray(1, byte)));
    showRowsToRead();
    return TableRead::Reading;
}

bool DravenorCalibrationPage::awaits(const QByteArray& request) const
{
    return table_ && !table_->asked.isEmpty() && table_->asked == request;
}

void DravenorCalibrationPage::endTableRead()
{
    table_.reset();
    TableReadLabel->setCaption(QString());
    TableReadLabel->setVisible(false);
}

void DravenorCalibrationPage::showRowsToRead()
{
    const int first = int(table_->values.size()) + 1;
    const QString rows = first == parameterCount ? QStringLiteral("row %1").arg(parameterCount)
                                                 : QStringLiteral("rows %1 to %2").arg(first).arg(parameterCount);
    TableReadLabel->setCaption(QStringLiteral("%1: %2 to read").arg(tableCaption(table_->unit), rows));
    TableReadLabel->setVisible(true);
}
