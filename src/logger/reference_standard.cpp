#include "logger/reference_standard.h"

#include "platform/number_text.h"
#include "platform/records.h"

#include <cmath>

namespace {

// MessageTexts entries 19 to 22: "Invalid Coefficient A" to "Invalid Coefficient D".
constexpr std::array<int, 4> CoefficientMessages{19, 20, 21, 22};
constexpr std::array<int, 4> PolynomialMessages{19, 20, 21, 22};
constexpr std::array<int, 3> ThermocoupleMessages{19, 20, 21};
constexpr std::array<int, 8> Its90Messages{19, 20, 21, 22, 22, 22, 19, 20};
constexpr std::array<int, 4> CallendarVanDusenMessages{19, 20, 21, 22};

// Codes of line 5.
constexpr int FirstThermocoupleCode = 1;
constexpr int Its90Code = 9;
constexpr int CallendarVanDusenCode = 10;

const QString Zero = QStringLiteral("0");
const QString One = QStringLiteral("1");

int integerOr0(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

std::optional<double> number(const QString& text)
{
    double value = 0.0;
    if (!parseNumber(text, value))
        return std::nullopt;
    return value;
}

// The ITS-90 boxes are read with a point accepted as the decimal separator whatever the locale.
std::optional<double> its90Number(QString text)
{
    text.replace(QLatin1Char('.'), localeFormats().decimalSeparator);
    return number(text);
}

template <std::size_t N>
std::optional<int> firstRefused(const std::array<QString, N>& texts, const std::array<int, N>& messages)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (!number(texts[i]))
            return messages[i];
    }
    return std::nullopt;
}

std::optional<Its90Coefficients> its90From(const std::array<QString, 8>& texts)
{
    std::array<double, 8> values{};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::optional<double> value = its90Number(texts[i]);
        if (!value)
            return std::nullopt;
        values[i] = *value;
    }
    Its90Coefficients k;
    k.a = values[0];
    k.b = values[1];
    k.c = values[2];
    k.d = values[3];
    k.aBelow = values[4];
    k.bBelow = values[5];
    k.wAl = values[6];
    k.rwtp = values[7];
    return k;
}

std::optional<CallendarVanDusenCoefficients> callendarVanDusenFrom(const std::array<QString, 4>& texts)
{
    const std::optional<double> a = number(texts[0]);
    const std::optional<double> b = number(texts[1]);
    const std::optional<double> c = number(texts[2]);
    const std::optional<double> r0 = number(texts[3]);
    if (!a || !b || !c || !r0)
        return std::nullopt;
    return CallendarVanDusenCoefficients{*a, *b, *c, *r0};
}

double thermocoupleTemperature(const ReferenceStandardSettings& settings, double raw)
{
    const double toMillivolts = settings.outputUnits == 0 ? 1.0 : settings.outputUnits == 2 ? 0.001 : 1000.0;
    const double emf = raw * toMillivolts;
    if (!std::isfinite(emf))
        return kReferenceCorrectionFailed;
    const char type = ThermocoupleTypeLetters.at(std::size_t(settings.thermocoupleType));
    const double t1 = ThermocoupleToTemperature(type, emf);
    // The deviation, in microvolts per the coefficients, is taken once at the uncorrected temperature.
    const auto& k = settings.ReferenceCoefficients;
    const double deviation = (k[0] * t1 + k[1] * t1 * t1 + k[2] * t1 * t1 * t1) / 1000.0;
    const double corrected = emf - deviation;
    if (!std::isfinite(corrected))
        return kReferenceCorrectionFailed;
    return ThermocoupleToTemperature(type, corrected);
}

} // namespace

