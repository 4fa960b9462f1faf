#include "services/conversions.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kMax = std::numeric_limits<double>::max();

// IEC 60751 constants for industrial platinum thermometers.
constexpr double kA = 3.9083e-3;
constexpr double kB = -5.775e-7;
constexpr double kC = -4.183e-12;

double pt100(double resistance)
{
    return CallendarVanDusenInverse(kA, kB, kC, 100.0, resistance);
}

// The Callendar-Van Dusen definition itself, to check the inversion against.
double cvdResistance(double r0, double t)
{
    const double c = t < 0.0 ? kC : 0.0;
    return r0 * (1.0 + kA * t + kB * t * t + c * (t - 100.0) * t * t * t);
}

Its90Coefficients sprt(double rwtp = 25.5)
{
    Its90Coefficients k;
    k.rwtp = rwtp;
    return k;
}

struct Band
{
    double low;
    double high;
};

// Published error of each NIST inverse polynomial against the reference function.
const std::map<std::string, Band> kInverseErrorBands = {
    {"B1", {-0.02, 0.03}},    {"B2", {-0.01, 0.02}},     {"E1", {-0.01, 0.03}},      {"E2", {-0.02, 0.02}},
    {"J1", {-0.05, 0.03}},    {"J2", {-0.04, 0.04}},     {"J3", {-0.04, 0.03}},      {"K1", {-0.02, 0.04}},
    {"K2", {-0.05, 0.04}},    {"K3", {-0.05, 0.06}},     {"N1", {-0.02, 0.03}},      {"N2", {-0.02, 0.03}},
    {"N3", {-0.04, 0.02}},    {"R1", {-0.02, 0.02}},     {"R2", {-0.005, 0.005}},    {"R3", {-0.0005, 0.001}},
    {"R4", {-0.001, 0.002}},  {"S1", {-0.02, 0.02}},     {"S2", {-0.01, 0.01}},      {"S3", {-0.0002, 0.0002}},
    {"S4", {-0.002, 0.002}},  {"T1", {-0.02, 0.04}},     {"T2", {-0.03, 0.03}},
};

} // namespace

TEST(ThermocoupleConversion, ReferenceEmfsComeBackWithinTheRangesPublishedError)
{
    // EMFs of the NIST ITS-90 reference functions at these temperatures, to 1 nV. At a range
    // limit they round to the limit printed with the inverse tables (K 500 °C: 20.644 mV).
    // The range is the one the EMF selects; in the R and S overlaps the points at 1150 and
    // 1100 °C would miss the tight band if the lower range were used.
    struct Case
    {
        char type;
        double emf;
        double temperature;
        const char* range;
    };
    const std::vector<Case> cases = {
        {'B', 0.291280, 250, "B1"},      {'B', 0.786532, 400, "B1"},      {'B', 1.791868, 600, "B1"},
        {'B', 2.430626, 700, "B1"},      {'B', 4.834339, 1000, "B2"},     {'B', 10.099061, 1500, "B2"},
        {'B', 13.591303, 1800, "B2"},    {'E', -8.824581, -200, "E1"},    {'E', -5.237184, -100, "E1"},
        {'E', -1.151615, -20, "E1"},     {'E', 0.000000, 0, "E2"},        {'E', 13.421296, 200, "E2"},
        {'E', 37.005354, 500, "E2"},     {'E', 76.372826, 1000, "E2"},    {'J', -8.095380, -210, "J1"},
        {'J', -4.632524, -100, "J1"},    {'J', -1.481583, -30, "J1"},     {'J', 5.268916, 100, "J2"},
        {'J', 21.848065, 400, "J2"},     {'J', 42.918641, 760, "J2"},     {'J', 57.953410, 1000, "J3"},
        {'J', 69.553180, 1200, "J3"},    {'K', -5.729720, -190, "K1"},    {'K', -3.553631, -100, "K1"},
        {'K', -1.889383, -50, "K1"},     {'K', 4.096230, 100, "K2"},      {'K', 12.208566, 300, "K2"},
        {'K', 20.644286, 500, "K3"},     {'K', 33.275380, 800, "K3"},     {'K', 54.886364, 1372, "K3"},
        {'N', -3.990376, -200, "N1"},    {'N', -2.406811, -100, "N1"},    {'N', -1.022757, -40, "N1"},
        {'N', 2.774124, 100, "N2"},      {'N', 12.973686, 400, "N2"},     {'N', 20.613107, 600, "N3"},
        {'N', 36.255538, 1000, "N3"},    {'N', 47.512772, 1300, "N3"},    {'R', -0.226465, -50, "R1"},
        {'R', 0.647396, 100, "R1"},      {'R', 1.923431, 250, "R2"},      {'R', 5.583451, 600, "R2"},
        {'R', 12.535239, 1150, "R3"},    {'R', 16.040095, 1400, "R3"},    {'R', 19.738829, 1664.5, "R3"},
        {'R', 20.221696, 1700, "R4"},    {'R', 20.877034, 1750, "R4"},    {'S', -0.194402, -40, "S1"},
        {'S', 0.645913, 100, "S1"},      {'S', 1.873570, 250, "S1"},      {'S', 5.238690, 600, "S2"},
        {'S', 10.756545, 1100, "S3"},    {'S', 14.372598, 1400, "S3"},    {'S', 16.776844, 1600, "S3"},
        {'S', 17.947302, 1700, "S4"},    {'S', 18.693541, 1768.1, "S4"},  {'T', -5.602961, -200, "T1"},
        {'T', -3.378582, -100, "T1"},    {'T', -1.819036, -50, "T1"},     {'T', 4.278519, 100, "T2"},
        {'T', 12.013410, 250, "T2"},     {'T', 20.871970, 400, "T2"},
    };
    for (const Case& c : cases) {
        const Band band = kInverseErrorBands.at(c.range);
        const double error = ThermocoupleToTemperature(c.type, c.emf) - c.temperature;
        EXPECT_GE(error, band.low) << c.type << " " << c.emf << " mV, " << c.range;
        EXPECT_LE(error, band.high) << c.type << " " << c.emf << " mV, " << c.range;
    }
}

