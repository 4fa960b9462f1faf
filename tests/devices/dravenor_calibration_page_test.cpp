#include "devices/blocks/dravenor_calibration_page.h"

#include "devices/blocks/dravenor_block_window.h"
#include "devices/common/transports/instrument_connection.h"
#include "devices/common/codecs/modbus_rtu.h"
#include "devices/common/widgets/traffic_log.h"
#include "forms/forms.h"
#include "locale_guard.h"
#include "logger/datalogger_window.h"
#include "platform/clock.h"
#include "platform/manual_wait_hook.h"
#include "platform/port_names.h"
#include "sim/dravenor_block_simulator.h"
#include "support/memory_line.h"
#include "support/scripted_dialogs.h"
#include "support/started_program.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QPointer>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Model = DravenorCalibrationPage::Model;

// The user-calibration parameters in the order the page reads them.
const quint16 parameterNumbers[] = {563, 562, 67, 66, 12559, 561, 560, 12558, 564, 565, 204, 141, 6, 8, 9};

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// The page on a form of its own, captioned as a block window, in the started program.
class DravenorCalibrationPageTest : public StartedProgramTest {
protected:
    void makePage(Model model, const QString& caption = QStringLiteral("Dravenor Tollin-Block on COM7"))
    {
        window = new Form(QStringLiteral("TBlockPageTestWindow"));
        window->setCaption(caption);
        page = std::make_unique<DravenorCalibrationPage>(window, model);
    }

    QPointer<Form> window;
    std::unique_ptr<DravenorCalibrationPage> page;
};

TEST_F(DravenorCalibrationPageTest, ComponentsAreNamedCaptionedAndEnabledForEachModel)
{
    makePage(Model::SModel, QStringLiteral("Dravenor Sarnel-Block on COM7"));
    struct Box {
        const char* name;
        const char* caption;
        bool enabled;
    };
    const Box boxes[] = {{"CheckBox1", "Controller", false}, {"CheckBox2", "Indicator", false},
                         {"CheckBox3", "WriteC", false},     {"CheckBox4", "WriteI", false},
                         {"CheckBox5", "UserCal", false},    {"CheckBox6", "Send533=1", true},
                         {"CheckBox7", "CalCoeffs C", true}, {"CheckBox8", "CalCoeffs I", true}};
    for (const Box& b : boxes) {
        // The datalogger finds the boxes by name on the block window.
        auto* box = window->component<CheckBox>(QString::fromLatin1(b.name));
        ASSERT_TRUE(box) << b.name;
        EXPECT_EQ(box->caption(), QString::fromLatin1(b.caption)) << b.name;
        EXPECT_EQ(box->isEnabled(), b.enabled) << b.name;
    }
    ASSERT_TRUE(page->StringGrid2);
    EXPECT_EQ(page->Label4->caption(), QStringLiteral("Setpoint"));
    EXPECT_EQ(page->StringGrid2->cells(0, 0), QStringLiteral("Point"));
    EXPECT_EQ(page->StringGrid2->cells(1, 0), QStringLiteral("Setpoint"));
    EXPECT_EQ(page->StringGrid2->cells(2, 0), QStringLiteral("Value"));
    EXPECT_EQ(page->Label3->caption(), QStringLiteral("Point n         PV"));

    DravenorCalibrationPage bModel(new Form(QStringLiteral("TBlockPageTestWindow")), Model::BModel);
    EXPECT_EQ(bModel.Label4, nullptr);
    EXPECT_EQ(bModel.StringGrid2, nullptr);
}

TEST_F(DravenorCalibrationPageTest, RequestsTickedCountOnlyWhatTheModelCarriesOut)
{
    makePage(Model::BModel);
    DravenorCalibrationPage sModel(new Form(QStringLiteral("TBlockPageTestWindow")), Model::SModel);
    EXPECT_FALSE(page->requestsTicked());
    struct Case {
        int box;
        bool bModel;
        bool sModel;
    };
    const Case cases[] = {{1, true, true}, {2, false, true}, {3, true, true}, {4, false, true},
                          {5, false, false}, {6, true, true}, {7, true, true}, {8, true, true}};
    for (const Case& c : cases) {
        for (DravenorCalibrationPage* p : {page.get(), &sModel}) {
            CheckBox* boxes[] = {p->CheckBox1, p->CheckBox2, p->CheckBox3, p->CheckBox4,
                                 p->CheckBox5, p->CheckBox6, p->CheckBox7, p->CheckBox8};
            boxes[c.box - 1]->setChecked(true);
            EXPECT_EQ(p->requestsTicked(), p == page.get() ? c.bModel : c.sModel) << "CheckBox" << c.box;
            boxes[c.box - 1]->setChecked(false);
        }
    }
}

