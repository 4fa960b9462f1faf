#include "services/conversions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <optional>
#include <span>

namespace {

constexpr int kThermocoupleTerms = 11;
using ThermocoupleRow = std::array<double, kThermocoupleTerms>;

// NIST ITS-90 inverse polynomials (NIST Monograph 175): d0 .. d10 of t90 in °C
// from E in mV, the published digits; orders beyond the published ones are 0.
// The last row is the identity, for a type that is none of the eight.
constexpr std::array<ThermocoupleRow, 24> kThermocoupleInverse = {{
    // 0: B, 250 to 700 °C
    {9.8423321E+01, 6.9971500E+02, -8.4765304E+02, 1.0052644E+03, -8.3345952E+02, 4.5508542E+02,
     -1.5523037E+02, 2.9886750E+01, -2.4742860E+00, 0.0, 0.0},
    // 1: B, 700 to 1820 °C
    {2.1315071E+02, 2.8510504E+02, -5.2742887E+01, 9.9160804E+00, -1.2965303E+00, 1.1195870E-01,
     -6.0625199E-03, 1.8661696E-04, -2.4878585E-06, 0.0, 0.0},
    // 2: E, -200 to 0 °C
    {0.0000000E+00, 1.6977288E+01, -4.3514970E-01, -1.5859697E-01, -9.2502871E-02, -2.6084314E-02,
     -4.1360199E-03, -3.4034030E-04, -1.1564890E-05, 0.0000000E+00, 0.0},
    // 3: E, 0 to 1000 °C
    {0.0000000E+00, 1.7057035E+01, -2.3301759E-01, 6.5435585E-03, -7.3562749E-05, -1.7896001E-06,
     8.4036165E-08, -1.3735879E-09, 1.0629823E-11, -3.2447087E-14, 0.0},
    // 4: J, -210 to 0 °C
    {0.0000000E+00, 1.9528268E+01, -1.2286185E+00, -1.0752178E+00, -5.9086933E-01, -1.7256713E-01,
     -2.8131513E-02, -2.3963370E-03, -8.3823321E-05, 0.0, 0.0},
    // 5: J, 0 to 760 °C
    {0.000000E+00, 1.978425E+01, -2.001204E-01, 1.036969E-02, -2.549687E-04, 3.585153E-06,
     -5.344285E-08, 5.099890E-10, 0.000000E+00, 0.0, 0.0},
    // 6: J, 760 to 1200 °C
    {-3.11358187E+03, 3.00543684E+02, -9.94773230E+00, 1.70276630E-01, -1.43033468E-03, 4.73886084E-06,
     0.00000000E+00, 0.00000000E+00, 0.00000000E+00, 0.0, 0.0},
    // 7: K, -200 to 0 °C
    {0.0000000E+00, 2.5173462E+01, -1.1662878E+00, -1.0833638E+00, -8.9773540E-01, -3.7342377E-01,
     -8.6632643E-02, -1.0450598E-02, -5.1920577E-04, 0.0000000E+00, 0.0},
    // 8: K, 0 to 500 °C
    {0.000000E+00, 2.508355E+01, 7.860106E-02, -2.503131E-01, 8.315270E-02, -1.228034E-02,
     9.804036E-04, -4.413030E-05, 1.057734E-06, -1.052755E-08, 0.0},
    // 9: K, 500 to 1372 °C
    {-1.318058E+02, 4.830222E+01, -1.646031E+00, 5.464731E-02, -9.650715E-04, 8.802193E-06,
     -3.110810E-08, 0.000000E+00, 0.000000E+00, 0.000000E+00, 0.0},
    // 10: N, -200 to 0 °C
    {0.0000000E+00, 3.8436847E+01, 1.1010485E+00, 5.2229312E+00, 7.2060525E+00, 5.8488586E+00,
     2.7754916E+00, 7.7075166E-01, 1.1582665E-01, 7.3138868E-03, 0.0},
    // 11: N, 0 to 600 °C
    {0.00000E+00, 3.86896E+01, -1.08267E+00, 4.70205E-02, -2.12169E-06, -1.17272E-04,
     5.39280E-06, -7.98156E-08, 0.00000E+00, 0.00000E+00, 0.0},
    // 12: N, 600 to 1300 °C
    {1.972485E+01, 3.300943E+01, -3.915159E-01, 9.855391E-03, -1.274371E-04, 7.767022E-07,
     0.000000E+00, 0.000000E+00, 0.000000E+00, 0.000000E+00, 0.0},
    // 13: R, -50 to 250 °C
    {0.0000000E+00, 1.8891380E+02, -9.3835290E+01, 1.3068619E+02, -2.2703580E+02, 3.5145659E+02,
     -3.8953900E+02, 2.8239471E+02, -1.2607281E+02, 3.1353611E+01, -3.3187769E+00},
    // 14: R, 250 to 1200 °C
    {1.334584505E+01, 1.472644573E+02, -1.844024844E+01, 4.031129726E+00, -6.249428360E-01,
     6.468412046E-02, -4.458750426E-03, 1.994710149E-04, -5.313401790E-06, 6.481976217E-08,
     0.000000000E+00},
    // 15: R, 1064 to 1664.5 °C
    {-8.199599416E+01, 1.553962042E+02, -8.342197663E+00, 4.279433549E-01, -1.191577910E-02,
     1.492290091E-04, 0.000000000E+00, 0.000000000E+00, 0.000000000E+00, 0.000000000E+00,
     0.000000000E+00},
    // 16: R, 1664.5 to 1768.1 °C
    {3.406177836E+04, -7.023729171E+03, 5.582903813E+02, -1.952394635E+01, 2.560740231E-01,
     0.000000000E+00, 0.000000000E+00, 0.000000000E+00, 0.000000000E+00, 0.000000000E+00,
     0.000000000E+00},
    // 17: S, -50 to 250 °C
    {0.00000000E+00, 1.84949460E+02, -8.00504062E+01, 1.02237430E+02, -1.52248592E+02, 1.88821343E+02,
     -1.59085941E+02, 8.23027880E+01, -2.34181944E+01, 2.79786260E+00, 0.0},
    // 18: S, 250 to 1200 °C
    {1.291507177E+01, 1.466298863E+02, -1.534713402E+01, 3.145945973E+00, -4.163257839E-01,
     3.187963771E-02, -1.291637500E-03, 2.183475087E-05, -1.447379511E-07, 8.211272125E-09, 0.0},
    // 19: S, 1064 to 1664.5 °C
    {-8.087801117E+01, 1.621573104E+02, -8.536869453E+00, 4.719686976E-01, -1.441693666E-02,
     2.081618890E-04, 0.000000000E+00, 0.000000000E+00, 0.000000000E+00, 0.000000000E+00, 0.0},
    // 20: S, 1664.5 to 1768.1 °C
    {5.333875126E+04, -1.235892298E+04, 1.092657613E+03, -4.265693686E+01, 6.247205420E-01,
     0.000000000E+00, 0.000000000E+00, 0.000000000E+00, 0.000000000E+00, 0.000000000E+00, 0.0},
    // 21: T, -200 to 0 °C
    {0.0000000E+00, 2.5949192E+01, -2.1316967E-01, 7.9018692E-01, 4.2527777E-01, 1.3304473E-01,
     2.0241446E-02, 1.2668171E-03, 0.0, 0.0, 0.0},
    // 22: T, 0 to 400 °C
    {0.000000E+00, 2.592800E+01, -7.602961E-01, 4.637791E-02, -2.165394E-03, 6.048144E-05,
     -7.293422E-07, 0.000000E+00, 0.0, 0.0, 0.0},
    // 23: identity
    {0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
}};

constexpr int kIdentityRow = 23;

// ITS-90 inverse reference function above 273.16 K (equation 10b): D0 .. D9.
constexpr std::array<double, 10> kItsAboveWaterTriplePoint = {
    439.932854, 472.418020, 37.684494, 7.472018, 2.920828,
    0.005184, -0.963864, -0.188732, 0.191203, 0.049025,
};

// ITS-90 inverse reference function below 273.16 K (equation 9b): B0 .. B15.
constexpr std::array<double, 16> kItsBelowWaterTriplePoint = {
    0.183324722, 0.240975303, 0.209108771, 0.190439972, 0.142648498, 0.077993465,
    0.012475611, -0.032267127, -0.075291522, -0.056470670, 0.076201285, 0.123893204,
    -0.029201193, -0.091173542, 0.001317696, 0.026025526,
};

// Rows by the EMF alone; a NaN EMF falls through to the last range of its type.
int thermocoupleRow(char type, double e)
{
    switch (type) {
    case 'B': return e < 2.431 ? 0 : 1;
    case 'E': return e < 0.0 ? 2 : 3;
    case 'J': return e < 0.0 ? 4 : e < 42.919 ? 5 : 6;
    case 'K': return e < 0.0 ? 7 : e < 20.644 ? 8 : 9;
    case 'N': return e < 0.0 ? 10 : e < 20.613 ? 11 : 12;
    // R and S: the published 250-1200 °C ranges reach 13.228 and 11.950 mV, but the
    // 1064-1664.5 °C ranges, far more accurate, take over from where they begin.
    case 'R': return e < 1.923 ? 13 : e < 11.361 ? 14 : e < 19.739 ? 15 : 16;
    case 'S': return e < 1.874 ? 17 : e < 10.332 ? 18 : e < 17.536 ? 19 : 20;
    case 'T': return e < 0.0 ? 21 : 22;
    default: return kIdentityRow;
    }
}

// x to the power n (n >= 0), or nothing when x is not finite or the power overflows.
std::optional<double> checkedPower(int n, double x)
{
    if (n == 0)
        return 1.0;
    if (!std::isfinite(x))
        return std::nullopt;
    if (x == 0.0)
        return 0.0;
    double result = x;
    for (int i = 1; i < n; ++i) {
        result *= x;
        if (!std::isfinite(result))
            return std::nullopt;
    }
    return result;
}

struct PolynomialSum
{
    double value = 0.0;
    bool complete = false; // false: an overflow stopped the sum; value holds the terms before it
};

PolynomialSum sumPolynomial(std::span<const double> coefficients, double x)
{
    PolynomialSum sum;
    for (std::size_t i = 0; i < coefficients.size(); ++i) {
        const std::optional<double> power = checkedPower(static_cast<int>(i), x);
        if (!power)
            return sum;
        const double next = sum.value + coefficients[i] * *power;
        if (!std::isfinite(next))
            return sum;
        sum.value = next;
    }
    sum.complete = true;
    return sum;
}

bool allFinite(std::initializer_list<double> values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

std::optional<double> itsTemperatureAbove(const Its90Coefficients& k, double w)
{
    const double u = w - 1.0;
    double deviation = k.a * u + k.b * u * u + k.c * u * u * u;
    if (w >= k.wAl)
        deviation += k.d * (w - k.wAl) * (w - k.wAl);
    const double x = (w - deviation - 2.64) / 1.64;
    if (!std::isfinite(x))
        return std::nullopt;
    const PolynomialSum t = sumPolynomial(kItsAboveWaterTriplePoint, x);
    if (!t.complete)
        return std::nullopt;
    return t.value;
}

std::optional<double> itsTemperatureBelow(const Its90Coefficients& k, double w)
{
    if (!(w > 0.0))
        return std::nullopt;
    const double deviation = k.aBelow * (w - 1.0) + k.bBelow * (w - 1.0) * std::log(w);
    const double wr = w - deviation;
    if (!std::isfinite(wr) || !(wr > 0.0))
        return std::nullopt;
    const double x = (std::exp(std::log(wr) / 6.0) - 0.65) / 0.35;
    const PolynomialSum s = sumPolynomial(kItsBelowWaterTriplePoint, x);
    if (!s.complete)
        return std::nullopt;
    const double t = 273.16 * s.value - 273.15;
    if (!std::isfinite(t))
        return std::nullopt;
    return t;
}

} // namespace

double ThermocoupleToTemperature(char type, double emfMillivolts)
{
    return sumPolynomial(kThermocoupleInverse[thermocoupleRow(type, emfMillivolts)], emfMillivolts).value;
}

const ThermocoupleInverseCoefficients& thermocoupleInverseTable() { return kThermocoupleInverse; }

double CallendarVanDusenInverse(double a, double b, double c, double r0, double resistance)
{
    // A resistance thermometer's resistances are positive: zero or below is no reading
    // (the instruments' -1000), which the quartic would turn into a temperature below
    // absolute zero.
    if (!allFinite({a, b, c, r0, resistance}) || r0 <= 0.0 || resistance <= 0.0)
        return kCallendarVanDusenFailed;
    const double w = resistance / r0;
    if (!std::isfinite(w))
        return kCallendarVanDusenFailed;

    if (w >= 1.0) {
        // At or above 0 °C the curve has no C term, so the quadratic's root is exact.
        const double discriminant = a * a - 4.0 * b * (1.0 - w);
        if (b == 0.0 || !std::isfinite(discriminant) || discriminant < 0.0)
            return kCallendarVanDusenFailed;
        const double t = (std::sqrt(discriminant) - a) / (2.0 * b);
        return std::isfinite(t) ? t : kCallendarVanDusenFailed;
    }

    const double slope = a + 100.0 * b;
    if (slope == 0.0)
        return kCallendarVanDusenFailed;
    double t = (w - 1.0) / slope;
    constexpr int kMaxNewtonSteps = 100;
    for (int step = 0; step < kMaxNewtonSteps && std::isfinite(t); ++step) {
        const double f = 1.0 + a * t + b * t * t + c * t * t * t * (t - 100.0) - w;
        const double slopeAtT = a + 2.0 * b * t - 300.0 * c * t * t + 4.0 * c * t * t * t;
        if (slopeAtT == 0.0)
            return kCallendarVanDusenFailed;
        const double correction = f / slopeAtT;
        if (!std::isfinite(correction))
            return kCallendarVanDusenFailed;
        t -= correction;
        if (std::fabs(correction) <= 1e-9 * std::max(1.0, std::fabs(t)))
            return std::isfinite(t) ? t : kCallendarVanDusenFailed;
    }
    return kCallendarVanDusenFailed;
}

double ItsTemperatureFromResistance(const Its90Coefficients& k, double resistance)
{
    if (!allFinite({k.a, k.b, k.c, k.d, k.aBelow, k.bBelow, k.wAl, k.rwtp, resistance}) || k.rwtp == 0.0)
        return kIts90ConversionFailed;
    const double w = resistance / k.rwtp;
    if (!std::isfinite(w))
        return kIts90ConversionFailed;
    const std::optional<double> t = w >= 1.0 ? itsTemperatureAbove(k, w) : itsTemperatureBelow(k, w);
    return t.value_or(kIts90ConversionFailed);
}

double IntegerPower(int n, double x)
{
    if (n == 0)
        return 1.0;
    if (x == 0.0 || std::isnan(x))
        return 0.0;
    // Count the factors in unsigned arithmetic so that the most negative n cannot overflow.
    const unsigned factors = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
    const bool negative = x < 0.0 && factors % 2 == 1;
    const double largest = negative ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
    double product = 1.0;
    constexpr unsigned kMultipliedFactors = 64; // far beyond any use; pow keeps huge n from looping for ages
    if (factors <= kMultipliedFactors) {
        for (unsigned i = 0; i < factors && std::isfinite(product) && product != 0.0; ++i)
            product *= x;
    } else {
        product = std::pow(x, static_cast<double>(factors));
    }
    if (n > 0)
        return std::isinf(product) ? largest : product;
    if (std::isinf(product))
        return 0.0;
    return product == 0.0 ? largest : 1.0 / product; // an underflowed power has an overflowing reciprocal
}