TEST(ThermocoupleConversion, SwitchPointBelongsToTheHigherRange)
{
    // The two neighbouring polynomials disagree at each switch point by far more than the
    // tolerance, so the value shows which one was used.
    struct Case
    {
        char type;
        double emf;
        double higherRange;
        double lowerRange;
    };
    const std::vector<Case> cases = {
        {'B', 2.431, 700.0671421, 700.0404391},    {'J', 42.919, 759.9756055, 760.0431040},
        {'K', 20.644, 499.9473730, 499.9804896},   {'N', 20.613, 599.9953862, 599.9835939},
        {'R', 1.923, 249.9585280, 249.9497815},    {'R', 11.361, 1063.9773608, 1063.9750341},
        {'R', 19.739, 1664.5134281, 1664.5125950}, {'S', 1.874, 250.0544900, 250.0563714},
        {'S', 10.332, 1063.9923863, 1063.9895326}, {'S', 17.536, 1664.5047895, 1664.5034899},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(ThermocoupleToTemperature(c.type, c.emf), c.higherRange, 1e-6) << c.type << " " << c.emf;
        EXPECT_NEAR(ThermocoupleToTemperature(c.type, std::nextafter(c.emf, -kInf)), c.lowerRange, 1e-6)
            << c.type << " just below " << c.emf;
    }
}

TEST(ThermocoupleConversion, OutermostPolynomialsReachBeyondThePublishedSpan)
{
    // The polynomial's own error at 100 °C.
    EXPECT_NEAR(ThermocoupleToTemperature('K', 4.096), 99.963, 0.0005);
    // No range below 250 °C for B: the low range's constant term.
    EXPECT_DOUBLE_EQ(ThermocoupleToTemperature('B', 0.0), 98.423321);
    // Beyond 54.886 mV the 500 to 1372 °C polynomial still applies.
    EXPECT_NEAR(ThermocoupleToTemperature('K', 60.0), 1530.3138832, 1e-6);
    for (char type : std::string("EJKNRST"))
        EXPECT_EQ(ThermocoupleToTemperature(type, 0.0), 0.0) << type;
}