// The parameter table is read through a block window's own poll session: the window's
// Modbus ticks read each answer, so these tests tick the window until the read is over.
class DravenorParameterTableTest : public StartedProgramTest {
protected:
    void TearDown() override
    {
        StartedProgramTest::TearDown();
        sim.reset();
    }

    // A block window of the model in Modbus mode, polling its simulated block on COM7.
    void openBlock(Model model)
    {
        sim = std::make_unique<DravenorBlockSimulator>(DravenorBlockSimulator::Protocol::ModbusRtu);
        const QString device = model == Model::SModel ? QStringLiteral("Dravenor Sarnel-Block") : QStringLiteral("Dravenor Tollin-Block");
        window = dynamic_cast<DravenorBlockWindow*>(place(device, QStringLiteral("COM7"), sim.get()));
        ASSERT_NE(window, nullptr);
        answerDuringWaits(*sim, window);
        window->startClicked();
        ASSERT_EQ(window->protocol(), DetectedProtocol::ModbusRtu);
        page = &window->calibrationPage();
    }
    void duringWait() override
    {
        StartedProgramTest::duringWait();
        if (late)
            answerLateRequests();
    }
    // One Modbus tick of the window, after the block had the tick's time to answer.
    void tick()
    {
        Clock::advanceMs(window->ModbusTimer->interval());
        if (late)
            answerLateRequests();
        answered(*sim, *window);
        window->ModbusTimerTimer();
    }
    // Ticks until the boxes asking for a table were taken and the table is read (a few
    // minutes of program time at the most).
    bool readTable()
    {
        const auto over = [&] {
            return !page->CheckBox7->checked() && !page->CheckBox8->checked() && !page->underway();
        };
        for (int i = 0; i < 400 && !over(); ++i)
            tick();
        return over();
    }
    // The parameter reads the block heard (function 4 from the first parameter's
    // registers on; the window's polls read below them).
    QList<QByteArray> parameterReads() const
    {
        QList<QByteArray> reads;
        for (const QByteArray& f : sim->modbusFrames())
            if (f.size() == 8 && quint8(f.at(1)) == ModbusRtu::ReadInputRegisters && ModbusRtu::registerAt(f, 2) >= 0x800C)
                reads << f;
        return reads;
    }
    void setFloat(quint8 unit, quint16 parameter, float value)
    {
        const QByteArray b = ModbusRtu::floatBytes(value);
        const quint16 address = quint16(0x8000 + 2 * parameter);
        sim->setModbusRegister(unit, address, ModbusRtu::registerAt(b, 0));
        sim->setModbusRegister(unit, quint16(address + 1), ModbusRtu::registerAt(b, 2));
    }
    QString calCell(int col, int row) const { return datalogger()->CalCoeffGrid->cells(col, row); }
    QStringList logLines() const { return window->Memo1->lines().toStringList(); }

    // From now on the block answers every request but the window's polls `lateMs` of
    // program time after it came, from its registers: the simulator says nothing itself,
    // and every tick and wait of the program hands over the answers whose time has come.
    // An answer later than a Modbus answer may come never comes. A request that goes out
    // while the answer to a read is still to come is counted in askedWhileReadDue (a write's
    // echo tells what it answers; a read's answer does not).
    void answerLate(int lateMs)
    {
        answered(*sim, *window);
        sim->setSilent(true);
        late = true;
        lateness = lateMs;
        lateAnswers.clear();
        lateFramesHeard = int(sim->modbusFrames().size());
        askedWhileReadDue = 0;
    }
    void answerLateRequests()
    {
        SerialPort& port = window->port();
        sim->waitUntilAnswered(port.bytesWritten());
        const QList<QByteArray> heard = sim->modbusFrames();
        const qint64 now = Clock::monotonicMs();
        for (; lateFramesHeard < heard.size(); ++lateFramesHeard) {
            const QByteArray& request = heard[lateFramesHeard];
            // The request went out now, after a purge: what was due by now came before it.
            while (!lateAnswers.empty() && lateAnswers.front().first <= now)
                sendAnswer();
            for (const auto& [due, answer] : lateAnswers)
                if (quint8(answer.at(1)) != ModbusRtu::WriteMultipleRegisters)
                    ++askedWhileReadDue;
            const bool poll = quint8(request.at(1)) == ModbusRtu::ReadInputRegisters && ModbusRtu::registerAt(request, 2) < 0x800C;
            const int lateMs = poll ? 0 : lateness;
            if (lateMs <= ModbusRtu::lateAnswerLimitMs)
                lateAnswers.push_back({now + lateMs, modbusAnswer(request)});
        }
        while (!lateAnswers.empty() && lateAnswers.front().first <= now)
            sendAnswer();
    }
    void sendAnswer()
    {
        const qint64 sent = sim->bytesSentInAll() + lateAnswers.front().second.size();
        sim->send(lateAnswers.front().second);
        lateAnswers.pop_front();
        SerialPort& port = window->port();
        waitUntil([&] { return sim->bytesSentInAll() >= sent; });
        waitUntil([&] { return port.bytesTaken() + std::max(port.bytesWaiting(), 0) >= sent; });
    }
    // The block's answer to a read (its registers) or a write (the echo of its head).
    QByteArray modbusAnswer(const QByteArray& request)
    {
        const auto unit = quint8(request.at(0));
        const auto function = quint8(request.at(1));
        const quint16 start = ModbusRtu::registerAt(request, 2);
        const quint16 count = ModbusRtu::registerAt(request, 4);
        if (function == ModbusRtu::WriteMultipleRegisters)
            return ModbusRtu::withCrc(request.left(6));
        QByteArray answer = bytes({unit, function, 2 * count});
        for (quint16 i = 0; i < count; ++i)
            answer += ModbusRtu::registerBytes(sim->modbusRegister(unit, quint16(start + i)));
        return ModbusRtu::withCrc(answer);
    }

