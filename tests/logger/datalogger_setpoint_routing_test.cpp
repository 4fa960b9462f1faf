#include "datalogger_test_support.h"

#include "app/window_registration.h"
#include "logger/datalogger_setpoint_listener.h"

// A setpoint typed into the shared dialog becomes the test's setpoint only when it was
// typed for the window the datalogger steps, never for a bath on a similar port.
class SetpointRoutingTest : public DataloggerTest {
protected:
    void SetUp() override
    {
        DataloggerTest::SetUp();
        registerWindowClasses();
        onCom1 = window(FakeBathClass, 3, QStringLiteral("COM1"));
        onCom1->addRow(QStringLiteral("Setpoint"), QStringLiteral("25"));
        onCom10 = window(FakeBathClass, 4, QStringLiteral("COM10"));
        onCom10->addRow(QStringLiteral("Setpoint"), QStringLiteral("40"));
    }
    FakeInstrumentWindow* onCom1 = nullptr;
    FakeInstrumentWindow* onCom10 = nullptr;
};

TEST_F(SetpointRoutingTest, OnlyTheSetpointChannelWindowSetsTheTestSetpoint)
{
    ASSERT_TRUE(dataloggerTakesSetpointFrom);
    // Without a datalogger every typed setpoint is the current one.
    EXPECT_TRUE(dataloggerTakesSetpointFrom(onCom10));

    makeDatalogger();
    datalogger->CollectDeviceReadings();
    EXPECT_FALSE(dataloggerTakesSetpointFrom(onCom1)) << "no setpoint channel chosen yet";

    const int com1Row = column(0).indexOf(QStringLiteral("1 Bath  Setpoint COM1")) + 1;
    ASSERT_GT(com1Row, 0) << column(0).join(QStringLiteral(" | ")).toStdString();
    datalogger->SetpointChannel = com1Row;
    datalogger->CollectDeviceReadings();
    EXPECT_TRUE(dataloggerTakesSetpointFrom(onCom1));
    EXPECT_FALSE(dataloggerTakesSetpointFrom(onCom10));
}
