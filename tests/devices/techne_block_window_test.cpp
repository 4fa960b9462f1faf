/*
 * Drives the Techne block window against a simulated instrument and checks both ends: the bytes
 * the simulator received and the text the window shows. A test places the window, may enter a
 * setpoint, starts it with Button1Click and then polls until enough requests have gone out. The
 * click itself sends the first request, so polling carries on from there. Time is read from Clock,
 * which exposes the 20 ms spent on a sent byte.
 */
#include "devices/blocks/techne_block_window.h"
#include "forms/forms.h"
#include "locale_guard.h"
#include "platform/clock.h"
#include "sim/text_block_simulator.h"
#include "support/placed_instrument.h"

#include <gtest/gtest.h>

namespace {

class TechneBlockWindowTest : public PlacedInstrumentTest<TTechneBlockWindow, TextBlockSimulator> {
protected:
    void place(const QString& deviceName)
    {
        placeInstrument(deviceName, std::make_unique<TextBlockSimulator>(TextBlockSimulator::Model::Techne, 37.5, 20));
    }
};

TEST_F(TechneBlockWindowTest, WithoutASetpointOnlyTheTemperatureIsAskedEachBytePaced)
{
    // With a decimal comma in force the grid must show 37,50, while Label197 keeps the point of
    // the raw reply, TB37.50.
    LocaleGuard comma(QLatin1Char(','));
    place(QStringLiteral("Techne Block"));
    EXPECT_FALSE(window->CheckBox1->checked());
    const qint64 before = Clock::monotonicMs();
    window->Button1Click();
    // One byte, 20 ms after it.
    EXPECT_EQ(Clock::monotonicMs() - before, 20);
    EXPECT_EQ(*window->port().lineSettings(), (LineSettings{9600, 8, 'N', 1}));
    EXPECT_FALSE(window->port().rtsRaised());
    pollUntilRequests(4);
    EXPECT_EQ(sim->requests().mid(0, 4), (QList<QByteArray>{"T", "T", "T", "T"}));
    EXPECT_EQ(window->StringGrid1->cells(1, 2), QStringLiteral("37,50"));
    EXPECT_EQ(window->StringGrid1->cells(2, 2), QStringLiteral("CEL"));
    EXPECT_EQ(window->Label197->caption(), QStringLiteral("TB37.50"));
    EXPECT_TRUE(window->StringGrid1->cells(1, 1).isEmpty());
}

TEST_F(TechneBlockWindowTest, TheSetpointGoesOutEverySecondStepWithTheModelsLetterAndIsEchoedIntoRowOne)
{
    const struct {
        const char* device;
        bool hSeries;
        QByteArray command;
    } cases[] = {
        {"Techne Block", false, "o+0050.00"},
        {"Techne H-Block", true, "S+0050.00"},
        {"Techne Tecal-F", false, "o+0050.00"},
        {"Techne TU20xx", false, "o+0050.00"},
    };
    int port = 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        placeInstrument(QString::fromLatin1(c.device),
                        std::make_unique<TextBlockSimulator>(TextBlockSimulator::Model::Techne, 37.5, 20),
                        QStringLiteral("COM%1").arg(port++));
        EXPECT_EQ(window->CheckBox1->checked(), c.hSeries);
        window->Edit1->setText(QStringLiteral("50"));
        window->Button1Click();
        const qint64 before = Clock::monotonicMs();
        pollUntilRequests(4);
        EXPECT_EQ(sim->requests().mid(0, 4), (QList<QByteArray>{"T", c.command, "T", c.command}));
        // The simulator was built with a setpoint of 20, so 50 proves that a command arrived and
        // was parsed.
        EXPECT_DOUBLE_EQ(sim->setpoint(), 50);
        EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("50.00"));
        EXPECT_EQ(window->Label199->caption(), QString::fromLatin1(c.command.mid(1)));
        // Two commands counted as eleven bytes each, at 20 ms a byte, give 440 ms. This is a lower
        // bound: the T between them takes time too.
        EXPECT_GE(Clock::monotonicMs() - before, 2 * 11 * 20);
        window->close();
    }
}

TEST_F(TechneBlockWindowTest, TenSecondsOfSilenceShowMissingRowsAndSendTheSameCommandAgain)
{
    place(QStringLiteral("Techne Block"));
    window->Edit1->setText(QStringLiteral("50"));
    window->Button1Click();
    // In the order checked above (T, setpoint, T) the silence begins after a temperature query.
    pollUntilRequests(3);
    silence();
    expectSilenceRestartsWithTheSameRequest();
}

}