    std::unique_ptr<DravenorBlockSimulator> sim;
    DravenorBlockWindow* window = nullptr;
    DravenorCalibrationPage* page = nullptr;
    bool late = false;
    int lateness = 0;
    std::deque<std::pair<qint64, QByteArray>> lateAnswers;   // when each is due, and its bytes
    qsizetype lateFramesHeard = 0;
    int askedWhileReadDue = 0;
};

// The requests before the table (serial number reads and writes, register 533), carried out
// by a block window in its Modbus cycle: each an exchange of the window's session, its
// answer read at the window's ticks.
class DravenorPageRequestsTest : public DravenorParameterTableTest {
protected:
    // A window on its own block at a time: the one before is closed first.
    void openOnly(Model model)
    {
        closeBlock();
        openBlock(model);
    }
    void closeBlock()
    {
        if (!window)
            return;
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window = nullptr;
        page = nullptr;
        sim.reset();
    }
    void setSerialNumber(quint8 unit, quint16 high, quint16 low)
    {
        sim->setModbusRegister(unit, 4096, high);
        sim->setModbusRegister(unit, 4097, low);
    }
    // The frames the block heard, but the window's polls.
    QList<QByteArray> frames() const
    {
        QList<QByteArray> heard;
        for (const QByteArray& f : sim->modbusFrames()) {
            const quint16 start = ModbusRtu::registerAt(f, 2);
            if (!(quint8(f.at(1)) == ModbusRtu::ReadInputRegisters && (start == 0x8002 || start == 0x8004)))
                heard << f;
        }
        return heard;
    }
    void clearFrames()
    {
        sim->change([](DravenorBlockInstrument& m) { m.modbus.frames.clear(); });
    }
    // Ticks until the block has answered the setpoint read after which the window carries
    // out the boxes' requests, then (`answered`) until they are done. True once they are.
    bool run(const std::function<void()>& answered = {}, const std::function<void()>& asked = {})
    {
        const QByteArray setpointRead = ModbusRtu::readRegisters(1, ModbusRtu::ReadInputRegisters, 0x8004, 2);
        // Up to a watchdog's restart, the wait for the answer given up on (a whole wait on
        // Modbus), and its first readings.
        for (int i = 0; i < 200 && window->lastRequest() != setpointRead; ++i)
            tick();
        if (window->lastRequest() != setpointRead || !StartedProgramTest::answered(*sim, *window))
            return false;
        if (answered)
            answered();
        tick();
        if (asked)
            asked();
        for (int i = 0; i < 400 && (page->requestsTicked() || page->underway()); ++i)
            tick();
        return !page->requestsTicked() && !page->underway();
    }
    static QString byteLines(const QByteArray& bytes)
    {
        QString line;
        for (char b : bytes)
            line += QStringLiteral(" <%1>").arg(quint8(b));
        return line;
    }
};

TEST_F(DravenorPageRequestsTest, SerialNumberReadShowsFourDigitsPerRegisterInTheDatalogger)
{
    ASSERT_NO_FATAL_FAILURE(openBlock(Model::BModel));
    struct Case {
        quint16 high, low;
        const char* shown;
    };
    const Case cases[] = {{1234, 5678, "12345678"}, {12, 3456, "00123456"}, {0, 7, "00000007"}};
    for (const Case& c : cases) {
        setSerialNumber(1, c.high, c.low);
        clearFrames();
        window->Memo1->lines().clear();
        page->CheckBox1->setChecked(true);
        ASSERT_TRUE(run());
        EXPECT_FALSE(page->CheckBox1->checked());
        EXPECT_EQ(datalogger()->Edit38->text(), QString::fromLatin1(c.shown));
    }
    // The request, byte by byte in the log, then the answer on one line.
    const QByteArray request = bytes({0x01, 0x03, 0x10, 0x00, 0x00, 0x02, 0xC0, 0xCB});
    EXPECT_EQ(frames(), QList<QByteArray>{request});
    QStringList expected;
    for (char b : request)
        expected << byteLines(QByteArray(1, b));
    expected << byteLines(ModbusRtu::withCrc(bytes({0x01, 0x03, 0x04, 0x00, 0x00, 0x00, 0x07})));
    const QStringList logged = logLines();
    const qsizetype at = logged.indexOf(expected.first());
    ASSERT_GE(at, 0) << logged.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(logged.mid(at, expected.size()), expected);
}

