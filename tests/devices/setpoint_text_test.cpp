// The windows that put the setpoint text itself into their command: only a plain
// decimal number goes out; anything else typed in the setpoint dialog is refused as
// no number and never sent, so a text can't carry a second command to the instrument.

#include "devices/common/frames/instrument_window.h"
#include "forms/forms.h"
#include "locale_guard.h"
#include "services/text_tables.h"
#include "sim/fluke_well_simulator.h"
#include "sim/hart7012_simulator.h"
#include "sim/julabo_simulator.h"
#include "sim/mensor_simulator.h"
#include "sim/vwr_simulator.h"
#include "support/placed_instrument.h"
#include "support/scripted_dialogs.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

struct TextSender {
    const char* name;
    const char* device;
    std::function<std::unique_ptr<SetpointSimulator>()> simulator;
    QByteArray prefix;   // the setpoint command up to the number
};

template <class Simulator>
std::function<std::unique_ptr<SetpointSimulator>()> simulatorOf(double reading, double setpoint)
{
    return [=] { return std::make_unique<Simulator>(reading, setpoint); };
}

class SetpointTextTest : public PlacedInstrumentTest<InstrumentWindow, SetpointSimulator>,
                         public ::testing::WithParamInterface<TextSender> {
protected:
    void SetUp() override
    {
        PlacedInstrumentTest::SetUp();
        placeInstrument(QString::fromLatin1(GetParam().device), GetParam().simulator());
        window->startButton->click();
        pollUntilRequests(2);
    }
    // Polls until the instrument has heard the command, or 90 s of program time: the
    // Julabo's cycle, three of whose commands get no answer, takes some 40 s.
    bool heardWithin90s(const QByteArray& command)
    {
        for (int i = 0; i < 90 && !sim->receivedText().contains(command); ++i) {
            runWindow(window, 1000);
            settle();
        }
        return sim->receivedText().contains(command);
    }
};

TEST_P(SetpointTextTest, OnlyAPlainDecimalNumberIsSent)
{
    const QByteArray prefix = GetParam().prefix;
    // The dialog refuses, naming the instrument, every text the window would: nothing it
    // takes is refused once it closed.
    const QString refusal = MessageTexts[27].current + QLatin1Char('\n') + window->caption();
    const QString refused[] = {
        QStringLiteral("25;*RST"),            // a second command after the number
        QStringLiteral("30") + QChar(0x7F),   // DEL
        QStringLiteral("1e3"),
        QStringLiteral("+"),
        QStringLiteral("25,5"),               // a comma where the separator is a point
    };
    for (const QString& text : refused) {
        SCOPED_TRACE(text.toStdString());
        scriptedDialogs().clear();
        const int before = sim->requestCount();
        EXPECT_FALSE(typeSetpointInDialog(window, text));
        // A whole cycle of the longest (five steps): the step that would have sent it is in it.
        pollUntilRequests(before + 5);
        EXPECT_GE(sim->requestCount(), before + 5);
        EXPECT_FALSE(sim->receivedText().contains(prefix + text.toLatin1()));
        EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")), QStringList{refusal});
    }
    // Blanks around the number are not sent.
    scriptedDialogs().clear();
    EXPECT_TRUE(typeSetpointInDialog(window, QStringLiteral(" 24 ")));
    EXPECT_TRUE(heardWithin90s(prefix + "24"));
    EXPECT_FALSE(sim->receivedText().contains(prefix + " 24"));
    EXPECT_TRUE(scriptedDialogs().texts().isEmpty()) << scriptedDialogs().texts().join(u'|').toStdString();
    EXPECT_FALSE(sim->receivedText().contains("RST"));
    EXPECT_FALSE(sim->receivedText().contains('\x7F'));

    // The locale's separator goes out as each window writes it: a point.
    LocaleGuard comma(QLatin1Char(','));
    scriptedDialogs().clear();
    typeSetpointInDialog(window, QStringLiteral("25,5"));
    EXPECT_TRUE(heardWithin90s(prefix + "25.5"));
    EXPECT_DOUBLE_EQ(sim->setpoint(), 25.5);
    EXPECT_TRUE(scriptedDialogs().texts().isEmpty());
}

const TextSender textSenders[] = {
    {"Fluke6109", "Fluke 6109A/7109A Portable Bath", simulatorOf<FlukeWellSimulator>(24.5, 25.0), "SOUR:SPO "},
    {"Hart7012", "Hart 7012 Calibration Bath", simulatorOf<Hart7012Simulator>(25.437, 30.0), "s="},
    {"Vwr", "VWR Water Bath", simulatorOf<VwrSimulator>(21.5, 30.0), "S "},
    {"Mensor", "Mensor CPC3000", simulatorOf<MensorSimulator>(101.325, 20.0), "Setpt "},
    {"Julabo", "Julabo Calibration Bath", simulatorOf<JulaboSimulator>(21.25, 30.0), "out_sp_00 "},
    {"HartWell", "Fluke 9142P Well", simulatorOf<HartWellSimulator>(25.0, 30.0), "s="},
    {"HartFurnace", "Fluke 9150 Furnace", simulatorOf<HartWellSimulator>(25.0, 30.0), "s="},
    {"Well9173", "Fluke 9173 Well", simulatorOf<HartWellSimulator>(25.0, 30.0), "s "},
    {"Infrared418x", "Fluke 418x IR Calibrator", simulatorOf<FlukeWellSimulator>(25.0, 30.0), "SOUR:SPO "},
};

INSTANTIATE_TEST_SUITE_P(TextSenders, SetpointTextTest, ::testing::ValuesIn(textSenders),
                         [](const ::testing::TestParamInfo<TextSender>& info) { return std::string(info.param.name); });

} // namespace
