// Protocol detection and the acknowledged EI-Bisynch write on a session of their own: no
// window and no port, the instrument's answers scripted, the program's clock moved by
// the waits.

#include "devices/common/codecs/ei_bisynch.h"
#include "devices/common/frames/ei_bisynch_setpoint_write.h"
#include "devices/common/codecs/modbus_rtu.h"
#include "devices/common/engine/poll_session.h"
#include "devices/common/transports/protocol_detection.h"
#include "devices/common/widgets/traffic_log.h"
#include "forms/timer.h"
#include "platform/clock.h"
#include "platform/manual_wait_hook.h"
#include "platform/number_text.h"
#include "support/memory_line.h"
#include "support/quiet_session_owner.h"
#include "support/test_environment.h"

#include <QObject>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Result = ProtocolDetection::Result;

// An EI-Bisynch instrument polled for "PV" and nothing else: only what the parts ask matters.
class Instrument : public QuietSessionOwner {
public:
    Instrument()
    {
        log.setLines(std::make_unique<ListLines>(logLines));
        auto scripted = std::make_unique<MemoryLine>();
        line = scripted.get();
        session.useConnection(std::move(scripted));
    }

    QByteArray pollCommand(int) override { return EiBisynch::poll("PV"); }
    int writePollCommand(const QByteArray& command) override
    {
        session.writeCommand(command);
        return 1;
    }
    QString connectionTarget() const override { return QStringLiteral("COM1"); }
    void startCycle() override { session.sendNext(); }
    QString setpointText() const override { return setpoint; }
    void showSetpointRefusal() override { ++refusals; }
    TrafficLog& trafficLog() override { return log; }

    PollSession session{*this};
    MemoryLine* line = nullptr;
    TrafficLog log;
    QStringList logLines;
    QString setpoint = QStringLiteral("25");
    int refusals = 0;
};

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

class EiBisynchModbusPartsTest : public ProgramTest {
protected:
    void TearDown() override { setManualWaitHook({}); }
    Instrument instrument;
};

TEST_F(EiBisynchModbusPartsTest, DetectionProbesEachProtocolInTurnAndAnyAnswerCounts)
{
    const QByteArray eiProbe = hex("04 30 30 31 31 53 4C 05");
    const QByteArray modbusProbe = ModbusRtu::readRegisters(1, ModbusRtu::ReadInputRegisters, 0x8004, 2);
    struct Case {
        const char* name;
        QByteArray eiAnswer;
        QByteArray modbusAnswer;
        Result result;
        QStringList logTail;
    } cases[] = {
        // Even a NAK says the instrument speaks EI-Bisynch; a NUL shows as "K".
        {"nak", QByteArray(1, EiBisynch::Nak), {}, Result::EiBisynch,
         {QString(QChar(0x15)), "=> BiSync found - starting interface"}},
        {"nul", QByteArray("\x02SL\0", 4), {}, Result::EiBisynch,
         {"\x02SLK", "=> BiSync found - starting interface"}},
        {"modbus", {}, "\x01\x84", Result::ModbusRtu, {"1", "132", "=> Modbus found - starting interface"}},
        {"silent", {}, {}, Result::NotFound, {"=> MODBUS", "=> Modbus not found - interface start failed"}},
    };
    for (const Case& c : cases) {
        Instrument o;
        o.line->answer = [&](const QByteArray& sent) { return sent == eiProbe ? c.eiAnswer : c.modbusAnswer; };
        ProtocolDetection detection(o.session, o.log);
        const qint64 before = Clock::monotonicMs();
        EXPECT_EQ(detection.run(), c.result) << c.name;
        EXPECT_FALSE(detection.running());
        EXPECT_EQ(o.logLines.first(), QStringLiteral("=> Checking for BiSync")) << c.name;
        EXPECT_EQ(o.logLines.mid(o.logLines.size() - c.logTail.size()), c.logTail) << c.name;
        const bool eiFound = c.result == Result::EiBisynch;
        const QList<QByteArray> probes = eiFound ? QList<QByteArray>{eiProbe} : QList<QByteArray>{eiProbe, modbusProbe};
        EXPECT_EQ(o.line->written, probes) << c.name;
        // Each probe has its 2 s, in which other windows go on.
        EXPECT_GE(Clock::monotonicMs() - before, eiFound ? 2000 : 4000) << c.name;
        EXPECT_LE(Clock::monotonicMs() - before, eiFound ? 2100 : 4200) << c.name;
    }
}

TEST_F(EiBisynchModbusPartsTest, APortThatCannotBeOpenedIsNotProbed)
{
    instrument.line->openable = false;
    ProtocolDetection detection(instrument.session, instrument.log);
    EXPECT_EQ(detection.run(), Result::PortFailed);
    EXPECT_TRUE(instrument.line->written.isEmpty());
    EXPECT_EQ(instrument.logLines, QStringList{"=> Checking for BiSync"});
}

TEST_F(EiBisynchModbusPartsTest, ACloseDuringAProbeEndsTheDetection)
{
    ProtocolDetection detection(instrument.session, instrument.log);
    setManualWaitHook([&] {
        EXPECT_TRUE(detection.running());
        instrument.session.stop();
    });
    EXPECT_EQ(detection.run(), Result::Ended);
    setManualWaitHook({});
    EXPECT_FALSE(detection.running());
    // Nothing more goes out to the closed port, and the port is not opened again.
    EXPECT_EQ(instrument.line->written.size(), 1);
    EXPECT_EQ(instrument.line->opens, 1);
}