LoadedReferenceStandard ReadReferenceStandard(const QStringList& lines)
{
    const auto line = [&lines](int number) { return lines.value(number - 1); };
    LoadedReferenceStandard loaded;
    ReferenceStandardEntries& entries = loaded.entries;
    ReferenceStandardSettings& settings = loaded.settings;

    entries.serialNumber = line(9);
    for (int i = 0; i < 4; ++i) {
        loaded.coefficientTexts << line(i + 1);
        if (const std::optional<double> value = number(line(i + 1)))
            settings.ReferenceCoefficients[std::size_t(i)] = *value;
        else
            loaded.invalidCoefficientMessages.push_back(CoefficientMessages[std::size_t(i)]);
    }

    loaded.unitsCode = integerOr0(line(7));
    // A unit the box does not hold falls back to the unit the page starts with.
    entries.outputUnits = loaded.unitsCode >= 0 && loaded.unitsCode <= 2 ? loaded.unitsCode : 1;
    settings.outputUnits = entries.outputUnits;
    loaded.standardCode = integerOr0(line(5));

    if (line(8) != One)
        return loaded;
    const int code = loaded.standardCode;
    if (code == 0) {
        entries.kind = settings.kind = ReferenceStandardKind::Polynomial;
        for (int i = 0; i < 4; ++i)
            entries.polynomial[std::size_t(i)] = line(i + 1);
    } else if (code >= FirstThermocoupleCode && code < FirstThermocoupleCode + int(ThermocoupleTypeLetters.size())) {
        entries.kind = settings.kind = ReferenceStandardKind::Thermocouple;
        entries.thermocoupleType = settings.thermocoupleType = code - FirstThermocoupleCode;
        for (int i = 0; i < 3; ++i)
            entries.thermocouple[std::size_t(i)] = line(i + 1);
    } else if (code == Its90Code) {
        entries.kind = settings.kind = ReferenceStandardKind::Its90;
        entries.its90 = {line(1), line(2), line(3), line(4), line(12), line(13), line(10), line(11)};
        settings.its90 = its90From(entries.its90);
    } else if (code == CallendarVanDusenCode) {
        entries.kind = settings.kind = ReferenceStandardKind::CallendarVanDusen;
        entries.callendarVanDusen = {line(1), line(2), line(3), line(11)};
        settings.callendarVanDusen = callendarVanDusenFrom(entries.callendarVanDusen);
    }
    return loaded;
}

std::optional<int> FirstRefusedReferenceEntry(const ReferenceStandardEntries& entries)
{
    switch (entries.kind) {
    case ReferenceStandardKind::None: return std::nullopt;
    case ReferenceStandardKind::Polynomial: return firstRefused(entries.polynomial, PolynomialMessages);
    case ReferenceStandardKind::Thermocouple: return firstRefused(entries.thermocouple, ThermocoupleMessages);
    case ReferenceStandardKind::Its90: return firstRefused(entries.its90, Its90Messages);
    case ReferenceStandardKind::CallendarVanDusen:
        return firstRefused(entries.callendarVanDusen, CallendarVanDusenMessages);
    }
    return std::nullopt;
}

QStringList ReferenceStandardLines(const ReferenceStandardEntries& entries)
{
    const QString units = QString::number(entries.outputUnits);
    const QString& serial = entries.serialNumber;
    switch (entries.kind) {
    case ReferenceStandardKind::Polynomial: {
        const auto& p = entries.polynomial;
        return {p[0], p[1], p[2], p[3], Zero, Zero, units, One, serial, Zero, Zero, Zero, Zero};
    }
    case ReferenceStandardKind::Thermocouple: {
        const auto& t = entries.thermocouple;
        const QString code = QString::number(entries.thermocoupleType + FirstThermocoupleCode);
        return {t[0], t[1], t[2], Zero, code, Zero, units, One, serial, Zero, Zero, Zero, Zero};
    }
    case ReferenceStandardKind::Its90: {
        const auto& k = entries.its90;
        return {k[0], k[1], k[2], k[3], QString::number(Its90Code), Zero, One, One, serial, k[6], k[7], k[4], k[5]};
    }
    case ReferenceStandardKind::CallendarVanDusen: {
        const auto& c = entries.callendarVanDusen;
        return {c[0], c[1], c[2], Zero, QString::number(CallendarVanDusenCode), Zero, units, One, serial,
                Zero, c[3], Zero, Zero};
    }
    case ReferenceStandardKind::None: break;
    }
    return {Zero, Zero, One, Zero, Zero, Zero, One, Zero, serial, Zero, Zero, Zero, Zero};
}

QByteArray ReferenceCoeffsFileBytes(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += toWindows1252(line) + "\r\n";
    return bytes;
}

QStringList ReferenceCoeffsFileLines(const QByteArray& bytes)
{
    QStringList lines = fromWindows1252(bytes).split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}

double ConvertReference(const ReferenceStandardSettings& settings, double raw)
{
    double result = raw;
    switch (settings.kind) {
    case ReferenceStandardKind::None: break;
    case ReferenceStandardKind::Polynomial: {
        const auto& k = settings.ReferenceCoefficients;
        result = k[0] * raw * raw * raw + k[1] * raw * raw + k[2] * raw + k[3];
        break;
    }
    case ReferenceStandardKind::Thermocouple: result = thermocoupleTemperature(settings, raw); break;
    case ReferenceStandardKind::Its90:
        result = settings.its90 ? ItsTemperatureFromResistance(*settings.its90, raw) : kIts90ConversionFailed;
        break;
    case ReferenceStandardKind::CallendarVanDusen: {
        const auto& k = settings.callendarVanDusen;
        result = k ? CallendarVanDusenInverse(k->a, k->b, k->c, k->r0, raw) : kCallendarVanDusenFailed;
        break;
    }
    }
    // An overflow anywhere above shows as infinity or NaN, never as a number.
    return std::isfinite(result) ? result : kReferenceCorrectionFailed;
}
