// The Dravenor parameter table read through a poll session while the answer to a read the
// session gave up on may still come. A Modbus read's answer does not say which registers
// it holds, so that answer, read as the first parameter's, would stand in the datalogger as
// a calibration value. The page asks through the session and leaves the waiting to it.

#include "devices/blocks/dravenor_calibration_page.h"

#include "devices/common/codecs/modbus_rtu.h"
#include "devices/common/engine/poll_session.h"
#include "devices/common/widgets/traffic_log.h"
#include "forms/forms.h"
#include "logger/datalogger_window.h"
#include "platform/clock.h"
#include "support/memory_line.h"
#include "support/quiet_session_owner.h"
#include "support/started_program.h"

#include <QMap>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Model = DravenorCalibrationPage::Model;

constexpr quint16 setpointFloat = 0x8004;
constexpr quint16 parameterArea = 0x8000;
constexpr int tickMs = 500;

QByteArray readAnswer(const QByteArray& request, float value)
{
    return ModbusRtu::withCrc(QByteArray{request.left(2)} + char(4) + ModbusRtu::floatBytes(value));
}

// A block at unit 1 on a line held in memory: every parameter read is answered at once with
// the parameter's number plus a half; the setpoint read is answered only by hand.
class BlockOwner : public QuietSessionOwner {
public:
    BlockOwner()
    {
        log.setLines(std::make_unique<ListLines>(logLines));
        auto memory = std::make_unique<MemoryLine>();
        line = memory.get();
        line->answer = [](const QByteArray& request) {
            const quint16 start = ModbusRtu::registerAt(request, 2);
            if (start == setpointFloat)
                return QByteArray();
            return readAnswer(request, float((start - parameterArea) / 2) + 0.5f);
        };
        session.useConnection(std::move(memory));
        session.settings().cycle.watchdog.action = TimeoutAction::None;
        session.settings().exchange.matching.lateAnswerMs = ModbusRtu::lateAnswerLimitMs;
        session.framing().setCompletion(ReplyCompletion::KnownLength);
        session.framing().setLengthRule(
            [this](const QByteArray& sofar) { return ModbusRtu::replyLength(sofar, session.lastRequest()); });
        session.start();
    }

    QString replyText(const QByteArray& bytes) const override { return QString::fromLatin1(bytes); }
    bool replyFitsRequest(const QByteArray& request, const QString& reply) const override
    {
        return ModbusRtu::answersRequest(reply.toLatin1(), request);
    }
    TrafficLog& trafficLog() override { return log; }

    QStringList logLines;
    TrafficLog log;
    PollSession session{*this};
    MemoryLine* line = nullptr;
};

class DravenorTableBehindOwedAnswerTest : public StartedProgramTest {};

} // namespace

TEST_F(DravenorTableBehindOwedAnswerTest, TheTableAsksNothingUntilTheAnswerGivenUpOnHasComeAndNeverFilesIt)
{
    struct Case {
        const char* name;
        bool owedAnswerComes;   // false: it never comes, and the read goes out once it cannot
    };
    for (const Case c : {Case{"the owed answer comes", true}, Case{"the owed answer never comes", false}}) {
        SCOPED_TRACE(c.name);
        BlockOwner block;
        auto* form = new Form(QStringLiteral("TBlockPageTestWindow"));
        DravenorCalibrationPage page(form, Model::BModel);
        for (int row = 1; row <= 15; ++row)
            datalogger()->CalCoeffGrid->setCell(2, row, QString());

        // The setpoint read is given up on: its answer may come for 3 s yet.
        const QByteArray setpointRead = ModbusRtu::readRegisters(1, ModbusRtu::ReadInputRegisters, setpointFloat, 2);
        ASSERT_TRUE(block.session.ask({.bytes = setpointRead, .handler = [](const QString&) {}, .answerMs = 0}));
        Clock::advanceMs(1);
        block.session.tick();
        ASSERT_TRUE(block.session.holdingForLateAnswer());

        page.CheckBox7->setChecked(true);
        ASSERT_TRUE(page.beginRequests(block.session, mdiFrame()));
        int ticks = 0;
        const auto tick = [&](const QByteArray& came = {}) {
            Clock::advanceMs(tickMs);
            block.line->incoming += came;
            block.session.tick();
            page.carryOn(block.session, block.log, mdiFrame());
            ++ticks;
        };
        page.carryOn(block.session, block.log, mdiFrame());
        EXPECT_EQ(block.line->written, QList<QByteArray>{setpointRead}) << "asked while an answer may still come";
        tick();
        tick(c.owedAnswerComes ? readAnswer(setpointRead, 99.0f) : QByteArray());
        while (page.underway() && ticks < 100)
            tick();
        ASSERT_FALSE(page.underway());

        const QList<QByteArray> asked = block.line->written.mid(1);
        ASSERT_EQ(asked.size(), 15);
        EXPECT_EQ(ModbusRtu::registerAt(asked.front(), 2), parameterArea + 2 * 563);
        for (int row = 1; row <= 15; ++row) {
            const quint16 number = quint16((ModbusRtu::registerAt(asked.at(row - 1), 2) - parameterArea) / 2);
            EXPECT_EQ(datalogger()->CalCoeffGrid->cells(2, row), QStringLiteral("%1.50").arg(number)) << "row " << row;
        }
        delete form;
    }
}
