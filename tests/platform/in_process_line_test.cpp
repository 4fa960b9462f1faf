#include "devices/common/codecs/ei_bisynch.h"
#include "platform/port_names.h"
#include "platform/serial_port.h"
#include "sim/bisynch_modbus_models.h"
#include "sim/in_process_line.h"
#include "sim/model_simulator.h"
#include "sim/setpoint_models.h"
#include "sim/switchbox_models.h"
#include "support/test_environment.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <functional>

// An instrument on a line inside the program answers what the same instrument on a
// pseudo-terminal answers, byte for byte, however the bytes are cut into writes.
namespace {

class InProcessLineTest : public ProgramTest {
protected:
    void TearDown() override { clearTestComMappings(); }

    // What the model, as setUp leaves it, answers to the writes, in process and on a
    // pseudo-terminal.
    template <class Model>
    std::pair<QByteArray, QByteArray> answers(const QList<QByteArray>& writes,
                                              const std::function<void(Model&)>& setUp = [](Model&) {})
    {
        Model model;
        setUp(model);
        InProcessLine line(&model);
        EXPECT_TRUE(line.open(QStringLiteral("COM5")));
        QByteArray inProcess;
        for (const QByteArray& bytes : writes) {
            EXPECT_TRUE(line.write(bytes));
            inProcess += line.read(line.bytesWaiting());
        }

        ModelSimulator<Model> sim;
        sim.change(setUp);
        mapComNameForTest("COM5", sim.devicePath());
        SerialPort port;
        EXPECT_TRUE(port.open(QStringLiteral("COM5")));
        EXPECT_TRUE(port.configure({9600, 8, 'N', 1}));
        qsizetype heard = 0;
        for (const QByteArray& bytes : writes) {
            EXPECT_TRUE(port.write(bytes));
            heard += bytes.size();
            EXPECT_TRUE(sim.waitForBytes(int(heard)));
        }
        // Every reply is in the port once the last request is counted.
        QByteArray onPty;
        waitUntil([&] {
            onPty += port.read(4096);
            return onPty.size() >= inProcess.size();
        });
        onPty += port.read(4096);
        return {inProcess, onPty};
    }
};

TEST_F(InProcessLineTest, AnswersAsThePseudoTerminalSimulatorDoes)
{
    using namespace EiBisynch;
    // Binary frames cut by length, with noise before a frame and a frame split over writes.
    const QByteArray pv = poll("PV");
    const auto [ei, eiOnPty] = answers<EiBisynchInstrument>(
        {"xx" + pv.left(3), pv.mid(3) + poll("SL"), write("SL", "30.0"), poll("SL")}, [](EiBisynchInstrument& m) {
            m.setValue(defaultAddress, "PV", "23.5");
            m.setValue(defaultAddress, "SL", "25.0");
        });
    EXPECT_EQ(ei, eiOnPty);
    EXPECT_EQ(ei.count(Stx), 3);
    EXPECT_TRUE(ei.contains(QByteArray(1, Ack) + Stx + "SL30.0"));
    // A two-byte terminator split over writes, two requests in one write.
    const auto [tempmaster, tempmasterOnPty] =
        answers<TempmasterInstrument>({"INPUT B\n", "\rMEASURE\n\rUNI", "TS F\n\rMEASURE\n\r"});
    EXPECT_EQ(tempmaster, tempmasterOnPty);
    EXPECT_EQ(tempmaster, QByteArray("0\r0+24.500\r0\r0+76.100\r"));
    // An answer to a set command that comes late, behind the next reply: the model
    // keeps it between requests.
    const auto [hart, hartOnPty] = answers<Hart7012Instrument>({"s=50\r", "t\r"}, [](Hart7012Instrument& m) {
        m.answerSetpoints(SetpointInstrument::SetpointAnswer::AfterNextReply, "s=50\r\n");
    });
    EXPECT_EQ(hart, hartOnPty);
    EXPECT_EQ(hart, QByteArray("t: 20.000 C\r\ns=50\r\n"));
}

TEST_F(InProcessLineTest, AClosedLineTakesNothingAndALineWithoutInstrumentDoesNotOpen)
{
    SwitchboxInstrument box;
    InProcessLine line(&box);
    EXPECT_FALSE(line.write("C03R"));
    EXPECT_EQ(box.selectedRelay(), 0);
    ASSERT_TRUE(line.open(QStringLiteral("COM5")));
    EXPECT_TRUE(line.write("C03RC0"));
    EXPECT_EQ(box.selectedRelay(), 3);
    line.close();
    EXPECT_FALSE(line.write("4R"));
    EXPECT_EQ(box.selectedRelay(), 3);

    InProcessLine nothing;
    EXPECT_FALSE(nothing.open(QStringLiteral("COM5")));
}

} // namespace
