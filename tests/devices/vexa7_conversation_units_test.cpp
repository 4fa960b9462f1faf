// The thermometers on the Vexa-7's conversation whose units the program sets (the Vexa-7
// itself, the Cropico 3001, the Techne Accu-Temp II built on it, the ASL F150): what the
// units dialog changes while a measurement is on its way.

#include "devices/readouts/accutemp2_window.h"
#include "devices/readouts/f150_window.h"
#include "devices/switchbox/cropico3001_window.h"
#include "devices/switchbox/vexa7_window.h"
#include "forms/forms.h"
#include "sim/cropico3001_simulator.h"
#include "sim/fform_simulators.h"
#include "sim/reading_units.h"
#include "sim/vexa7_simulator.h"
#include "support/scripted_dialogs.h"
#include "support/started_program.h"
#include "timer_stepper.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Units dialog choices, as the grid names them.
enum Choice { Celsius, Fahrenheit, Kelvin, ProbeOutput };
const char* const choiceText[] = {"C", "F", "K", "Probe"};

class Vexa7ConversationUnitsTest : public StartedProgramTest {
protected:
    void SetUp() override
    {
        StartedProgramTest::SetUp();
        ASSERT_TRUE(cropicoSim.isOpen());
        ASSERT_TRUE(accuTempSim.isOpen());
        ASSERT_TRUE(f150Sim.isOpen());
        ASSERT_TRUE(vexa7Sim.isOpen());
    }
    // Places the window of the device on the port its simulator answers on, its timers run
    // by a stepper that first lets the instrument answer what it was sent.
    template <class Window>
    void open(const char* device, const char* port, PtySimulator& line)
    {
        Window* placed = placeWindow<Window>(QString::fromLatin1(device), QString::fromLatin1(port), &line);
        ASSERT_NE(placed, nullptr);
        window = placed;
        sim = &line;
        answerDuringWaits(line, window);
        stepper = std::make_unique<TimerStepper>(
            window, std::vector<std::pair<Timer*, std::function<void()>>>{
                        {placed->Timer1, [placed] { placed->pollTick(); }},
                        {placed->Timer2, [placed] { placed->Timer2Timer(); }}},
            500);
        stepper->beforeFiring = [this] { answered(*sim, *window); };
    }
    bool runUntil(const std::function<bool()>& done) { return stepper->runUntil(done); }
    QString cell(int col, int row) const { return window->StringGrid1->cells(col, row); }
    // The next reading the row is given: its value and its units.
    std::pair<QString, QString> nextReading(int row)
    {
        window->StringGrid1->setCell(1, row, QString());
        const bool came = runUntil([&] { return !cell(1, row).isEmpty(); });
        EXPECT_TRUE(came) << "row " << row;
        return {cell(1, row), cell(2, row)};
    }
    // What the simulated instrument gives for the row in those units: A0 reads 23.456 C,
    // B0 24.5 C, its probe output a Pt100's resistance or a thermocouple's millivolts.
    QString shownIn(int row, const QString& units) const
    {
        const double celsius = row == 1 ? 23.456 : 24.5;
        if (units == QLatin1String("Probe"))
            return QString::number(readingIn(probeOutput, celsius), 'f', 4);
        const ReadingUnit unit = units == QLatin1String("F")   ? ReadingUnit::Fahrenheit
                                 : units == QLatin1String("K") ? ReadingUnit::Kelvin
                                                               : ReadingUnit::Celsius;
        return QString::number(readingIn(unit, celsius), 'f', 3);
    }
    // Chooses the rows' units through the dialog where they differ, and runs until both rows
    // have been read in them.
    void setUnits(Choice a0, Choice b0)
    {
        const Choice units[] = {a0, b0};
        for (int row = 1; row <= 2; ++row)
            if (window->ChannelUnits[std::size_t(row - 1)] != units[row - 1])
                chooseUnitsInDialog(window, row, units[row - 1]);
        for (int row = 1; row <= 2; ++row) {
            const QString wanted = QString::fromLatin1(choiceText[units[row - 1]]);
            bool read = false;
            for (int turn = 0; turn < 3 && !read; ++turn)
                read = nextReading(row).second == wanted;
            ASSERT_TRUE(read) << "row " << row << " never read in " << wanted.toStdString();
        }
    }
    void close()
    {
        stepper.reset();
        scriptedDialogs().answerQuestion(DialogButton::Yes);
        window->Button5Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window = nullptr;
    }

