/*
 * Computes the compensated temperature as a chain of steps in which each result is optional, so a
 * failed parse or calculation ends the chain at once. Two temperatures become signals, the
 * emissivities weight their sum, and the inverse formula turns that sum back into a temperature.
 * Results are formatted for display as they are reached, while the calculation goes on with the
 * unrounded numbers.
 */
#include "devices/blocks/emissivity.h"

#include "forms/label.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"

#include <cmath>

namespace Emissivity {

namespace {

std::optional<double> finite(double value)
{
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

std::optional<double> quotient(double dividend, double divisor)
{
    // Only an exact zero is refused here; a divisor so small that the quotient overflows is caught
    // by finite.
    return divisor == 0 ? std::nullopt : finite(dividend / divisor);
}

QString signalText(double signal)
{
    return formatNumber(QStringLiteral("0.000000"), signal);
}

}

std::optional<double> signalOf(double celsius)
{
    // For 100 degrees the divisor is 9.364 * 373.15 + 178.4 = 3672.58, the exponent 3.9176 and the
    // signal 1 / (50.28 - 1) = 0.020292.
    const std::optional<double> exponent = quotient(c2, a * (celsius + kelvinOffset) + b);
    if (!exponent)
        return std::nullopt;
    const std::optional<double> power = finite(std::exp(*exponent));
    return power ? quotient(1, *power - 1) : std::nullopt;
}

std::optional<double> temperatureOf(double signal)
{
    const std::optional<double> inverse = quotient(1, signal);
    // The logarithm needs a positive argument, so signals from -1 up to just below 0 end here, and
    // a zero signal fails in the quotient before.
    if (!inverse || *inverse + 1 <= 0)
        return std::nullopt;
    const std::optional<double> kelvinTerm = quotient(c2, std::log(*inverse + 1));
    return kelvinTerm ? finite((*kelvinTerm - b) / a - kelvinOffset) : std::nullopt;
}

QString Compensation::message() const
{
    return failedEntry ? *failedEntry + QStringLiteral(" is not a valid number.") : QString();
}

Compensation compensate(const Entries& entries)
{
    const QString error = QStringLiteral("Error");
    // Every output starts as "Error" and is overwritten when reached, so stopping early keeps the
    // signals already found and leaves the rest marked.
    Compensation result{error, error, error, error, std::nullopt};
    // Each step reads its entry, then computes; a failure names the entry read last.
    auto stop = [&](const QString& entry) {
        result.failedEntry = entry;
        return result;
    };

    // A temperature entry and its signal, shown as the step's output.
    auto signalStep = [](const QString& entry, QString& output) -> std::optional<double> {
        double celsius = 0;
        if (!parseNumber(entry, celsius))
            return std::nullopt;
        const std::optional<double> signal = signalOf(celsius);
        if (signal)
            output = signalText(*signal);
        return signal;
    };
    // The required temperature is handled before the reflected one, so when both are bad the
    // required one is named.
    const std::optional<double> requiredSignal = signalStep(entries.requiredTemperature, result.sourceSignal);
    if (!requiredSignal)
        return stop(entries.requiredTemperature);
    const std::optional<double> reflectedSignal = signalStep(entries.reflectedTemperature, result.reflectedSignal);
    if (!reflectedSignal)
        return stop(entries.reflectedTemperature);

    double source = 0;
    if (!parseNumber(entries.sourceEmissivity, source))
        return stop(entries.sourceEmissivity);
    double uut = 0;
    if (!parseNumber(entries.uutEmissivity, uut))
        return stop(entries.uutEmissivity);

    // The two shares add up to 1. With source 0.95 and UUT 0.99 they are -0.0421 and 1.0421: a UUT
    // setting above the source's makes the reflected share negative. For 100 and 23 degrees the
    // combined signal is about 0.0208, which gives about 102.5 degrees.
    const std::optional<double> reflectedShare = quotient(source - uut, source);
    const std::optional<double> sourceShare = quotient(uut, source);
    // A source emissivity of zero also fails here, yet the UUT entry is named because it was read
    // last.
    if (!reflectedShare || !sourceShare)
        return stop(entries.uutEmissivity);
    const std::optional<double> combined = finite(*reflectedSignal * *reflectedShare + *requiredSignal * *sourceShare);
    if (!combined)
        return stop(entries.uutEmissivity);
    result.combinedSignal = signalText(*combined);

    const std::optional<double> compensated = temperatureOf(*combined);
    if (!compensated)
        return stop(entries.uutEmissivity);
    result.compensatedTemperature = formatNumber(QStringLiteral("0.000"), *compensated);
    return result;
}

void showCompensation(const Entries& entries, const ResultLabels& labels)
{
    // All four labels are rewritten on each call, so no value of an earlier calculation stays
    // beside a new "Error".
    const Compensation results = compensate(entries);
    labels.sourceSignal->setCaption(results.sourceSignal);
    labels.reflectedSignal->setCaption(results.reflectedSignal);
    labels.combinedSignal->setCaption(results.combinedSignal);
    labels.compensatedTemperature->setCaption(results.compensatedTemperature);
    if (results.failedEntry)
        dialogs().error(results.message());
}

}
