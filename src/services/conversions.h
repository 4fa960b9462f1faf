#pragma once

#include <array>

// Conversions of a reference standard's raw reading into a temperature in °C.
// None of them returns NaN or infinity: each failure gives the value documented
// beside the function, which callers show and log like a reading.

// Returned by ItsTemperatureFromResistance when it cannot convert.
inline constexpr double kIts90ConversionFailed = -2000.0;
// Returned by CallendarVanDusenInverse when it cannot convert.
inline constexpr double kCallendarVanDusenFailed = -6000.0;

// Temperature from a thermocouple EMF in mV by the NIST ITS-90 inverse polynomial
// of `type` ('B', 'E', 'J', 'K', 'N', 'R', 'S', 'T', upper case). The range is
// picked by the EMF alone and has no limits: an EMF beyond the type's published
// span is converted with the outermost polynomial. Where the published R and S
// ranges overlap, the higher (more accurate) one is used. Any other type returns
// the EMF unchanged.
// Never fails: when a term or the running sum overflows (or the EMF is not
// finite), the sum of the terms added before it is returned.
double ThermocoupleToTemperature(char type, double emfMillivolts);

// The coefficients c0 to c10 ThermocoupleToTemperature sums, by row: 0-1 B, 2-3 E,
// 4-6 J, 7-9 K, 10-12 N, 13-16 R, 17-20 S, 21-22 T, each type's ranges in rising
// order, as published; row 23 is the identity.
using ThermocoupleInverseCoefficients = std::array<std::array<double, 11>, 24>;
const ThermocoupleInverseCoefficients& thermocoupleInverseTable();

// Temperature of a Callendar-Van Dusen resistance thermometer with coefficients
// a, b, c (c applies below 0 °C only) and ice-point resistance r0.
// At or above r0 the quadratic is solved in closed form; below r0 the quartic is
// solved by Newton's method to better than 1e-9 °C.
// Returns kCallendarVanDusenFailed (-6000) when an input is not finite, r0 or the
// resistance is 0 or below, b is 0 at or above r0, the equation has no real
// solution or Newton's method does not converge.
double CallendarVanDusenInverse(double a, double b, double c, double r0, double resistance);

// Calibration of an ITS-90 standard platinum resistance thermometer: deviation
// coefficients a to d above the triple point of water (d only from W(Al) up),
// aBelow and bBelow below it, W at the aluminium freezing point and the
// resistance at the triple point of water.
struct Its90Coefficients
{
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    double d = 0.0;
    double aBelow = 0.0;
    double bBelow = 0.0;
    double wAl = 0.0;
    double rwtp = 0.0;
};

// ITS-90 temperature from a resistance in the unit of k.rwtp, through the
// deviation function and the inverse reference function of the range.
// Returns kIts90ConversionFailed (-2000) when an input is not finite, rwtp is 0,
// a logarithm of a value <= 0 would be needed or the arithmetic overflows.
double ItsTemperatureFromResistance(const Its90Coefficients& k, double resistance);

// x to the power n by repeated multiplication: 1 when n is 0 (whatever x), else 0
// when x is 0 or NaN. A negative n gives the reciprocal. A power that overflows
// saturates to the largest finite double of its sign; one that underflows gives 0.
double IntegerPower(int n, double x);