    Cropico3001Simulator cropicoSim;
    AccuTemp2Simulator accuTempSim;
    F150Simulator f150Sim;
    Vexa7Simulator vexa7Sim;
    PtySimulator* sim = nullptr;
    ChannelListThermometer* window = nullptr;
    ReadingUnit probeOutput = ReadingUnit::Pt100Ohms;   // what B0's probe output read gives
    std::unique_ptr<TimerStepper> stepper;
};

TEST_F(Vexa7ConversationUnitsTest, AUnitChosenWhileAMeasurementIsOnItsWayAppliesFromTheNextOne)
{
    // The simulated instruments answer in the units they were last told, as the real ones
    // do: a reading shown in the wrong units shows a value that is not the instrument's.
    struct Case {
        const char* what;
        Choice a0Before;   // A0 in other units than Celsius, so B0's measurement for its
        Choice b0Before;   // probe output is taken in them
        const char* onItsWay;   // sent, its answer not yet read; null: B0's probe output read
        int row;
        Choice chosen;
        // The units of the row's next reading: those the request on its way was asked in,
        // or, when its answer is no reading, the units chosen.
        const char* shown;
    };
    const Case cases[] = {
        {"A0 measured in Kelvin, Fahrenheit chosen", Kelvin, ProbeOutput, "MEASURE:CHANNEL? A0", 1, Fahrenheit, "K"},
        {"B0 measured before its probe output, Celsius chosen", Fahrenheit, ProbeOutput, "MEASURE:CHANNEL? B0", 2,
         Celsius, "C"},
        {"B0's probe output read, Celsius chosen", Kelvin, ProbeOutput, nullptr, 2, Celsius, "Probe"},
    };
    struct Model {
        const char* device;
        std::function<void()> open;
        const char* probeRequest;   // B0's probe output read
        ReadingUnit probeOutput;
    };
    const Model models[] = {
        {"Dravenor Vexa-7", [&] { open<TVexa7Window>("Dravenor Vexa-7", "COM8", vexa7Sim); }, "FETCH:FRES?",
         ReadingUnit::Pt100Ohms},
        {"Cropico 3001", [&] { open<TCropico3001Window>("Cropico 3001", "COM9", cropicoSim); }, "FETCH:FRES?",
         ReadingUnit::Pt100Ohms},
        {"Techne Accu-Temp ll", [&] { open<TAccuTemp2Window>("Techne Accu-Temp ll", "COM5", accuTempSim); },
         "FETCH:FRES?", ReadingUnit::Pt100Ohms},
        {"ASL F150 Precision Thermometer",
         [&] { open<TF150Window>("ASL F150 Precision Thermometer", "COM6", f150Sim); }, "FETCH:VOLT?",
         ReadingUnit::ThermocoupleMillivolts},
    };
    for (const Model& model : models) {
        SCOPED_TRACE(model.device);
        model.open();
        ASSERT_NE(window, nullptr);
        probeOutput = model.probeOutput;
        window->Button1Click();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            setUnits(c.a0Before, c.b0Before);
            // The stepper stops once the request has gone out: its answer is read at the
            // window's next poll tick, after the choice.
            const QByteArray request = QByteArray(c.onItsWay ? c.onItsWay : model.probeRequest) + "\n\n";
            ASSERT_TRUE(runUntil([&] { return window->lastRequest() != request; }));
            ASSERT_TRUE(runUntil([&] { return window->lastRequest() == request; }));
            window->StringGrid1->setCell(1, c.row, QString());
            chooseUnitsInDialog(window, c.row, c.chosen);

            const auto [value, units] = nextReading(c.row);
            EXPECT_EQ(units, QString::fromLatin1(c.shown));
            EXPECT_EQ(value, shownIn(c.row, units)) << "shown in " << units.toStdString();
            // The next measurement is asked, and shown, in the units chosen.
            const auto [nextValue, nextUnits] = nextReading(c.row);
            EXPECT_EQ(nextUnits, QString::fromLatin1(choiceText[c.chosen]));
            EXPECT_EQ(nextValue, shownIn(c.row, nextUnits));
        }
        close();
    }
}

}