TEST_F(DravenorPageRequestsTest, IndicatorSerialNumberOnlyOnTheSModel)
{
    ASSERT_NO_FATAL_FAILURE(openBlock(Model::BModel));
    page->CheckBox2->setChecked(true);
    page->CheckBox4->setChecked(true);
    EXPECT_TRUE(run());
    // The B model has no indicator: its boxes stay ticked and nothing goes out.
    EXPECT_TRUE(frames().isEmpty());
    EXPECT_TRUE(page->CheckBox2->checked());
    EXPECT_TRUE(page->CheckBox4->checked());

    ASSERT_NO_FATAL_FAILURE(openOnly(Model::SModel));
    setSerialNumber(1, 1, 2);
    setSerialNumber(2, 42, 9001);
    clearFrames();
    page->CheckBox1->setChecked(true);
    page->CheckBox2->setChecked(true);
    ASSERT_TRUE(run());
    ASSERT_EQ(frames().size(), 2);
    EXPECT_EQ(frames()[0], ModbusRtu::withCrc(bytes({0x01, 0x03, 0x10, 0x00, 0x00, 0x02})));
    EXPECT_EQ(frames()[1], ModbusRtu::withCrc(bytes({0x02, 0x03, 0x10, 0x00, 0x00, 0x02})));
    EXPECT_EQ(datalogger()->Edit38->text(), QStringLiteral("00429001"));
}

TEST_F(DravenorPageRequestsTest, AFailedSerialNumberReadShowsNoNumber)
{
    ASSERT_NO_FATAL_FAILURE(openBlock(Model::BModel));
    struct Fault {
        const char* what;
        std::function<void()> make;    // once the setpoint read was answered
        std::function<void()> mend;
        const char* shown;
        const char* logged;
    };
    const Fault faults[] = {
        {"silent", [&] { sim->setSilent(true); }, [&] { sim->setSilent(false); }, "00", "NOTHING"},
        // The block refuses the read: an exception.
        {"exception", [&] { sim->change([](DravenorBlockInstrument& m) { m.modbus.setReadException(1, 2); }); },
         [&] { sim->change([](DravenorBlockInstrument& m) { m.modbus.setReadException(1, std::nullopt); }); },
         "-1000", nullptr},
        {"bad CRC", [&] { sim->setBadCheck(true); }, [&] { sim->setBadCheck(false); }, "-1000", nullptr},
    };
    setSerialNumber(1, 1234, 5678);
    for (const Fault& f : faults) {
        window->Memo1->lines().clear();
        datalogger()->Edit38->setText(QStringLiteral("11112222"));
        page->CheckBox1->setChecked(true);
        EXPECT_TRUE(run(f.make)) << f.what;
        f.mend();
        EXPECT_EQ(datalogger()->Edit38->text(), QString::fromLatin1(f.shown)) << f.what;
        if (f.logged) {
            EXPECT_TRUE(logLines().contains(QString::fromLatin1(f.logged))) << f.what;
        }
        // The window's readings go on in their own rows.
        for (int i = 0; i < 60 && window->StringGrid1->cells(1, 1) != QStringLiteral("25.00"); ++i)
            tick();
    }
}

