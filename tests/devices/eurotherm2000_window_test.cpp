#include "devices/common/codecs/modbus_rtu.h"
#include "devices/common/transports/protocol_detection.h"
#include "devices/common/widgets/setpoint_correction_group.h"
#include "devices/controllers/eurotherm2000_window.h"
#include "engine_window_test.h"
#include "interface/interface_file.h"
#include "interface/interface_window.h"
#include "logger/datalogger_window.h"
#include "platform/app_paths.h"
#include "platform/manual_wait_hook.h"
#include "services/text_tables.h"
#include "sim/ei_bisynch_simulator.h"
#include "sim/in_process_line.h"
#include "sim/libmodbus_rtu_server.h"
#include "sim/modbus_rtu_simulator.h"
#include "support/scripted_dialogs.h"
#include "support/test_environment.h"
#include "support/test_files.h"

#include "app/main_form.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

namespace {

using Protocol = BisynchModbusWindow::Protocol;

class EurothermWindowTest : public EngineWindowTest {
protected:
    TEurotherm2000Window* placeOn(PtySimulator* sim)
    {
        return placeWindow<TEurotherm2000Window>(QStringLiteral("Eurotherm PID"), QStringLiteral("COM5"), sim);
    }
    static void writeCoefficients(const QByteArray& lines)
    {
        writeFile(besideExecutable(QStringLiteral("EuroCoeffs.txt")), lines);
    }
};

TEST_F(EurothermWindowTest, AnEiBisynchControllerIsFoundAndPolledPvPvSlPvSl)
{
    EiBisynchSimulator sim("23.5", "25.");
    TEurotherm2000Window* w = placeOn(&sim);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Panel2->caption(), QStringLiteral("Eurotherm Controller - Generic PID"));
    EXPECT_EQ(w->Button9->caption(), DynamicCaptions[69].current);

    w->Button9Click();
    ASSERT_EQ(w->protocol(), Protocol::EiBisynch);
    EXPECT_EQ(w->Panel2->caption(), QStringLiteral("Eurotherm - Interface"));
    EXPECT_EQ(*w->port().lineSettings(), (LineSettings{9600, 7, 'E', 1}));
    EXPECT_FALSE(w->port().rtsRaised());
    const QStringList lines = logLines(w);
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.at(0), QStringLiteral("=> Checking for BiSync"));
    EXPECT_EQ(lines.at(1), QString::fromLatin1(EiBisynchSimulator::reply("SL", "25.")));
    EXPECT_EQ(lines.at(2), QStringLiteral("=> BiSync found - starting interface"));

    cycle(w, 4);
    ASSERT_TRUE(waitUntil([&] { return sim.polls().size() == 6; }));
    EXPECT_EQ(sim.polls(), (QList<QByteArray>{"SL", "PV", "PV", "SL", "PV", "SL"}));
    EXPECT_EQ(w->StringGrid1->cells(1, 2), QStringLiteral("23.5"));
    EXPECT_EQ(w->StringGrid1->cells(2, 2), QString());
    // A value ending in its point gets a zero.
    EXPECT_EQ(w->StringGrid1->cells(1, 1), QStringLiteral("25.0"));
    EXPECT_EQ(w->Label199->caption(), QStringLiteral("PV23.5"));
    EXPECT_EQ(w->Label196->caption(), QStringLiteral("2"));
    EXPECT_TRUE(log(w).contains(QStringLiteral("SL25.0") + QString(12, QLatin1Char(' ')) + QStringLiteral("10:00:")));

    TDataloggerWindow* logger = datalogger();
    ASSERT_EQ(logger->liveChannelCount(), 2);
    EXPECT_EQ(logger->DataGrid->cells(0, 1), QStringLiteral("1 Eurothm Setpoint COM5"));
}

// A window given a line of its own (a test's or a benchmark's) is probed on that line.
class EurothermOnLine : public TEurotherm2000Window {
public:
    explicit EurothermOnLine(InstrumentModel* instrument)
    {
        useConnection(std::make_unique<InProcessLine>(instrument));
    }
};

