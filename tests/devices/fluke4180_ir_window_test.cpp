/*
 * Drives the IR calibrator window against a simulated well, first as a running instrument and then
 * as a calculator. One test starts polling and follows the commands, the displayed reading and a
 * setpoint that goes out between two polls. The other uses the emissivity page, which computes
 * from its entries without a Start. Both call placeCalibrator before they touch the window or the
 * simulator.
 */
#include "devices/baths/fluke4180_ir_window.h"
#include "forms/forms.h"
#include "locale_guard.h"
#include "platform/clock.h"
#include "sim/fluke_well_simulator.h"
#include "support/placed_instrument.h"
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>

namespace {

class Fluke4180Test : public PlacedInstrumentTest<TFluke4180IRWindow, FlukeWellSimulator> {
protected:
    void placeCalibrator()
    {
        // The first number is the temperature the well reports, the second its setpoint: 99.5
        // comes back as the reading in row 2.
        placeInstrument(QStringLiteral("Fluke 418x IR Calibrator"), std::make_unique<FlukeWellSimulator>(99.5, 100.0));
    }
};

TEST_F(Fluke4180Test, StartSwitchesTheOutputOnThenAlternatesSetpointAndProcessValue)
{
    // With a comma as decimal separator the cell reads 99,500C, yet a typed 37,5 has to leave as
    // 37.5.
    LocaleGuard comma(QLatin1Char(','));
    placeCalibrator();
    EXPECT_EQ(window->Panel2->caption(), QStringLiteral("Fluke 418x IR Calibrator"));
    EXPECT_FALSE(window->CheckBox1->checked());
    sim->setUnit("C");
    const qint64 before = Clock::monotonicMs();
    window->Button1Click();
    EXPECT_GE(Clock::monotonicMs() - before, 1000);
    EXPECT_EQ(*window->port().lineSettings(), (LineSettings{2400, 8, 'N', 1}));
    ASSERT_TRUE(sim->waitForRequests(2));
    EXPECT_TRUE(sim->receivedText().startsWith("OUTP:STAT 1\r\nSOUR:SPO?\r\n"));
    EXPECT_TRUE(sim->outputOn());
    pollUntilRequests(5);
    // Request 0 is the switch-on command, so mid(1, 4) holds two whole cycles of setpoint and
    // reading.
    EXPECT_EQ(sim->requests().mid(1, 4), (QList<QByteArray>{"SOUR:SPO?", "SOUR:SENS:DATA?", "SOUR:SPO?", "SOUR:SENS:DATA?"}));
    // A unit after the number is shown with it; the units column stays empty.
    EXPECT_EQ(window->StringGrid1->cells(1, 2), QStringLiteral("99,500C"));
    EXPECT_EQ(window->StringGrid1->cells(2, 2), QString());

    typeSetpointInDialog(window, QStringLiteral("37,5"));
    const QList<QByteArray> after = pollPast("SOUR:SPO 37.5", 1);
    ASSERT_EQ(after.size(), 1);
    // The prefix fits both queries, because which one follows the setpoint depends on where the
    // cycle stood.
    EXPECT_TRUE(after[0].startsWith("SOUR:S")) << after[0].toStdString();
    EXPECT_DOUBLE_EQ(sim->setpoint(), 37.5);
    // Ten characters do not fit "SOUR:SPO " and CR LF in the command buffer.
    typeSetpointInDialog(window, QStringLiteral("37,5000001"));
    // Three more requests give a wrongly sent setpoint time to show up in the simulator.
    pollUntilRequests(sim->requestCount() + 3);
    EXPECT_DOUBLE_EQ(sim->setpoint(), 37.5);
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")).size(), 1);
}

TEST_F(Fluke4180Test, TheEmissivityPageCompensatesAndNamesTheEntryItCannotRead)
{
    placeCalibrator();
    window->Button5Click();
    EXPECT_EQ(window->Notebook1->activePage(), QStringLiteral("emissivity"));
    EXPECT_EQ(window->Panel2->caption(), QStringLiteral("Fluke 418x IR Calibrator - Emissivity Compensation"));
    for (Label* result : {window->Label15, window->Label20, window->Label16, window->Label13})
        EXPECT_EQ(result->caption(), QString());
    window->Button6Click();
    EXPECT_EQ(window->Label15->caption(), QStringLiteral("0.020292"));
    EXPECT_EQ(window->Label20->caption(), QStringLiteral("0.007697"));
    EXPECT_EQ(window->Label16->caption(), QStringLiteral("0.020822"));
    EXPECT_EQ(window->Label13->caption(), QStringLiteral("102.547"));
    EXPECT_TRUE(scriptedDialogs().texts().isEmpty());

    // The unreadable entry leaves Label15 at its value and turns the other three results into
    // Error, with one dialog for all three.
    window->Edit6->setText(QStringLiteral("2x"));
    window->Button6Click();
    EXPECT_EQ(window->Label15->caption(), QStringLiteral("0.020292"));
    for (Label* result : {window->Label20, window->Label16, window->Label13})
        EXPECT_EQ(result->caption(), QStringLiteral("Error"));
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("error")), QStringList{QStringLiteral("2x is not a valid number.")});
}

}