TEST_F(DravenorPageRequestsTest, AnEarlierAnswerWaitingOrAnOverlongOneIsNeverTakenForTheSerialNumber)
{
    ASSERT_NO_FATAL_FAILURE(openBlock(Model::BModel));
    setSerialNumber(1, 1234, 5678);
    // A sound answer of another request comes behind the setpoint reading, before the
    // serial number is asked.
    const QByteArray stale = ModbusRtu::withCrc(bytes({0x01, 0x03, 0x04, 0x00, 0x63, 0x00, 0x63}));
    page->CheckBox1->setChecked(true);
    EXPECT_TRUE(run([&] {
        sim->send(stale);
        waitUntil([&] { return window->port().bytesWaiting() >= stale.size() + 9; });
    }));
    EXPECT_EQ(datalogger()->Edit38->text(), QStringLiteral("12345678"));

    // An answer longer than any answer is refused, and leaves nothing behind.
    page->CheckBox1->setChecked(true);
    EXPECT_TRUE(run([&] { sim->setGarbage(QByteArray(150, char(0x01))); },
                    [&] {
                        StartedProgramTest::answered(*sim, *window);
                        sim->setGarbage({});
                    }));
    const QString shown = datalogger()->Edit38->text();
    EXPECT_TRUE(shown == QStringLiteral("-1000") || shown == QStringLiteral("00")) << shown.toStdString();
    for (int i = 0; i < 60 && window->StringGrid1->cells(1, 2) != QStringLiteral("23.50"); ++i)
        tick();
    EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("25.00"));
    EXPECT_EQ(window->StringGrid1->cells(1, 2), QStringLiteral("23.50"));
}

TEST_F(DravenorPageRequestsTest, Register533IsSwitchedOnPerModelWithItsLines)
{
    struct Case {
        Model model;
        QList<QByteArray> frames;
        QStringList memo;
    };
    const QByteArray controller = bytes({0x01, 0x10, 0x02, 0x15, 0x00, 0x01, 0x02, 0x00, 0x01, 0x46, 0x95});
    const QByteArray indicator = ModbusRtu::withCrc(bytes({0x02, 0x10, 0x02, 0x15, 0x00, 0x01, 0x02, 0x00, 0x01}));
    const Case cases[] = {
        {Model::BModel, {controller}, {QStringLiteral("Setting Controller 533 to 1 (ON)")}},
        {Model::SModel, {indicator, controller},
         {QStringLiteral("Setting Indicator 533 to 1 (ON)"), QStringLiteral("Setting Controller 533 to 1 (ON)")}},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(openOnly(c.model));
        sim->setModbusRegister(1, 533, 0);
        sim->setModbusRegister(2, 533, 0);
        clearFrames();
        page->CheckBox6->setChecked(true);
        ASSERT_TRUE(run());
        EXPECT_FALSE(page->CheckBox6->checked());
        EXPECT_EQ(frames(), c.frames);
        EXPECT_EQ(page->Memo2->lines().toStringList(), c.memo);
        EXPECT_EQ(sim->modbusRegister(1, 533), 1);
        EXPECT_EQ(sim->modbusRegister(2, 533), c.model == Model::SModel ? 1 : 0);
        // The write answers are not taken for the window's next readings.
        for (int i = 0; i < 6; ++i)
            tick();
        EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("25.00"));
        EXPECT_EQ(window->StringGrid1->cells(1, 2), QStringLiteral("23.50"));
    }
}

TEST_F(DravenorPageRequestsTest, ASerialNumberOfEightDigitsIsWrittenAndReadBack)
{
    ASSERT_NO_FATAL_FAILURE(openBlock(Model::BModel));
    setSerialNumber(1, 1, 1);
    clearFrames();
    TDataloggerWindow* logger = datalogger();
    logger->Edit39->setText(QStringLiteral("123456"));
    logger->Edit40->setText(QStringLiteral("78"));
    page->CheckBox3->setChecked(true);
    ASSERT_TRUE(run());
    EXPECT_FALSE(page->CheckBox3->checked());
    ASSERT_EQ(frames().size(), 2);
    EXPECT_EQ(frames()[0], ModbusRtu::withCrc(bytes({0x01, 0x10, 0x10, 0x00, 0x00, 0x02, 0x04, 0x04, 0xD2, 0x16, 0x2E})));
    EXPECT_EQ(frames()[1], bytes({0x01, 0x03, 0x10, 0x00, 0x00, 0x02, 0xC0, 0xCB}));
    EXPECT_EQ(sim->modbusRegister(1, 4096), 1234);
    EXPECT_EQ(sim->modbusRegister(1, 4097), 5678);
    EXPECT_TRUE(scriptedDialogs().shown.empty());

    page->CheckBox1->setChecked(true);
    ASSERT_TRUE(run());
    EXPECT_EQ(logger->Edit38->text(), QStringLiteral("12345678"));
}

