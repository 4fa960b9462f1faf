#include "devices/blocks/dravenor_calibration_page.h"

#include "devices/common/codecs/byte_values.h"
#include "devices/common/codecs/modbus_rtu.h"
#include "devices/common/engine/poll_session.h"
#include "devices/common/widgets/traffic_log.h"
#include "forms/forms.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "services/window_captions.h"

#include <QPointer>
#include <deque>
#include <functional>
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
// How long the answer to a serial number read, a serial number write and a register 533
// write is awaited before it is given up on; it stays owed for as long as the session says
// (the window's late-answer time), and nothing else is asked meanwhile.
constexpr int serialNumberReadMs = 500;
constexpr int serialNumberWriteMs = 250;
constexpr int switchWriteMs = 200;
// A parameter's answer is awaited as long as a Modbus answer may take, and once given up on
// stays owed for as long as the session says (the window's late-answer time, or longer where
// this block has been seen to take longer): a read's answer does not say which registers it
// holds, so one given up on too soon would be filed under the request after it.
constexpr int parameterAnswerMs = ModbusRtu::lateAnswerLimitMs;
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

// One request of the page, and what its answer does.
struct DravenorCalibrationPage::Request {
    QByteArray bytes;
    quint8 unit = controllerUnit;
    int answerMs = parameterAnswerMs;
    // A table parameter takes only a sound answer (or its exception): a garbled frame is no
    // answer, and its own is still awaited. Any other request takes a frame in its answer's
    // form that fails its check as its answer, refused.
    bool soundOnly = false;
    // Its answer, or none once it can no longer come.
    std::function<void(Work& work, const QByteArray& request, const std::optional<QByteArray>& answer)> done;
    // Added to Memo2 as it is asked (the register 533 writes).
    QString memoLine;
};

