// The compensation of a required source temperature for the emissivity of the unit
// under test, with the worked values and the step at which bad entries stop it.

#include "devices/blocks/emissivity.h"
#include "locale_guard.h"

#include <gtest/gtest.h>

namespace {

Emissivity::Entries defaults()
{
    return {QStringLiteral("0.95"), QStringLiteral("0.99"), QStringLiteral("23.0"), QStringLiteral("100")};
}

TEST(EmissivityTest, WorkedCompensationsGiveTheirSignalsAndTemperature)
{
    struct Case {
        Emissivity::Entries entries;
        const char* source;
        const char* reflected;
        const char* combined;
        const char* compensated;
    };
    const Case cases[] = {
        {defaults(), "0.020292", "0.007697", "0.020822", "102.547"},
        // Equal emissivities leave the required temperature, whatever the room.
        {{"0.90", "0.90", "50", "100"}, "0.020292", "0.011348", "0.020292", "100.000"},
        {{"0.95", "0.99", "23.0", "0"}, "0.005231", "0.007697", "0.005127", "-1.104"},
    };
    for (const Case& c : cases) {
        const Emissivity::Compensation result = Emissivity::compensate(c.entries);
        EXPECT_EQ(result.sourceSignal, QLatin1String(c.source)) << c.compensated;
        EXPECT_EQ(result.reflectedSignal, QLatin1String(c.reflected)) << c.compensated;
        EXPECT_EQ(result.combinedSignal, QLatin1String(c.combined)) << c.compensated;
        EXPECT_EQ(result.compensatedTemperature, QLatin1String(c.compensated));
        EXPECT_FALSE(result.failedEntry.has_value()) << c.compensated;
        EXPECT_EQ(result.message(), QString());
    }
}

TEST(EmissivityTest, EntriesAndResultsUseTheLocaleSeparator)
{
    LocaleGuard comma(QLatin1Char(','));
    const Emissivity::Compensation result = Emissivity::compensate({"0,95", "0,99", "23,0", "100"});
    EXPECT_EQ(result.compensatedTemperature, QStringLiteral("102,547"));
    EXPECT_EQ(result.sourceSignal, QStringLiteral("0,020292"));
    // A point is no number in this locale.
    EXPECT_EQ(Emissivity::compensate(defaults()).message(), QStringLiteral("23.0 is not a valid number."));
}

TEST(EmissivityTest, AFailureStopsAtItsStepNamingTheEntryReadLast)
{
    struct Case {
        Emissivity::Entries entries;
        const char* failed;
        int shown;   // results computed before the failure
    };
    const Case cases[] = {
        // Source emissivity 0: the mixing divides by it after the UUT emissivity was read.
        {{"0", "0.99", "23.0", "100"}, "0.99", 2},
        {{"0.95", "0.99", "23.0", "hot"}, "hot", 0},
        {{"0.95", "0.99", "", "100"}, "", 1},
        {{"x", "0.99", "23.0", "100"}, "x", 2},
        {{"0.95", "1,0", "23.0", "100"}, "1,0", 2},
        // Below absolute zero the signal's exponential overflows.
        {{"0.95", "0.99", "23.0", "-292.2"}, "-292.2", 0},
        {{"0.95", "0.99", "-292.2", "100"}, "-292.2", 1},
        // A negative UUT emissivity drives the mixed signal below zero, and its
        // temperature takes the logarithm of a negative number.
        {{"0.95", "-1", "23.0", "100"}, "-1", 3},
    };
    for (const Case& c : cases) {
        const Emissivity::Compensation result = Emissivity::compensate(c.entries);
        ASSERT_TRUE(result.failedEntry.has_value()) << c.failed;
        EXPECT_EQ(*result.failedEntry, QLatin1String(c.failed));
        EXPECT_EQ(result.message(), QLatin1String(c.failed) + QStringLiteral(" is not a valid number."));
        const QString outputs[] = {result.sourceSignal, result.reflectedSignal, result.combinedSignal,
                                   result.compensatedTemperature};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(outputs[i] == QStringLiteral("Error"), i >= c.shown) << c.failed << " output " << i;
    }
}

TEST(EmissivityTest, SignalAndTemperatureAreInverses)
{
    for (double celsius : {-50.0, 0.0, 23.0, 100.0, 500.0, 1500.0}) {
        const std::optional<double> signal = Emissivity::signalOf(celsius);
        ASSERT_TRUE(signal.has_value()) << celsius;
        const std::optional<double> back = Emissivity::temperatureOf(*signal);
        ASSERT_TRUE(back.has_value()) << celsius;
        EXPECT_NEAR(*back, celsius, 1e-9);
    }
    // A division by zero, the logarithm of zero or of a negative number.
    for (double signal : {0.0, -1.0, -0.5})
        EXPECT_FALSE(Emissivity::temperatureOf(signal).has_value()) << signal;
}

}