TEST_F(DravenorPageRequestsTest, ASerialNumberNotOfEightDigitsIsRefusedOnceAndTheRestGoesOn)
{
    ASSERT_NO_FATAL_FAILURE(openBlock(Model::SModel));
    setSerialNumber(1, 1, 1);
    setSerialNumber(2, 1, 1);
    TDataloggerWindow* logger = datalogger();
    const std::pair<const char*, const char*> refused[] = {
        {"12345", "78"}, {"1234567", "89"}, {"12a456", "78"}, {"-12345", "78"}, {"", ""}, {"123456", "7.8"},
    };
    for (const auto& [whole, fraction] : refused) {
        clearFrames();
        scriptedDialogs().clear();
        logger->Edit39->setText(QString::fromLatin1(whole));
        logger->Edit40->setText(QString::fromLatin1(fraction));
        page->CheckBox3->setChecked(true);
        page->CheckBox4->setChecked(true);
        page->CheckBox6->setChecked(true);
        // Refused, and the window's cycle goes on.
        EXPECT_TRUE(run()) << whole << fraction;
        EXPECT_FALSE(page->CheckBox3->checked());
        EXPECT_FALSE(page->CheckBox4->checked());
        EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("warning")).size(), 1) << whole << fraction;
        // Only register 533 was written, to both units.
        ASSERT_EQ(frames().size(), 2) << whole << fraction;
        for (const QByteArray& f : frames())
            EXPECT_EQ(ModbusRtu::registerAt(f, 2), 533);
        EXPECT_EQ(sim->modbusRegister(1, 4096), 1);
        EXPECT_EQ(sim->modbusRegister(2, 4097), 1);
    }

    // With no datalogger open there is no number to write.
    delete logger;
    ASSERT_EQ(datalogger(), nullptr);
    clearFrames();
    page->CheckBox3->setChecked(true);
    EXPECT_TRUE(run());
    EXPECT_TRUE(frames().isEmpty());
    EXPECT_EQ(sim->modbusRegister(1, 4096), 1);
}

// The requests wait on no answer with the program held: while the block answers a register
// write seconds late, the window's timers and the program go on, and the write's late echo
// is never taken for a reading.
TEST_F(DravenorPageRequestsTest, ARequestAnsweredLateHoldsNothingAndItsAnswerStaysItsOwn)
{
    ASSERT_NO_FATAL_FAILURE(openBlock(Model::BModel));
    setSerialNumber(1, 12, 3456);
    page->CheckBox6->setChecked(true);
    page->CheckBox1->setChecked(true);
    qint64 longestTickMs = 0;
    const auto timedTick = [&] {
        const qint64 before = Clock::monotonicMs();
        tick();
        longestTickMs = std::max(longestTickMs, Clock::monotonicMs() - before - window->ModbusTimer->interval());
    };
    const QByteArray setpointRead = ModbusRtu::readRegisters(1, ModbusRtu::ReadInputRegisters, 0x8004, 2);
    for (int i = 0; i < 20 && window->lastRequest() != setpointRead; ++i)
        tick();
    ASSERT_TRUE(answered(*sim, *window));
    answerLate(2500);
    for (int i = 0; i < 100 && (page->requestsTicked() || page->underway()); ++i)
        timedTick();
    ASSERT_FALSE(page->underway());
    EXPECT_EQ(datalogger()->Edit38->text(), QStringLiteral("00123456"));
    // A tick of the window holds the program no longer than its own short pauses.
    EXPECT_LE(longestTickMs, 200);
    EXPECT_EQ(askedWhileReadDue, 0);
}

// A line that goes dead while the requests are carried out holds nothing: the request is
// given up on as an unanswered one, and the window's watchdog restarts the cycle.
TEST_F(DravenorPageRequestsTest, ADeadLineLeavesTheRequestsToTheWatchdog)
{
    ASSERT_NO_FATAL_FAILURE(openBlock(Model::BModel));
    page->CheckBox6->setChecked(true);
    run({}, [&] { sim->hangUp(); });
    EXPECT_FALSE(page->CheckBox6->checked());
    EXPECT_FALSE(page->underway());
    bool restarted = false;
    for (int i = 0; i < 60 && !restarted; ++i) {
        tick();
        restarted = !logLines().filter(QStringLiteral("Restarted: ")).isEmpty();
    }
    EXPECT_TRUE(restarted);
}