TEST(ThermocoupleConversion, UnknownTypeReturnsTheEmf)
{
    for (char type : std::string("XkbA\0", 5)) {
        EXPECT_DOUBLE_EQ(ThermocoupleToTemperature(type, 4.096), 4.096) << int(type);
        EXPECT_DOUBLE_EQ(ThermocoupleToTemperature(type, -1.5), -1.5) << int(type);
        EXPECT_EQ(ThermocoupleToTemperature(type, 0.0), 0.0) << int(type);
    }
    // Higher powers overflow, but their coefficients are zero: the EMF still comes back whole.
    EXPECT_DOUBLE_EQ(ThermocoupleToTemperature('X', 1e200), 1e200);
}

TEST(ThermocoupleConversion, DegenerateEmfsNeverGiveNaNOrInfinity)
{
    // An overflow stops the sum at the terms added so far, as it would for a real reading.
    const std::vector<double> emfs = {kNaN, kInf, -kInf, 1e200, -1e200, kMax, -kMax, 1e30, -1e30,
                                      std::numeric_limits<double>::denorm_min()};
    for (char type : std::string("BEJKNRSTX")) {
        for (double emf : emfs)
            EXPECT_TRUE(std::isfinite(ThermocoupleToTemperature(type, emf))) << type << " " << emf;
    }
    // 1e200 mV: the square overflows, leaving d0 + d1*E of the 500 to 1372 °C range.
    EXPECT_DOUBLE_EQ(ThermocoupleToTemperature('K', 1e200), -1.318058E+02 + 4.830222E+01 * 1e200);
}

