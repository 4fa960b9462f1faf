#include "devices/baths/hart_furnace_window.h"
#include "devices/baths/hart_surface_probe_window.h"
#include "forms/forms.h"
#include "sim/fluke_well_simulator.h"
#include "support/placed_instrument.h"

#include <gtest/gtest.h>

namespace {

using SetpointAnswer = SetpointSimulator::SetpointAnswer;

class HartFurnaceTest : public PlacedInstrumentTest<FlukeWellWindow, HartWellSimulator> {
protected:
    void placeFurnace(const QString& name)
    {
        placeInstrument(name, std::make_unique<HartWellSimulator>(21.5, 30.0));
    }
    QString cell(int col, int row) const { return window->StringGrid1->cells(col, row); }
};

TEST_F(HartFurnaceTest, TheFurnaceAsksTThenSAndAStartGoesOnWithTheAlternation)
{
    placeFurnace(QStringLiteral("Fluke 9150 Furnace"));
    ASSERT_NE(dynamic_cast<THartFurnaceWindow*>(window), nullptr);
    EXPECT_EQ(window->Panel2->caption(), QStringLiteral("Fluke 9150 Furnace"));
    window->Button1Click();
    EXPECT_EQ(window->Panel2->caption(), QStringLiteral("Fluke 9150 Furnace - Interface"));
    EXPECT_EQ(*window->port().lineSettings(), (LineSettings{2400, 8, 'N', 1}));
    pollUntilRequests(4);
    EXPECT_EQ(sim->requests().mid(0, 4), (QList<QByteArray>{"t", "s", "t", "s"}));
    // Each answer in its own row, each with its own unit letter.
    EXPECT_EQ(cell(1, 2), QStringLiteral("21.500"));
    EXPECT_EQ(cell(2, 2), QStringLiteral("C"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("30.000"));
    EXPECT_EQ(cell(2, 1), QStringLiteral("C"));
    // Commands are not logged, replies are.
    for (const QString& line : logLines())
        EXPECT_FALSE(line.endsWith(QLatin1Char('\r'))) << line.toStdString();

    // Start while an answer is awaited: the other query goes first, its answer to its own row.
    for (const QByteArray& awaited : {QByteArray("t"), QByteArray("s")}) {
        // A loaded machine may let a tick go by without an answer: poll until the awaited query.
        // The last request sent must have been heard before it is taken for the one awaited.
        settle();
        for (int i = 0; i < 10 && sim->requests().last() != awaited; ++i)
            pollUntilRequests(sim->requestCount() + 1);
        ASSERT_EQ(sim->requests().last(), awaited);
        window->StringGrid1->setCell(1, 1, QString());
        window->StringGrid1->setCell(1, 2, QString());
        const int before = sim->requestCount();
        window->Button1Click();
        pollUntilRequests(before + 1);
        const QByteArray other = awaited == "t" ? "s" : "t";
        EXPECT_EQ(sim->requests().at(before), other);
        runWindow(window, 1000);
        EXPECT_EQ(cell(1, other == "s" ? 1 : 2), other == "s" ? QStringLiteral("30.000") : QStringLiteral("21.500"));
    }

    window->Panel1Click();
    EXPECT_EQ(window->Panel2->caption(), QStringLiteral("HART Furnace - Interface"));
    window->Button7Click();
    EXPECT_EQ(window->Panel2->caption(), QStringLiteral("Fluke 9150 Furnace - Channel Data"));
    EXPECT_FALSE(window->Button5->visible());
    window->Button5Click();
    EXPECT_EQ(window->Notebook1->activePage(), QStringLiteral("Controls"));
}

TEST_F(HartFurnaceTest, TheSurfaceProbeCalibratorsAnswerToASetpointIsPurgedNotFiledAsAReading)
{
    placeFurnace(QStringLiteral("Hart Surface Probe Calibrator"));
    ASSERT_NE(dynamic_cast<THartSurfaceProbeWindow*>(window), nullptr);
    EXPECT_EQ(window->Panel2->caption(), QStringLiteral("HART Surface Probe Calibrator"));
    // It answers a setpoint with the value alone, which would read as the next poll's answer.
    sim->answerSetpoints(SetpointAnswer::AtOnce, "50.00\r\n");
    answerDuringWaits(*sim, window);
    window->Button1Click();
    EXPECT_EQ(window->Panel2->caption(), QStringLiteral("HART Surface Probe Calibrator - Interface"));
    pollUntilRequests(3);
    typeSetpointInDialog(window, QStringLiteral("50"));
    QStringList seen;
    for (int i = 0; i < 8; ++i) {
        runWindow(window, 1000);
        settle();
        seen << cell(1, 1) + QLatin1Char('/') + cell(1, 2);
    }
    EXPECT_TRUE(sim->requests().contains("s=50"));
    EXPECT_DOUBLE_EQ(sim->setpoint(), 50.0);
    EXPECT_EQ(cell(1, 1), QStringLiteral("50.000"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("21.500"));
    for (const QString& pair : seen)
        EXPECT_FALSE(pair.split(QLatin1Char('/')).contains(QStringLiteral("50.00"))) << pair.toStdString();

    window->Button2Click();
    EXPECT_EQ(window->Panel2->caption(), QStringLiteral("HART Surface Probe Calibrator - Channel Graph"));
    window->Panel1Click();
    EXPECT_EQ(window->Panel2->caption(), QStringLiteral("HART Surface Probe Calibrator - Interface"));
}

}