TEST_F(DravenorParameterTableTest, ParameterTablesFillTheirOwnColumnOfTheDatalogger)
{
    ASSERT_NO_FATAL_FAILURE(openBlock(Model::SModel));
    for (int i = 0; i < 15; ++i) {
        setFloat(1, parameterNumbers[i], float(i) * 1.25f - 2.5f);
        setFloat(2, parameterNumbers[i], float(i) + 100.125f);
    }
    // Bytes that make no number.
    sim->setModbusRegister(1, quint16(0x8000 + 2 * 204), 0x7FC0);
    sim->setModbusRegister(1, quint16(0x8000 + 2 * 204 + 1), 0x0000);
    TDataloggerWindow* logger = datalogger();
    logger->Panel19->setVisible(true);
    logger->Controller->setChecked(true);
    // The datalogger asks: its box ticked on the block window, the wait shown.
    logger->CalCoeffsButton->click();
    EXPECT_TRUE(page->CheckBox7->checked());
    EXPECT_TRUE(logger->WaitLabel->visible());
    logger->CalCoeffGrid->setCell(3, 5, QStringLiteral("kept"));
    {
        LocaleGuard comma(QLatin1Char(','));
        // The page shows the rows still to be read while they are.
        QStringList shown;
        for (int i = 0; i < 400 && (page->CheckBox7->checked() || page->underway()); ++i) {
            tick();
            if (page->TableReadLabel->visible())
                shown << page->TableReadLabel->caption();
        }
        ASSERT_FALSE(page->underway());
        shown.removeDuplicates();
        EXPECT_EQ(shown.value(0), QStringLiteral("Controller: rows 1 to 15 to read"));
        EXPECT_TRUE(shown.contains(QStringLiteral("Controller: rows 14 to 15 to read")));
        EXPECT_EQ(shown.value(shown.size() - 1), QStringLiteral("Controller: row 15 to read"));
        EXPECT_FALSE(page->TableReadLabel->visible());
    }
    EXPECT_FALSE(page->CheckBox7->checked());
    EXPECT_FALSE(logger->WaitLabel->visible());
    EXPECT_EQ(logger->CalCoeffGrid->rowCount(), 16);
    QList<quint16> asked;
    for (const QByteArray& f : parameterReads()) {
        EXPECT_EQ(f.left(2), bytes({0x01, 0x04}));
        EXPECT_EQ(ModbusRtu::registerAt(f, 4), 2);
        asked << quint16((ModbusRtu::registerAt(f, 2) - 0x8000) / 2);
    }
    EXPECT_EQ(asked, QList<quint16>(std::begin(parameterNumbers), std::end(parameterNumbers)));
    const char* const names[] = {"Adjust Point 1", "Adjust Point 2", "Adjust Point 3", "Adjust Point 4",
                                 "Adjust Point 5", "Offset Point 1", "Offset Point 2", "Offset Point 3",
                                 "Offset Point 4", "Offset Point 5", "CJC Offset", "PV Offset",
                                 "Proportional Band;", "Integral Time", "Derivative Time"};
    for (int row = 1; row <= 15; ++row) {
        EXPECT_EQ(calCell(0, row), QString::fromLatin1(names[row - 1]));
        EXPECT_EQ(calCell(1, row), QString::number(parameterNumbers[row - 1]));
    }
    EXPECT_EQ(calCell(2, 1), QStringLiteral("-2,50"));
    EXPECT_EQ(calCell(2, 15), QStringLiteral("15,00"));
    EXPECT_EQ(calCell(2, 11), QStringLiteral("-274"));
    EXPECT_EQ(calCell(3, 5), QStringLiteral("kept"));

    // The indicator's table goes beside it; ticking both reads the indicator only.
    sim->clearRecords();
    sim->change([](DravenorBlockInstrument& m) { m.modbus.frames.clear(); });
    page->CheckBox7->setChecked(true);
    page->CheckBox8->setChecked(true);
    ASSERT_TRUE(readTable());
    EXPECT_FALSE(page->CheckBox7->checked());
    EXPECT_FALSE(page->CheckBox8->checked());
    ASSERT_EQ(parameterReads().size(), 15);
    for (const QByteArray& f : parameterReads())
        EXPECT_EQ(quint8(f.at(0)), 2);
    EXPECT_EQ(calCell(3, 1), QStringLiteral("100.13"));
    EXPECT_EQ(calCell(3, 5), QStringLiteral("104.13"));
    EXPECT_EQ(calCell(2, 1), QStringLiteral("-2,50"));
}

TEST_F(DravenorParameterTableTest, ASilentOrRefusingUnitGivesNoValueFromAnotherAnswer)
{
    // The B model's "CalCoeffs I" asks unit 2, which a B block does not have.
    ASSERT_NO_FATAL_FAILURE(openBlock(Model::BModel));
    for (int i = 0; i < 15; ++i)
        setFloat(1, parameterNumbers[i], 50.0f);
    sim->change([](DravenorBlockInstrument& m) { m.modbus.setSlaveSilent(2, true); });
    datalogger()->CalCoeffGrid->setCell(3, 3, QStringLiteral("9.99"));
    window->Memo1->lines().clear();
    page->CheckBox8->setChecked(true);
    ASSERT_TRUE(readTable());
    // Every row shows missing, never a value: the unit that left its first read unanswered
    // is asked nothing more.
    for (int row = 1; row <= 15; ++row)
        EXPECT_EQ(calCell(3, row), QStringLiteral("-1000")) << row;
    EXPECT_EQ(logLines().count(QStringLiteral("NOTHING")), 1);
    EXPECT_EQ(parameterReads().size(), 1);

    // A unit that refuses (an exception) or answers with a broken frame.
    sim->change([](DravenorBlockInstrument& m) { m.modbus.setSlaveSilent(2, false); });
    page->CheckBox8->setChecked(true);
    ASSERT_TRUE(readTable());
    EXPECT_EQ(calCell(3, 1), QStringLiteral("-1000"));
    // The frames turn bad once the block has answered the setpoint read after which the
    // table is read: the readings before are sound, the table's answers broken.
    datalogger()->CalCoeffGrid->setCell(2, 1, QStringLiteral("9.99"));
    const QByteArray setpointRead = ModbusRtu::readRegisters(1, ModbusRtu::ReadInputRegisters, 0x8004, 2);
    for (int i = 0; i < 10 && window->lastRequest() != setpointRead; ++i)
        tick();
    ASSERT_EQ(window->lastRequest(), setpointRead);
    ASSERT_TRUE(answered(*sim, *window));
    sim->setBadCheck(true);
    page->CheckBox7->setChecked(true);
    ASSERT_TRUE(readTable());
    sim->setBadCheck(false);
    EXPECT_EQ(calCell(2, 1), QStringLiteral("-1000"));
}

