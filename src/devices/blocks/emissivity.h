#pragma once

#include <QString>
#include <optional>

class Label;

// Compensation of a required source temperature for an infrared thermometer whose
// emissivity setting differs from the source's: temperatures become radiance signals
// by the Sakuma-Hattori equation in its Planck form, the signals are mixed by the two
// emissivities with the reflected laboratory temperature, and the mixed signal is
// turned back into a temperature.
namespace Emissivity {

constexpr double c2 = 14387.752;    // second radiation constant, micrometre kelvin
constexpr double a = 9.364;         // spectral constant, micrometres
constexpr double b = 178.4;         // spectral constant, micrometre kelvin
constexpr double kelvinOffset = 273.15;

// The signal of a temperature in degrees Celsius, and its inverse; none where the
// arithmetic fails (an overflow, a division by zero, the logarithm of a number that
// is not positive).
std::optional<double> signalOf(double celsius);
std::optional<double> temperatureOf(double signal);

// The four entries as typed, numbers in the locale's format.
struct Entries {
    QString sourceEmissivity;
    QString uutEmissivity;
    QString reflectedTemperature;
    QString requiredTemperature;
};

// The four results as shown: signals "0.000000", the compensated temperature "0.000";
// "Error" for each result not reached. When the computation stopped, failedEntry holds
// the text of the entry read last, which the message names.
struct Compensation {
    QString sourceSignal;
    QString reflectedSignal;
    QString combinedSignal;
    QString compensatedTemperature;
    std::optional<QString> failedEntry;

    // failedEntry + " is not a valid number."; empty when nothing failed.
    QString message() const;
};

Compensation compensate(const Entries& entries);

// The labels of an "emissivity" page that show the four results.
struct ResultLabels {
    Label* sourceSignal;
    Label* reflectedSignal;
    Label* combinedSignal;
    Label* compensatedTemperature;
};

// "Calculate": the results shown in their labels and, when the computation stopped, the
// error box naming the entry read last. Nothing else of the window changes.
void showCompensation(const Entries& entries, const ResultLabels& labels);

}
