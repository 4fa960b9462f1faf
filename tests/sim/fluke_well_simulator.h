#pragma once

#include "sim/setpoint_models.h"
#include "sim/setpoint_simulator.h"

// A Fluke or Hart well, furnace, bath or infrared calibrator on a pseudo-terminal (its
// answers: FlukeWellInstrument). The SCPI models end their requests with CR LF, the
// models of the letter commands with CR.
class FlukeWellSimulator : public SetpointModelSimulator<FlukeWellInstrument> {
public:
    static constexpr const char* scpiEnd = "\r\n";
    static constexpr const char* letterEnd = "\r";

    explicit FlukeWellSimulator(double temperature = 20.0, double setpoint = 20.0, const QByteArray& terminator = scpiEnd)
        : SetpointModelSimulator(temperature, setpoint, terminator)
    {
    }

    static constexpr double referenceOffset = FlukeWellInstrument::referenceOffset;
    static constexpr double userInput = FlukeWellInstrument::userInput;
    static constexpr double probeOutput = FlukeWellInstrument::probeOutput;

    void setUnit(const QByteArray& unit)
    {
        change([&](FlukeWellInstrument& m) { m.unit = unit; });
    }
    bool outputOn() { return read([](const FlukeWellInstrument& m) { return m.outputOn; }); }
};

// The letter-command models: Hart wells, furnace, surface-probe calibrator, 9173.
class HartWellSimulator : public FlukeWellSimulator {
public:
    explicit HartWellSimulator(double temperature = 20.0, double setpoint = 20.0)
        : FlukeWellSimulator(temperature, setpoint, letterEnd)
    {
    }
};