TEST_F(EurothermWindowTest, TheProtocolIsFoundOnTheLineTheWindowWasGiven)
{
    ModbusRtuInstrument controller;
    controller.setFloat(1, 0x8004, 25.0f);
    controller.setFloat(1, 0x8002, 23.5f);
    auto* w = new EurothermOnLine(&controller);
    w->Panel1->setCaption(QStringLiteral("COM8"));
    w->Button9Click();
    EXPECT_EQ(w->protocol(), Protocol::ModbusRtu);
    ASSERT_FALSE(controller.frames.isEmpty());
    EXPECT_EQ(controller.frames.first(), ModbusRtu::readRegisters(1, ModbusRtu::ReadInputRegisters, 0x8004, 2));
    EXPECT_TRUE(logLines(w).contains(QStringLiteral("=> Modbus found - starting interface")));
    w->close();
}

// One byte changed on the line: the reply fails its check byte, is logged and stores
// nothing, and answers nothing. The poll stays the only one out until the time-out shows
// the rows missing and asks it again.
TEST_F(EurothermWindowTest, AReplyWhoseCheckByteDoesNotMatchIsLoggedAndAnswersNothing)
{
    EiBisynchSimulator sim("25.0", "21.5");
    // One digit changed on the line, under the check byte of the reply as sent.
    QByteArray changed = EiBisynchSimulator::reply("PV", "25.0");
    changed[3] = '9';
    sim.setGarbage(changed);
    TEurotherm2000Window* w = placeOn(&sim);
    w->Button9Click();
    // Detection takes any answer.
    ASSERT_EQ(w->protocol(), Protocol::EiBisynch);
    cycle(w, 1);
    ASSERT_TRUE(log(w).contains(QStringLiteral("Check byte wrong, not stored: PV95.0"))) << log(w).toStdString();
    const qsizetype asked = sim.polls().size();
    int quietTicks = 0;
    for (; quietTicks < 8 && !log(w).contains(QStringLiteral("Restarted: ")); ++quietTicks) {
        EXPECT_EQ(sim.polls().size(), asked);
        EXPECT_EQ(w->StringGrid1->cells(1, 1), QString());
        EXPECT_EQ(w->StringGrid1->cells(1, 2), QString());
        cycle(w, 1, 0);
    }

    // Ten seconds after the poll: the rows missing, in the datalogger too, and the poll
    // asked again once its answer can no longer come.
    ASSERT_TRUE(log(w).contains(QStringLiteral("Restarted: ")));
    EXPECT_GE(quietTicks * w->BlockTimer->interval(), 8000);
    EXPECT_EQ(w->StringGrid1->cells(1, 1), QStringLiteral("-1000"));
    EXPECT_EQ(w->StringGrid1->cells(1, 2), QStringLiteral("-1000"));
    const auto dataloggerValues = [this] {
        QStringList values;
        for (int row = 1; row <= datalogger()->liveChannelCount(); ++row)
            values << datalogger()->DataGrid->cells(1, row);
        return values.join(QLatin1Char('|'));
    };
    for (int row = 1; row <= 2; ++row)
        EXPECT_DOUBLE_EQ(datalogger()->DataGrid->cells(1, row).toDouble(), -1000) << row;
    cycle(w, 1);
    EXPECT_TRUE(waitUntil([&] { return sim.polls().size() == asked + 1; }));

    // The same replies as sent are stored.
    sim.setGarbage({});
    for (int i = 0; i < 12 && w->StringGrid1->cells(1, 1) != QStringLiteral("21.5"); ++i)
        cycle(w, 1);
    EXPECT_EQ(w->StringGrid1->cells(1, 1), QStringLiteral("21.5"));
    EXPECT_EQ(w->StringGrid1->cells(1, 2), QStringLiteral("25.0"));
    EXPECT_TRUE(dataloggerValues().contains(QStringLiteral("25.0"))) << dataloggerValues().toStdString();
}

