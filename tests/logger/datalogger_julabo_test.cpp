#include "datalogger_test_support.h"

#include "devices/baths/julabo_bath_window.h"
#include "devices/common/frames/instrument_window_host.h"
#include "platform/port_names.h"
#include "sim/julabo_simulator.h"

#include <QCoreApplication>

namespace {

// A real Julabo bath window on its simulator, read by a real datalogger.
class DataloggerJulaboTest : public DataloggerTest {
protected:
    void SetUp() override
    {
        DataloggerTest::SetUp();
        instrumentWindowHost() = {};
        frame->show();
        sim = std::make_unique<JulaboSimulator>(21.25, 30.0);
        ASSERT_TRUE(sim->isOpen());
        sim->setDriftStep(0);
        mapComNameForTest(QStringLiteral("COM5"), sim->devicePath());

        // As the interface window creates and fills it.
        bath = new TJulaboBathWindow();
        bath->setTag(frame->mdiChildCount());
        bath->setCaption(QStringLiteral("Julabo Calibration Bath on COM5"));
        bath->Panel1->setCaption(QStringLiteral("COM5"));
        bath->StringGrid1->setRowCount(3);
        bath->StringGrid1->setCell(0, 1, PropertyCaptions[32].current);
        bath->StringGrid1->setCell(0, 2, PropertyCaptions[31].current);
        makeDatalogger();
    }

    void TearDown() override
    {
        delete bath.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        clearTestComMappings();
        sim.reset();
        DataloggerTest::TearDown();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        instrumentWindowHost() = {};
    }

    void tickAfterRequest(int n)
    {
        ASSERT_TRUE(sim->waitForRequests(n)) << "request " << n << " never came";
        bath->BlockTimerTimer();
    }

    std::unique_ptr<JulaboSimulator> sim;
    QPointer<TJulaboBathWindow> bath;
};

TEST_F(DataloggerJulaboTest, TheBathsReadingsBecomeLiveChannelsAndTheTestSetpointReachesTheBath)
{
    datalogger->SetpointChannel = 1;
    datalogger->SendSetpoint = true;
    CurrentSetpoint = 45.5;
    bath->Button1Click();
    tickAfterRequest(1);   // in_pv_00: the reading is stored and handed over

    EXPECT_EQ(column(0), (QStringList{"1 Bath  Setpoint COM5", "2 Bath  Proc Var COM5"}));
    EXPECT_EQ(cell(1, 2), QStringLiteral("21.250000"));
    EXPECT_EQ(column(5), (QStringList{"", "*"}));
    EXPECT_EQ(column(6), (QStringList{"FALSE", "TRUE"}));
    EXPECT_EQ(column(7), (QStringList{"TRUE", "FALSE"}));
    EXPECT_EQ(bath->Edit1->text(), QStringLiteral("45.5"));

    // The bath gets the setpoint with the next command of its cycle.
    ASSERT_TRUE(sim->waitForRequests(2));
    EXPECT_EQ(sim->requests().value(1), QByteArray("out_sp_00 45.5"));
    EXPECT_EQ(sim->setpoint(), 45.5);
}

} // namespace
