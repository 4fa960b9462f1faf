#pragma once

#include "services/conversions.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

// The reference standards, in the order of the "Reference Standard" page's radio buttons.
enum class ReferenceStandardKind { None, Polynomial, Thermocouple, Its90, CallendarVanDusen };

// Returned by the reference correction when the polynomial or the thermocouple
// arithmetic fails (or any conversion would give NaN or infinity).
inline constexpr double kReferenceCorrectionFailed = -5000.0;

// The lines of "ReferenceCoeffs.txt".
inline constexpr int ReferenceCoeffsLineCount = 13;

// Letters of the thermocouple types in the order of the type box.
inline constexpr std::array<char, 8> ThermocoupleTypeLetters{'B', 'E', 'J', 'K', 'N', 'R', 'S', 'T'};

struct CallendarVanDusenCoefficients
{
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    double r0 = 0.0;
};

// The reference standard in effect: the choice and all its coefficients as last
// loaded from "ReferenceCoeffs.txt". The correction reads nothing else, so a
// standard takes effect whole, at loading, or not at all.
struct ReferenceStandardSettings
{
    ReferenceStandardKind kind = ReferenceStandardKind::None;
    // Lines 1 to 4 as numbers: the polynomial's A to D, or the thermocouple
    // deviation's A to C in microvolts (line 4 then unused).
    std::array<double, 4> ReferenceCoefficients{0.0, 0.0, 1.0, 0.0};
    int thermocoupleType = 0; // index into ThermocoupleTypeLetters
    int outputUnits = 1;      // of the raw thermocouple reading: 0 millivolts, 1 volts, 2 microvolts
    // Nothing when one of the standard's lines is not a number: the conversion then fails.
    std::optional<Its90Coefficients> its90;
    std::optional<CallendarVanDusenCoefficients> callendarVanDusen;
};

// What the page shows of a reference standard: the choice and the texts of its boxes.
struct ReferenceStandardEntries
{
    ReferenceStandardKind kind = ReferenceStandardKind::None;
    std::array<QString, 4> polynomial{"0", "0", "1", "0"}; // A to D
    std::array<QString, 3> thermocouple{"0", "0", "0"};    // deviation A to C, microvolts
    int thermocoupleType = 0; // type box index; loading sets it only for a thermocouple
    int outputUnits = 1;      // output units box index
    // a, b, c, d above the water triple point, a, b below it, W Al, Rwtp
    std::array<QString, 8> its90{"0", "0", "0", "0", "0", "0", "0", "0"};
    std::array<QString, 4> callendarVanDusen{"0", "0", "0", "0"}; // A, B, C, Ro
    QString serialNumber;
};

// The settings file's lines read into the page's entries and the settings in effect.
struct LoadedReferenceStandard
{
    ReferenceStandardEntries entries;
    ReferenceStandardSettings settings;
    QStringList coefficientTexts; // lines 1 to 4 as they stand
    int standardCode = 0;         // line 5 as an integer, 0 when it is none
    int unitsCode = 0;            // line 7 as an integer, 0 when it is none
    // MessageTexts entries ("Invalid Coefficient A" to "D") of the lines 1 to 4
    // that are not numbers, in line order.
    std::vector<int> invalidCoefficientMessages;
};

// Reads the 13 lines of the settings file; a missing line reads as empty.
LoadedReferenceStandard ReadReferenceStandard(const QStringList& lines);

// The MessageTexts entry of the first box of the chosen standard that is not a
// number, or nothing when the entries can be saved.
std::optional<int> FirstRefusedReferenceEntry(const ReferenceStandardEntries& entries);

// The 13 lines the settings file holds for the chosen standard, texts as typed.
QStringList ReferenceStandardLines(const ReferenceStandardEntries& entries);

// The settings file's bytes: Windows-1252, every line ended by CRLF; and back
// (a bare LF ends a line too).
QByteArray ReferenceCoeffsFileBytes(const QStringList& lines);
QStringList ReferenceCoeffsFileLines(const QByteArray& bytes);

// The reference temperature from the raw reading by the standard in effect; one of
// the failure values (-5000, -2000, -6000), never NaN or infinity, when it fails.
double ConvertReference(const ReferenceStandardSettings& settings, double raw);