TEST_F(EurothermWindowTest, ACorrectedSetpointIsWrittenAfterThreeSecondsAndItsAnswerLogged)
{
    writeCoefficients("0\r\n0\r\n1.01\r\n-0.5\r\n");
    EiBisynchSimulator sim("23.5", "25.0");
    TEurotherm2000Window* w = placeOn(&sim);
    w->Button9Click();
    cycle(w, 1);

    const qint64 before = Clock::monotonicMs();
    typeSetpointInDialog(w, QStringLiteral("100"));
    EXPECT_GT(Clock::monotonicMs() - before, 3000);
    ASSERT_TRUE(waitUntil([&] { return sim.writes().size() == 1; }));
    EXPECT_EQ(sim.writes(), QList<QByteArray>{"100.50"});
    EXPECT_FALSE(w->BlockTimer->enabled());
    EXPECT_EQ(logLines(w).last(), QStringLiteral("Sending setpoint 100"));
    ASSERT_TRUE(fire(w, w->Timer1));
    EXPECT_EQ(logLines(w).last(), QStringLiteral("<ACK>"));
    EXPECT_TRUE(w->BlockTimer->enabled());

    // Refused, unanswered, answered otherwise: each logged, and polling goes on.
    const std::tuple<EiBisynchSimulator::WriteAnswer, QByteArray, const char*> answers[] = {
        {EiBisynchSimulator::WriteAnswer::Nak, {}, "<NAK>"},
        {EiBisynchSimulator::WriteAnswer::None, {}, "No reply from unit"},
        {EiBisynchSimulator::WriteAnswer::Text, "E?", "SP Response E?"},
    };
    for (const auto& [answer, text, line] : answers) {
        sim.setWriteAnswer(answer, text);
        const qsizetype writes = sim.writes().size();
        w->Edit1->setText(QStringLiteral("1000"));
        w->Button8Click();
        ASSERT_TRUE(waitUntil([&] { return sim.writes().size() == writes + 1; }));
        fire(w, w->Timer1);
        EXPECT_EQ(logLines(w).last(), QString::fromLatin1(line));
        const qsizetype polls = sim.polls().size();
        cycle(w, 2);
        EXPECT_TRUE(waitUntil([&] { return sim.polls().size() >= polls + 2; }));
    }
    // 1000 corrected is 1009.5, written whole.
    EXPECT_EQ(sim.writes().last(), QByteArray("1009"));
}

TEST_F(EurothermWindowTest, AnAckAfterTheAnswerWasReadDoesNotHoldUpTheNextReply)
{
    EiBisynchSimulator sim("23.5", "25.0");
    TEurotherm2000Window* w = placeOn(&sim);
    w->Button9Click();
    cycle(w, 1);
    sim.setWriteAnswer(EiBisynchSimulator::WriteAnswer::LateAck);
    w->Edit1->setText(QStringLiteral("30"));
    w->Button8Click();
    ASSERT_TRUE(waitUntil([&] { return sim.writes().size() == 1; }));
    fire(w, w->Timer1);
    EXPECT_EQ(logLines(w).last(), QStringLiteral("No reply from unit"));

    sim.setValues("24.5", "30.00");
    const qsizetype polls = sim.polls().size();
    cycle(w, 3);
    EXPECT_TRUE(waitUntil([&] { return sim.polls().size() >= polls + 3; }));
    EXPECT_EQ(w->StringGrid1->cells(1, 2), QStringLiteral("24.5"));
    EXPECT_EQ(w->StringGrid1->cells(1, 1), QStringLiteral("30.00"));
}

TEST_F(EurothermWindowTest, ASetpointThatIsNoNumberIsRefusedOnceAndPollingGoesOn)
{
    EiBisynchSimulator sim("23.5", "25.0");
    TEurotherm2000Window* w = placeOn(&sim);
    w->Button9Click();
    cycle(w, 1);
    w->Edit1->setText(QStringLiteral("abc"));
    w->Button8Click();
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")), QStringList{MessageTexts[27].current + QLatin1Char('\n') + w->caption()});
    EXPECT_TRUE(w->BlockTimer->enabled());
    const qsizetype polls = sim.polls().size();
    cycle(w, 3);
    EXPECT_TRUE(waitUntil([&] { return sim.polls().size() >= polls + 3; }));
    EXPECT_TRUE(sim.writes().isEmpty());
}