// The requests under way. The handlers of the request awaited hold it weakly: the answer
// of a request the page has given up on, or of a page gone, reaches nothing.
struct DravenorCalibrationPage::Work {
    PollSession::Guard guard;
    std::deque<Request> requests;   // still to be asked, in order
    std::optional<Request> asked;   // the request awaited
    int askedId = 0;                // counts the requests asked
    std::optional<QByteArray> answer;
    bool unanswered = false;        // the session found its answer can no longer come
    bool serialNumberRefused = false;
    // The table, read once the requests before it are done.
    std::optional<quint8> tableUnit;
    QStringList values;             // the rows read so far, in table order
    bool unitSilent = false;        // the unit left a read unanswered: the rest is not asked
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

bool DravenorCalibrationPage::beginRequests(PollSession& session, MdiFrame* frame)
{
    if (!requestsTicked())
        return false;
    const bool sModel = model_ == Model::SModel;
    auto work = std::make_shared<Work>(Work{.guard = session.guard()});

    const auto readSerialNumber = [&](quint8 unit) {
        // The answer is taken even with no datalogger to show it.
        work->requests.push_back({
            .bytes = serialNumberRead(unit),
            .unit = unit,
            .answerMs = serialNumberReadMs,
            .done =
                [frame](Work&, const QByteArray& request, const std::optional<QByteArray>& answer) {
                    QString text = QStringLiteral("00");
                    if (answer) {
                        const ModbusRtu::Reply reply = ModbusRtu::checkReply(*answer, request);
                        text = reply.verdict == ModbusRtu::Reply::Verdict::Accepted ? serialNumberText(reply.data)
                                                                                    : invalidAnswer;
                    }
                    for (const QPointer<Form>& datalogger : dataloggers(frame))
                        if (datalogger)
                            if (auto* shown = datalogger->component<Edit>(QStringLiteral("Edit38")))
                                shown->setText(text);
                },
        });
    };
    // Their answers are only logged.
    const auto logged = [](Work&, const QByteArray&, const std::optional<QByteArray>&) {};
    const auto writeSerialNumber = [&](quint8 unit) {
        for (const QPointer<Form>& datalogger : dataloggers(frame)) {
            if (!datalogger)
                continue;
            const auto registers = serialNumberRegisters(*datalogger);
            if (!registers) {
                work->serialNumberRefused = true;
                continue;
            }
            work->requests.push_back({.bytes = ModbusRtu::writeRegisters(unit, serialNumberRegister,
                                                                         ModbusRtu::registerBytes(registers->first)
                                                                             + ModbusRtu::registerBytes(registers->second)),
                                      .unit = unit,
                                      .answerMs = serialNumberWriteMs,
                                      .done = logged});
            work->requests.push_back(
                {.bytes = serialNumberRead(unit), .unit = unit, .answerMs = serialNumberReadMs, .done = logged});
        }
    };
    const auto switchUserCalibrationOn = [&](quint8 unit, const QString& which) {
        work->requests.push_back(
            {.bytes = ModbusRtu::writeRegisters(unit, userCalibrationSwitch, ModbusRtu::registerBytes(1)),
             .unit = unit,
             .answerMs = switchWriteMs,
             .done = logged,
             .memoLine = QStringLiteral("Setting %1 %2 to 1 (ON)").arg(which).arg(userCalibrationSwitch)});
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
    }
    // Both boxes ticked read the indicator.
    const bool indicatorTable = CheckBox8->checked();
    const bool controllerTable = CheckBox7->checked();
    if (indicatorTable || controllerTable) {
        CheckBox7->setChecked(false);
        CheckBox8->setChecked(false);
        work->tableUnit = indicatorTable ? indicatorUnit : controllerUnit;
    }
    endRequests();
    work_ = std::move(work);
    return true;
}

DravenorCalibrationPage::Progress DravenorCalibrationPage::carryOn(PollSession& session, TrafficLog& log, MdiFrame* frame)
{
    if (!work_)
        return Progress::Ended;
    const std::shared_ptr<Work> keep = work_;
    Work& work = *keep;
    // Started, restarted or closed meanwhile: the new cycle asks its own questions.
    if (!work.guard.valid()) {
        endRequests();
        return Progress::Ended;
    }
    if (work.asked) {
        std::optional<QByteArray> answer;
        if (work.answer)
            answer = std::exchange(work.answer, std::nullopt);
        else if (!std::exchange(work.unanswered, false))
            return Progress::Underway;
        log.add(answer ? byteValuesText(*answer) : QStringLiteral("NOTHING"));
        const Request done = *std::exchange(work.asked, std::nullopt);
        done.done(work, done.bytes, answer);
    }
    if (!work.requests.empty()) {
        Request next = std::move(work.requests.front());
        work.requests.pop_front();
        if (!ask(session, log, std::move(next))) {
            endRequests();
            return Progress::Ended;
        }
        return Progress::Underway;
    }
    // Told after the line's work, so no box holds a request and its answer apart.
    if (std::exchange(work.serialNumberRefused, false)) {
        dialogs().warning(QStringLiteral("The serial number was not written: it must have 8 digits, "
                                         "6 before and 2 after the point (123456.78)."));
        if (!work.guard.valid()) {
            if (work.guard.sessionExists())
                endRequests();
            return Progress::Ended;
        }
    }
    if (work.tableUnit)
        return tableStep(session, log, frame);
    endRequests();
    return Progress::Done;
}

DravenorCalibrationPage::Progress DravenorCalibrationPage::tableStep(PollSession& session, TrafficLog& log, MdiFrame* frame)
{
    Work& work = *work_;
    const quint8 unit = *work.tableUnit;
    // A unit that lets a read go unanswered is not asked the rest: each read would take as
    // long again.
    while (work.unitSilent && work.values.size() < parameterCount)
        work.values << invalidAnswer;

    if (work.values.size() == parameterCount) {
        const int column = unit == controllerUnit ? 2 : 3;
        for (const QPointer<Form>& datalogger : dataloggers(frame)) {
            if (!datalogger)
                continue;
            if (auto* grid = datalogger->component<StringGrid>(QStringLiteral("CalCoeffGrid"))) {
                grid->setRowCount(16);
                for (int row = 1; row <= parameterCount; ++row) {
                    const CalibrationParameter& parameter = calibrationParameters[row - 1];
                    grid->setCell(0, row, QString::fromLatin1(parameter.name));
                    grid->setCell(1, row, QString::number(parameter.number));
                    grid->setCell(column, row, work.values.at(row - 1));
                }
            }
            if (auto* wait = datalogger->component<Label>(QStringLiteral("WaitLabel")))
                wait->setVisible(false);
        }
        endRequests();
        return Progress::Done;
    }

    const bool sent = ask(session, log,
                          {.bytes = parameterRead(unit, calibrationParameters[work.values.size()]),
                           .unit = unit,
                           .answerMs = parameterAnswerMs,
                           .soundOnly = true,
                           .done = [](Work& reading, const QByteArray& request, const std::optional<QByteArray>& answer) {
                               if (!answer)
                                   reading.unitSilent = true;
                               reading.values << (answer ? parameterText(ModbusRtu::checkReply(*answer, request))
                                                         : invalidAnswer);
                           }});
    if (!sent) {
        endRequests();
        return Progress::Ended;
    }
    showRowsToRead();
    return Progress::Underway;
}

bool DravenorCalibrationPage::ask(PollSession& session, TrafficLog& log, Request request)
{
    Work& work = *work_;
    const int id = ++work.askedId;
    const std::weak_ptr<Work> waiting = work_;
    const PollSession::Route route = [waiting, id](const QString& reply) {
        if (const std::shared_ptr<Work> awaiting = waiting.lock(); awaiting && awaiting->askedId == id && awaiting->asked)
            awaiting->answer = reply.toLatin1();
    };
    const QByteArray bytes = request.bytes;
    const std::optional<int> address = model_ == Model::SModel ? std::optional<int>(request.unit) : std::nullopt;
    const int answerMs = request.answerMs;
    if (!request.memoLine.isEmpty()) {
        if (Memo2->lines().count() > registerWritesShown)
            Memo2->lines().clear();
        Memo2->lines().add(request.memoLine);
    }
    work.asked = std::move(request);
    work.answer.reset();
    work.unanswered = false;
    // The session sends it once no answer it gave up on could be taken for this one's.
    const bool sent = session.ask({
        .bytes = bytes,
        // The S model's units answer at their own addresses on the one line.
        .address = address,
        .handler = route,
        // Nothing else is asked while it may come: an answer after the give-up is its own.
        .lateHandler = route,
        .answerMs = answerMs,
        .noAnswer =
            [waiting, id] {
                if (const std::shared_ptr<Work> awaiting = waiting.lock(); awaiting && awaiting->askedId == id && awaiting->asked)
                    awaiting->unanswered = true;
            },
    });
    if (!sent)
        return false;
    for (char byte : bytes)
        log.add(byteValuesText(QByteArray(1, byte)));
    return true;
}

std::optional<bool> DravenorCalibrationPage::answers(const QByteArray& request, const QByteArray& reply) const
{
    if (!work_ || !work_->asked || work_->asked->bytes != request)
        return std::nullopt;
    if (work_->asked->soundOnly)
        return ModbusRtu::answersRequest(reply, request);
    return ModbusRtu::checkReply(reply, request).verdict != ModbusRtu::Reply::Verdict::NotTheAnswer;
}

void DravenorCalibrationPage::endRequests()
{
    work_.reset();
    TableReadLabel->setCaption(QString());
    TableReadLabel->setVisible(false);
}

void DravenorCalibrationPage::showRowsToRead()
{
    const int first = int(work_->values.size()) + 1;
    const QString rows = first == parameterCount ? QStringLiteral("row %1").arg(parameterCount)
                                                 : QStringLiteral("rows %1 to %2").arg(first).arg(parameterCount);
    TableReadLabel->setCaption(QStringLiteral("%1: %2 to read").arg(tableCaption(*work_->tableUnit), rows));
    TableReadLabel->setVisible(true);
}