TEST(CallendarVanDusen, ExamplesAndPt100TablePoints)
{
    struct Case
    {
        double resistance;
        double temperature;
        double tolerance;
    };
    // 4-decimal resistances are good to 0.2 mK; the 2-decimal ones as tables print them.
    const std::vector<Case> cases = {
        {138.5055, 100.0, 2e-4}, {80.3063, -50.0, 2e-4},   {100.0, 0.0, 1e-12},     {18.5201, -200.0, 2e-4},
        {60.2558, -100.0, 2e-4}, {175.8560, 200.0, 2e-4},  {212.0515, 300.0, 2e-4}, {247.0920, 400.0, 2e-4},
        {280.9775, 500.0, 2e-4}, {313.7080, 600.0, 2e-4},  {345.2835, 700.0, 2e-4}, {375.7040, 800.0, 2e-4},
        {390.4811, 850.0, 2e-4}, {390.48, 850.0, 0.005},   {18.52, -200.0, 0.005},  {138.51, 100.0, 0.02},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(pt100(c.resistance), c.temperature, c.tolerance) << c.resistance << " ohm";
}

TEST(CallendarVanDusen, InvertsTheCurveAcrossItsWholeRange)
{
    // Also well above 269 ohm, where a fixed number of Newton steps used to go astray.
    for (double r0 : {100.0, 1000.0, 25.0}) {
        for (int t = -200; t <= 850; t += 5) {
            const double resistance = cvdResistance(r0, t);
            EXPECT_NEAR(CallendarVanDusenInverse(kA, kB, kC, r0, resistance), t, 1e-6)
                << "R0 " << r0 << ", " << t << " °C";
        }
    }
}

TEST(CallendarVanDusen, FailuresGiveTheSentinel)
{
    struct Case
    {
        const char* what;
        double a, b, c, r0, resistance;
    };
    const std::vector<Case> cases = {
        {"R0 zero", kA, kB, kC, 0.0, 100.0},
        {"R0 negative", kA, kB, kC, -100.0, 80.0},
        {"R0 and resistance negative", kA, kB, kC, -100.0, -80.0},
        {"no reading", kA, kB, kC, 100.0, -1000.0},
        {"zero resistance", kA, kB, kC, 100.0, 0.0},
        {"smallest negative resistance", kA, kB, kC, 100.0, -1e-300},
        {"B zero at R0", kA, 0.0, kC, 100.0, 100.0},
        {"B zero above R0", kA, 0.0, kC, 100.0, 138.5},
        {"beyond the quadratic's maximum", kA, kB, kC, 100.0, 1000.0},
        {"huge resistance", kA, kB, kC, 100.0, 1e300},
        {"ratio overflows", kA, kB, kC, 1e-10, kMax},
        {"start value divides by zero", 0.78125, -0.0078125, 0.0, 100.0, 50.0},
        {"no real root below R0", 0.0, 1e-6, 0.0, 100.0, 50.0},
        {"NaN resistance", kA, kB, kC, 100.0, kNaN},
        {"infinite resistance", kA, kB, kC, 100.0, kInf},
        {"NaN R0", kA, kB, kC, kNaN, 100.0},
        {"infinite coefficient", kInf, kB, kC, 100.0, 50.0},
        {"NaN C", kA, kB, kNaN, 100.0, 50.0},
        {"huge negative resistance", kA, kB, kC, 100.0, -1e300},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CallendarVanDusenInverse(c.a, c.b, c.c, c.r0, c.resistance), kCallendarVanDusenFailed) << c.what;
    EXPECT_EQ(kCallendarVanDusenFailed, -6000.0);
}

TEST(CallendarVanDusen, DegenerateInputsNeverGiveNaNOrInfinity)
{
    const std::vector<double> values = {0.0, -100.0, 1e-300, -1e-300, 1e300, -1e300, kMax, -kMax, kNaN, kInf};
    for (double r0 : values) {
        for (double resistance : values)
            EXPECT_TRUE(std::isfinite(CallendarVanDusenInverse(kA, kB, kC, r0, resistance)))
                << "R0 " << r0 << ", R " << resistance;
    }
}

TEST(Its90Conversion, DefiningFixedPointsWithoutDeviation)
{
    // W_r of the defining fixed points; the inverse functions match the reference functions
    // to 0.13 mK above and 0.1 mK below the triple point of water.
    struct Case
    {
        const char* point;
        double w;
        double temperature;
    };
    const std::vector<Case> cases = {
        {"e-H2", 0.00119007, -259.3467}, {"Ne", 0.00844974, -248.5939}, {"O2", 0.09171804, -218.7916},
        {"Ar", 0.21585975, -189.3442},   {"Hg", 0.84414211, -38.8344},  {"H2O", 1.0, 0.01},
        {"Ga", 1.11813889, 29.7646},     {"In", 1.60980185, 156.5985},  {"Sn", 1.89279768, 231.928},
        {"Zn", 2.56891730, 419.527},     {"Al", 3.37600860, 660.323},   {"Ag", 4.28642053, 961.78},
    };
    for (double rwtp : {25.5, 100.0}) {
        for (const Case& c : cases)
            EXPECT_NEAR(ItsTemperatureFromResistance(sprt(rwtp), c.w * rwtp), c.temperature, 0.00015) << c.point;
    }
    // The examples quoted to the millikelvin.
    EXPECT_NEAR(ItsTemperatureFromResistance(sprt(), 25.5), 0.01, 1e-9);
    EXPECT_NEAR(ItsTemperatureFromResistance(sprt(1.0), 2.56891868), 419.527, 0.0005);
    EXPECT_NEAR(ItsTemperatureFromResistance(sprt(1.0), 0.84414211), -38.834, 0.0005);
}

TEST(Its90Conversion, DeviationShiftsWToTheReferenceFunction)
{
    // Each case: coefficients, W, and the deviation W - Wr they must produce; the result must
    // then equal the reference function's temperature at Wr.
    struct Case
    {
        const char* what;
        Its90Coefficients k;
        double w;
        double deviation;
    };
    auto with = [](auto set) {
        Its90Coefficients k = sprt();
        k.wAl = 3.37600860;
        set(k);
        return k;
    };
    const std::vector<Case> cases = {
        {"a above", with([](auto& k) { k.a = 1e-4; }), 2.0, 1e-4},
        {"b above", with([](auto& k) { k.b = 1e-4; }), 3.0, 4e-4},
        {"c above", with([](auto& k) { k.c = 1e-5; }), 3.0, 8e-5},
        {"d above W(Al)", with([](auto& k) { k.d = 1e-4; }), 4.0, 1e-4 * (4.0 - 3.37600860) * (4.0 - 3.37600860)},
        {"d below W(Al)", with([](auto& k) { k.d = 1e-4; }), 3.0, 0.0},
        {"below-range coefficients unused above", with([](auto& k) { k.aBelow = k.bBelow = 1e-3; }), 2.0, 0.0},
        {"a below", with([](auto& k) { k.aBelow = 1e-4; }), 0.5, -5e-5},
        {"b below", with([](auto& k) { k.bBelow = 1e-4; }), 0.5, 1e-4 * -0.5 * std::log(0.5)},
        {"above-range coefficients unused below", with([](auto& k) { k.a = k.b = k.c = k.d = 1e-3; }), 0.5, 0.0},
    };
    for (const Case& c : cases) {
        const double expected = ItsTemperatureFromResistance(sprt(), (c.w - c.deviation) * 25.5);
        EXPECT_NEAR(ItsTemperatureFromResistance(c.k, c.w * 25.5), expected, 1e-9) << c.what;
    }
    // The deviation moves the result by a visible amount, so the cases above do test something.
    EXPECT_GT(std::fabs(ItsTemperatureFromResistance(cases[0].k, 2.0 * 25.5) -
                        ItsTemperatureFromResistance(sprt(), 2.0 * 25.5)),
              0.02);
}

TEST(Its90Conversion, FailuresGiveTheSentinel)
{
    struct Case
    {
        const char* what;
        Its90Coefficients k;
        double resistance;
    };
    Its90Coefficients nanCoefficient = sprt();
    nanCoefficient.c = kNaN;
    Its90Coefficients infiniteWAl = sprt();
    infiniteWAl.wAl = kInf;
    Its90Coefficients negativeWr = sprt();
    negativeWr.aBelow = -2.0; // W 0.5 gives Wr -0.5
    const std::vector<Case> cases = {
        {"Rwtp zero", sprt(0.0), 25.5},
        {"R zero", sprt(), 0.0},
        {"R negative", sprt(), -10.0},
        {"R NaN", sprt(), kNaN},
        {"R infinite", sprt(), kInf},
        {"R huge", sprt(), 1e300},
        {"W overflows", sprt(1e-300), 1e300},
        {"Rwtp NaN", sprt(kNaN), 25.5},
        {"coefficient NaN", nanCoefficient, 25.5},
        {"W(Al) infinite", infiniteWAl, 25.5},
        {"Wr not positive", negativeWr, 0.5 * 25.5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ItsTemperatureFromResistance(c.k, c.resistance), kIts90ConversionFailed) << c.what;
    EXPECT_EQ(kIts90ConversionFailed, -2000.0);
}

TEST(Its90Conversion, DegenerateInputsNeverGiveNaNOrInfinity)
{
    const std::vector<double> values = {0.0, -25.5, 1e-300, 1e-30, 1e30, 1e300, -1e300, kMax, kNaN, -kInf};
    for (double rwtp : values) {
        for (double resistance : values) {
            Its90Coefficients k = sprt(rwtp);
            k.b = 1e-3;
            k.bBelow = -1e-3;
            EXPECT_TRUE(std::isfinite(ItsTemperatureFromResistance(k, resistance)))
                << "Rwtp " << rwtp << ", R " << resistance;
        }
    }
}

TEST(IntegerPowerTest, ProductsZeroAndSaturation)
{
    struct Case
    {
        int n;
        double x;
        double expected;
    };
    const std::vector<Case> cases = {
        {0, 0.0, 1.0},       {0, kNaN, 1.0},          {0, 5.0, 1.0},          {3, 0.0, 0.0},
        {1, -2.5, -2.5},     {2, 3.0, 9.0},           {15, -1.5, -437.893890380859375},
        {-2, 2.0, 0.25},     {-3, 0.0, 0.0},          {7, kNaN, 0.0},         {2, 1e200, kMax},
        {3, -1e200, -kMax},  {2, -1e200, kMax},       {3, kInf, kMax},        {-2, 1e-200, kMax},
        {-1, kInf, 0.0},     {2, 1e-200, 0.0},        {INT_MAX, 1.0, 1.0},    {INT_MAX, -1.0, -1.0},
        {INT_MIN, 2.0, 0.0}, {INT_MAX, 1.0001, kMax},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IntegerPower(c.n, c.x), c.expected) << c.n << ", " << c.x;
}