TEST_F(EurothermWindowTest, AModbusControllerIsFoundReadAsFloatsAndSwitchedToThe35xxRegisters)
{
    writeCoefficients("0\r\n0\r\n1.01\r\n-0.5\r\n");
    ModbusRtuSimulator sim;
    sim.setFloat(0x8004, 25.0f);
    sim.setFloat(0x8002, 23.5f);
    sim.setFloat(0x58CA, 40.0f);
    sim.setFloat(0x58C7, 38.25f);
    TEurotherm2000Window* w = placeOn(&sim);
    w->Button9Click();
    ASSERT_EQ(w->protocol(), Protocol::ModbusRtu);
    EXPECT_EQ(*w->port().lineSettings(), (LineSettings{9600, 8, 'N', 1}));
    EXPECT_TRUE(w->port().rtsRaised());
    const QString detection = log(w);
    EXPECT_TRUE(detection.contains(QStringLiteral("=> BiSync not found - checking for Modbus\nChecking protocols\n"
                                                  "=> MODBUS\n1\n4\n4\n65\n200\n0\n0\n")));
    EXPECT_TRUE(detection.contains(QStringLiteral("=> Modbus found - starting interface")));

    cycle(w, 2);
    EXPECT_EQ(w->StringGrid1->cells(1, 1), QStringLiteral("25.0000000"));
    EXPECT_EQ(w->StringGrid1->cells(2, 1), QStringLiteral("C"));
    EXPECT_EQ(w->StringGrid1->cells(1, 2), QStringLiteral("23.5000000"));
    ASSERT_TRUE(waitUntil([&] { return sim.frames().size() == 4; }));
    QList<QByteArray> frames = sim.frames();
    EXPECT_EQ(frames.mid(1, 3), (QList<QByteArray>{hex("01 04 80 04 00 02 19 CA"), hex("01 04 80 02 00 02 F9 CB"),
                                                   hex("01 04 80 04 00 02 19 CA")}));

    // The box is read for every request built.
    w->CheckBox1->setChecked(true);
    cycle(w, 2);
    ASSERT_TRUE(waitUntil([&] { return sim.frames().size() == 6; }));
    EXPECT_EQ(sim.frames().mid(4, 2), (QList<QByteArray>{hex("01 04 58 C7 00 02 D3 56"), hex("01 04 58 CA 00 02 42 95")}));
    EXPECT_EQ(w->StringGrid1->cells(1, 2), QStringLiteral("38.2500000"));

    // The corrected setpoint replaces the next read, which follows its answer.
    const QByteArray write = hex("01 10 58 CA 00 02 04 42 C9 00 00 20 05");
    typeSetpointInDialog(w, QStringLiteral("100"));
    for (int i = 0; i < 4 && !sim.frames().contains(write); ++i)
        cycle(w, 1);
    ASSERT_TRUE(waitUntil([&] { return sim.frames().contains(write); }));
    const qsizetype at = sim.frames().indexOf(write);
    cycle(w, 1);
    ASSERT_TRUE(waitUntil([&] { return sim.frames().size() > at + 1; }));
    EXPECT_TRUE(sim.frames().at(at + 1).startsWith(hex("01 04 58")));
    EXPECT_FLOAT_EQ(sim.floatValue(0x58CA), 100.5f);
}

// An exception is the controller's answer: no reading for that step, and the cycle goes
// on. A garbled reply is none: nothing is read from it, nothing more is asked, and the
// next quiet tick restarts the interface.
TEST_F(EurothermWindowTest, AnExceptionIsNoReadingAndAGarbledReplyNoAnswer)
{
    ModbusRtuSimulator sim;
    sim.setFloat(0x8004, 25.0f);
    sim.setFloat(0x8002, 23.5f);
    TEurotherm2000Window* w = placeOn(&sim);
    w->Button9Click();
    cycle(w, 2);
    ASSERT_EQ(w->StringGrid1->cells(1, 1), QStringLiteral("25.0000000"));
    // Values and times of both rows.
    auto rows = [w] {
        return QStringList({w->StringGrid1->cells(1, 1), w->StringGrid1->cells(3, 1), w->StringGrid1->cells(1, 2),
                            w->StringGrid1->cells(3, 2)});
    };

    // Each step refused, once the answer already under way has been read.
    sim.setReadException(2);
    cycle(w, 1);
    QStringList shown = rows();
    const qsizetype asked = sim.frames().size();
    cycle(w, 2);
    EXPECT_EQ(rows(), shown);
    // Heard by the instrument's own thread, a moment after the tick wrote it.
    EXPECT_TRUE(waitUntil([&] { return sim.frames().size() >= asked + 2; }));
    EXPECT_TRUE(log(w).contains(QStringLiteral(" <1> <132> <2> <194> <193>")));
    EXPECT_FALSE(log(w).contains(QStringLiteral("Interface re-started at: ")));
    sim.setReadException(std::nullopt);

    // 23.5 with a CRC that does not match.
    sim.setGarbage(hex("01 04 04 41 BC 00 00 2E 5D"));
    const auto garbledLogged = [&] { return log(w).contains(QStringLiteral(" <1> <4> <4> <65> <188> <0> <0> <46> <93>")); };
    for (int i = 0; i < 3 && !garbledLogged(); ++i)
        cycle(w, 1);
    ASSERT_TRUE(garbledLogged());
    shown = rows();
    cycle(w, 1);
    EXPECT_TRUE(log(w).contains(QStringLiteral("Interface re-started at: ")));
    EXPECT_EQ(rows(), shown);

    // Sound replies are read again, a reply split over two ticks as one.
    sim.setGarbage({});
    sim.setFloat(0x8004, 26.0f);
    for (int i = 0; i < 8 && w->StringGrid1->cells(1, 1) != QStringLiteral("26.0000000"); ++i)
        cycle(w, 1);
    EXPECT_EQ(w->StringGrid1->cells(1, 1), QStringLiteral("26.0000000"));
    sim.setReplySplit(4, 30);
    sim.setFloat(0x8004, 27.0f);
    cycle(w, 6);
    EXPECT_EQ(w->StringGrid1->cells(1, 1), QStringLiteral("27.0000000"));
}