TEST_F(EiBisynchModbusPartsTest, ADetectionWhoseWindowWentMeanwhileReturnsWithoutTouchingIt)
{
    auto doomed = std::make_unique<Instrument>();
    auto detection = std::make_unique<ProtocolDetection>(doomed->session, doomed->log);
    setManualWaitHook([&] {
        detection.reset();
        doomed.reset();
    });
    ProtocolDetection* running = detection.get();
    EXPECT_EQ(running->run(), Result::Ended);
}

class AcknowledgedWriteTest : public EiBisynchModbusPartsTest {
protected:
    void SetUp() override
    {
        EiBisynchModbusPartsTest::SetUp();
        // Replies framed as the EI-Bisynch windows frame them: STX ... ETX and its check byte.
        instrument.session.framing().setCompletion(ReplyCompletion::StxEtxCheck);
        instrument.session.framing().setLoneAnswers(false);
        instrument.session.start();
        instrument.line->written.clear();
    }
    // The instrument's reply to a poll, framed.
    static QByteArray frame(const QByteArray& mnemonicAndValue)
    {
        const QByteArray body = mnemonicAndValue + char(0x03);
        return char(0x02) + body + EiBisynch::bcc(body);
    }
    std::unique_ptr<EiBisynchSetpointWrite> writeWith(const EiBisynchSetpointWrite::Options& options)
    {
        return std::make_unique<EiBisynchSetpointWrite>(
            instrument.session, instrument.log, &answerTimer, options, [this] { return instrument.setpoint; },
            [](const QString& text) {
                double value = 0;
                return parseNumber(text, value) ? std::optional<double>(value) : std::nullopt;
            });
    }

    QObject owner;
    Timer answerTimer{&owner, QStringLiteral("Timer1")};
};

TEST_F(AcknowledgedWriteTest, TheWriteGoesOutAfterItsPauseAndItsAnswerIsLoggedBeforePollingResumes)
{
    struct Case {
        QByteArray answer;
        bool logsOther;
        QString line;
    } cases[] = {
        {QByteArray(1, EiBisynch::Ack), true, "<ACK>"},
        {QByteArray(1, EiBisynch::Nak), true, "<NAK>"},
        {{}, true, "No reply from unit"},
        {QByteArray("?\0x", 3), true, "SP Response ?"},
        {"?", false, "Sending setpoint 25"},   // nothing more is logged
    };
    for (const Case& c : cases) {
        instrument.line->written.clear();
        const auto write = writeWith({.logsOtherAnswers = c.logsOther});
        instrument.polling = true;
        // The text is read after the pause: what was typed meanwhile goes out.
        instrument.setpoint = QStringLiteral("10");
        // The poll out before the write is answered meanwhile: nothing is owed when it goes.
        setManualWaitHook([&] {
            EXPECT_FALSE(instrument.polling);
            EXPECT_TRUE(write->pausing());
            instrument.setpoint = QStringLiteral("25");
            instrument.line->incoming = frame("PV20.0");
        });
        const qint64 before = Clock::monotonicMs();
        write->send();
        setManualWaitHook({});
        EXPECT_GE(Clock::monotonicMs() - before, 3000);
        EXPECT_EQ(instrument.line->written, QList<QByteArray>{hex("04 30 30 31 31 02 53 4C 32 35 2E 30 30 03 35")});
        EXPECT_EQ(instrument.logLines.last(), QStringLiteral("Sending setpoint 25"));
        EXPECT_TRUE(write->busy());
        EXPECT_TRUE(answerTimer.enabled());
        EXPECT_EQ(answerTimer.interval(), 100);
        // A second Send while the answer is awaited writes nothing.
        write->send();
        EXPECT_EQ(instrument.line->written.size(), 1);

        instrument.line->incoming = c.answer;
        write->answerDue();
        EXPECT_EQ(instrument.logLines.last(), c.line);
        EXPECT_FALSE(answerTimer.enabled());
        EXPECT_FALSE(write->busy());
        EXPECT_EQ(instrument.line->written.last(), EiBisynch::poll("PV"));
        EXPECT_TRUE(instrument.polling);
    }
}

TEST_F(AcknowledgedWriteTest, ATextThatGivesNoValueIsRefusedAfterPollingResumed)
{
    const auto write = writeWith({.digits = SetpointDigits::OneDecimalFromMinus100Down, .logLineShowsText = false});
    instrument.setpoint = QStringLiteral("warm");
    write->send();
    EXPECT_EQ(instrument.line->written, QList<QByteArray>{EiBisynch::poll("PV")});
    EXPECT_EQ(instrument.refusals, 1);
    EXPECT_FALSE(write->busy());
    // The value text follows the digits asked for; the log line does not show it.
    instrument.setpoint = QStringLiteral("-150");
    setManualWaitHook([&] { instrument.line->incoming = frame("PV20.0"); });
    write->send();
    setManualWaitHook({});
    EXPECT_EQ(instrument.line->written.last(), EiBisynch::write("SL", "-150.0"));
    EXPECT_EQ(instrument.logLines.last(), QStringLiteral("Sending setpoint"));
}

TEST_F(AcknowledgedWriteTest, AStartOrACloseEndsTheWrite)
{
    const auto write = writeWith({});
    // A close during the pause: nothing is written.
    setManualWaitHook([&] { instrument.session.stop(); });
    write->send();
    setManualWaitHook({});
    EXPECT_TRUE(instrument.line->written.isEmpty());
    EXPECT_FALSE(write->busy());
    // Not running: nothing goes out either, and the write is over.
    write->send();
    EXPECT_TRUE(instrument.line->written.isEmpty());
    EXPECT_FALSE(write->busy());
    // A start while the answer is awaited: the answer timer stops.
    instrument.session.start();
    write->send();
    ASSERT_TRUE(answerTimer.enabled());
    write->cancel();
    EXPECT_FALSE(answerTimer.enabled());
    EXPECT_FALSE(write->busy());
}

} // namespace
