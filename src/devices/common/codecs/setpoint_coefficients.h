#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// The calibration of a setpoint source: the value sent for a nominal setpoint x is
// A·x³ + B·x² + C·x + D. The defaults send x itself.
struct SetpointCoefficients {
    double A = 0;
    double B = 0;
    double C = 1;
    double D = 0;

    double corrected(double x) const { return x * x * x * A + x * x * B + x * C + D; }
    bool operator==(const SetpointCoefficients&) const = default;
};

// A coefficient file: four lines A, B, C, D in the general number format with the
// locale's decimal separator, each ending in CR LF.
QByteArray coefficientFileBytes(const SetpointCoefficients& coefficients);
// The four values of a file's bytes, or none when it holds fewer than four lines or
// one of them is no number: a file is taken whole or not at all.
std::optional<SetpointCoefficients> coefficientsFromFile(const QByteArray& bytes);
// The four values of the four box texts A, B, C, D; otherwise the index of the
// first text that is no number.
struct CoefficientEntry {
    std::optional<SetpointCoefficients> coefficients;
    int firstInvalid = -1;
};
CoefficientEntry coefficientsFromTexts(const QStringList& texts);