TEST_F(EurothermWindowTest, LibmodbusAnswersItsReadsAndTakesItsSetpoint)
{
    LibmodbusRtuServer server({0x8000, 8}, {0x8000, 8});
    ASSERT_TRUE(server.isOpen());
    server.setInputFloat(0x8004, 25.0f);
    server.setInputFloat(0x8002, 23.5f);
    mapComNameForTest(QStringLiteral("COM5"), server.devicePath());
    TEurotherm2000Window* w = placeOn(nullptr);
    // On the program's clock the detection's two seconds for the answer to its Modbus probe
    // pass in a few real milliseconds: its wait gives libmodbus's thread the real time to
    // answer, as those seconds would on a bench, however slowly the thread is run.
    bool probeWaited = false;
    setManualWaitHook([&] {
        if (probeWaited || w->port().lineSettings() != ProtocolDetection::modbusLine)
            return;
        probeWaited = true;
        waitUntil([&] { return server.answered() > 0 && w->port().bytesWaiting() > 0; });
    });
    // The probe goes a byte at a time, and the server drops a frame whose bytes a stall of the
    // machine spread out: a probe lost so finds nothing, and Start is pressed again as a user
    // would press it.
    for (int start = 0; start < 3 && w->protocol() != Protocol::ModbusRtu; ++start) {
        probeWaited = false;
        w->Button9Click();
    }
    ASSERT_EQ(w->protocol(), Protocol::ModbusRtu);
    tickUntil(w, [w] { return !w->StringGrid1->cells(1, 2).isEmpty(); });
    EXPECT_EQ(w->StringGrid1->cells(1, 1), QStringLiteral("25.0000000"));
    EXPECT_EQ(w->StringGrid1->cells(1, 2), QStringLiteral("23.5000000"));

    typeSetpointWithTimerHeld(w, QStringLiteral("50"));
    tickUntil(w, [&server] { return server.holdingFloat(0x8004) == 50.0f; });
    EXPECT_FLOAT_EQ(server.holdingFloat(0x8004), 50.0f);
    EXPECT_FALSE(w->writePending());
}

TEST_F(EurothermWindowTest, SettingsPageAndThe35xxBoxKeptInTheInterfaceFile)
{
    EiBisynchSimulator sim("23.5", "25.0");
    TEurotherm2000Window* w = placeOn(&sim);
    w->Button10Click();
    EXPECT_EQ(w->Panel2->caption(), QStringLiteral("Eurotherm - Settings"));
    EXPECT_EQ(w->Notebook1->activePage(), QStringLiteral("Settings"));
    w->Panel3DblClick();
    EXPECT_EQ(w->Notebook1->activePage(), QStringLiteral("Controls"));
    EXPECT_EQ(w->corrections()->Edit6->text(), QStringLiteral("1"));

    w->CheckBox1->setChecked(true);
    const QString path = QDir(testExecutableFolder()).filePath(QStringLiteral("bench.int"));
    ASSERT_TRUE(SaveInterfaceFile(path, *selector()));
    ASSERT_TRUE(LoadInterfaceFile(path, *selector()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* loaded = dynamic_cast<TEurotherm2000Window*>(
        MainForm->findChildByCaption(QStringLiteral("Eurotherm PID on COM5")));
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->CheckBox1->checked());
}

}
