#include "interface/palette_tab.h"

namespace {

PaletteTab::Icon icon(const char* caption, const char* hint, int deviceName, const char* mark)
{
    return {QString::fromLatin1(caption), QString::fromLatin1(hint), deviceName, QString::fromLatin1(mark)};
}

std::vector<PaletteTab> buildTabs()
{
    return {
        {QStringLiteral("TabSheet2"), QStringLiteral("Dravenor"), QColor(0, 110, 120), QStringLiteral("D"),
         {icon("Dravenor Calibration Tollin-Blocks", "Calibration Block", 6, "TB"),
          icon("Dravenor Calibration Sarnel-Blocks", "Calibration Block", 28, "SB"),
          icon("Dravenor Advanced Block", "Dravenor Advanced", 71, "ADV"),
          icon("Dravenor Calibration Bath", "Calibration Bath", 33, "BATH"),
          icon("Selbryn", "Dravenor Selbryn", 60, "SEL"),
          icon("Pyxant", "Dravenor Pyxant Precision Thermometer", 48, "PYX"),
          icon("Ombrel", "Dravenor Ombrel Precision Thermometer", 64, "OMB"),
          icon("Vexa-22", "Vexa-22 Thermometer", 61, "V22"),
          icon("Vexa-7", "Vexa-7 Thermometer", 23, "V7"),
          icon("Vexa-1", "Dravenor Vexa-1", 49, "V1"),
          icon("Vexa-2", "Vexa-2 Bridge", 39, "V2"),
          icon("Vexa-10", "Dravenor Vexa-10", 62, "V10")}},
        {QStringLiteral("TabSheet1"), QStringLiteral("ASL"), QColor(30, 60, 140), QStringLiteral("ASL"),
         {icon("F200-2", "F200 2-Channel", 18, "200-2"),
          icon("F200-8", "F200 8-Channel", 19, "200-8"),
          icon("F250", "F250 Precision Thermometer", 2, "F250"),
          icon("SB250-8", "8 channel F250 switchbox", 15, "SB8"),
          icon("SB250-16", "16 channel F250 switchbox", 3, "SB16"),
          icon("F150", "F150 Precision Thermometer", 9, "F150"),
          icon("ASL Bxxx Calibration Block", "Calibration Block", 24, "BLK")}},
        {QStringLiteral("TabSheet4"), QStringLiteral("Labfacility"), QColor(40, 130, 60), QStringLiteral("LF"),
         {icon("Tempmaster Digital Thermometer", "Tempmaster Digital Thermometer", 29, "TM"),
          icon("Labcal Plus Digital Thermometer", "Labcal Plus Digital Thermometer", 30, "LC+")}},
        {QStringLiteral("TabSheet7"), QStringLiteral("QuorvelTools"), QColor(210, 110, 20), QStringLiteral("Q"),
         {icon("Quorvel Video Link", "Quorvel Video Link", 26, "CAM"),
          icon("Universal Serial Interface", "Quorvel Interface", 83, "USI"),
          icon("HART Protocol", "Hart Protocol", 89, "HART")}},
        {QStringLiteral("TabSheet24"), QStringLiteral("Cropico"), QColor(110, 50, 140), QStringLiteral("C"),
         {icon("Cropico 3001 Precision Thermometer", "Cropico Series 3000 Thermometer", 36, "3001")}},
        {QStringLiteral("TabSheet22"), QStringLiteral("Eurotherm"), QColor(180, 30, 40), QStringLiteral("E"),
         {icon("Eurotherm Controller", "Eurotherm Controller", 53, "PID")}},
        {QStringLiteral("TabSheet29"), QStringLiteral("Kambic"), QColor(20, 120, 190), QStringLiteral("K"),
         {icon("OB-22 Calibration Bath", "F15 Precision Thermometer", 91, "OB")}},
    };
}

} // namespace

const std::vector<PaletteTab>& paletteTabs()
{
    static const std::vector<PaletteTab> tabs = buildTabs();
    return tabs;
}
