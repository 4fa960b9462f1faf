#pragma once

#include <QString>
#include <array>

constexpr int DeviceNameCount = 93;

// The names of the tree root, the port-node words and every instrument a palette
// icon, a switchbox master or an interface file places. Nodes carry these texts and
// windows are created by case-sensitive substring tests on them, so every space and
// letter case matters ("Dravenor Vexa -10", "Techne Accu-Temp ll", "PYXANT").
extern const std::array<QString, DeviceNameCount> DeviceNames;

// The entries other units address by number.
namespace DeviceNameIndex {
inline constexpr int Root = 0;              // "My Computer"
inline constexpr int SerialPortWord = 1;    // "Com"
inline constexpr int F250 = 2;              // "ASL F250 Precision Thermometer"
inline constexpr int SB250Sixteen = 3;      // "ASL SB250 16 Chan Switchbox"
inline constexpr int PrtSwitch = 7;         // "Dravenor PRT Switch"
inline constexpr int SB250Eight = 15;       // "ASL SB250 8 Chan Switchbox"
inline constexpr int F200TwoChannel = 18;   // "ASL F200 2-Chan"
inline constexpr int F200EightChannel = 19; // "ASL F200 8-Chan"
inline constexpr int TcSwitch = 25;         // "Dravenor TC Switch"
inline constexpr int VideoLink = 26;        // "Quorvel Video Link"
inline constexpr int Webcam = 27;           // "Webcam Video"
inline constexpr int OmbrelMS = 64;         // "Dravenor Ombrel-MS"
inline constexpr int Ethernet = 70;         // "Ethernet"
} // namespace DeviceNameIndex