// A block that answers late: a Modbus answer does not say which register it holds, so the
// page asks nothing while an answer may still come, and a read that got none shows missing.
TEST_F(DravenorParameterTableTest, ALateBlocksTableHoldsEachRowsOwnValueOrShowsItMissing)
{
    struct Case {
        const char* what;
        int lateMs;
        bool register533First;   // its answers come while the table is read
        bool answered;           // false: every row shows missing
    };
    const Case cases[] = {
        // 1.5 s, and the 9 bytes of the answer at 9600 baud.
        {"1.5 s late", 1510, false, true},
        {"1.5 s late after register 533", 1510, true, true},
        {"later than an answer may come", 4000, false, false},
    };
    ASSERT_NO_FATAL_FAILURE(openBlock(Model::BModel));
    for (int i = 0; i < 15; ++i)
        setFloat(1, parameterNumbers[i], float(i) + 10.5f);
    for (const Case& c : cases) {
        answerLate(c.lateMs);
        for (int row = 1; row <= 15; ++row)
            datalogger()->CalCoeffGrid->setCell(2, row, QString());
        page->CheckBox6->setChecked(c.register533First);
        page->CheckBox7->setChecked(true);
        ASSERT_TRUE(readTable()) << c.what;
        for (int row = 1; row <= 15; ++row) {
            const QString own = QString::number(double(row) + 9.5, 'f', 2);
            EXPECT_EQ(calCell(2, row).toStdString(), c.answered ? own.toStdString() : "-1000") << c.what << ", row " << row;
        }
        EXPECT_EQ(askedWhileReadDue, 0) << c.what << "\n" << logLines().join(QLatin1Char('\n')).toStdString();
        // What is still to come comes before the next case.
        for (int i = 0; i < 10; ++i)
            tick();
    }
}

// A Start, or closing the window, ends a table read: nothing it asked is filed, and the
// datalogger keeps what it had.
TEST_F(DravenorParameterTableTest, AStartOrACloseEndsTheRead)
{
    ASSERT_NO_FATAL_FAILURE(openBlock(Model::BModel));
    for (int i = 0; i < 15; ++i)
        setFloat(1, parameterNumbers[i], 7.0f);
    datalogger()->CalCoeffGrid->setCell(2, 1, QStringLiteral("kept"));
    answerLate(1510);
    page->CheckBox7->setChecked(true);
    for (int i = 0; i < 20 && parameterReads().size() < 2; ++i)
        tick();
    ASSERT_TRUE(page->underway());
    ASSERT_EQ(parameterReads().size(), 2);
    window->startClicked();
    for (int i = 0; i < 40; ++i)
        tick();
    EXPECT_FALSE(page->underway());
    EXPECT_FALSE(page->TableReadLabel->visible());
    EXPECT_EQ(parameterReads().size(), 2);
    EXPECT_EQ(calCell(2, 1), QStringLiteral("kept"));
    // The polling goes on, each reading in its own row.
    EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("25.00"));
    EXPECT_EQ(window->StringGrid1->cells(1, 2), QStringLiteral("23.50"));

    page->CheckBox7->setChecked(true);
    for (int i = 0; i < 20 && parameterReads().size() < 3; ++i)
        tick();
    ASSERT_TRUE(page->underway());
    // Its answer still comes, to a window that is gone.
    late = false;
    QPointer<DravenorBlockWindow> closing = window;
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closing.isNull());
    window = nullptr;
    sim->setSilent(false);
    sim->send(modbusAnswer(parameterReads().last()));
    Clock::advanceMs(3000);
    QCoreApplication::processEvents();
    EXPECT_EQ(parameterReads().size(), 3);
    EXPECT_EQ(calCell(2, 1), QStringLiteral("kept"));
}

}
