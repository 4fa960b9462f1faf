#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// Serial ports keep Windows-style names ("COM3"), because the program recognises
// serial ports by such names and interface files store them. Each name maps to a
// device: an explicit "COM3 /dev/ttyUSB0" line of "comports.txt" beside the
// executable, otherwise COM1-32 -> ttyS0-31, COM33-64 -> ttyUSB0-31,
// COM65-96 -> ttyACM0-31. In "comports.txt" a "#" starts a comment to the end of the
// line, a device may be written without its "/dev/" ("COM3 ttyUSB0"), and of two
// lines mapping one name the first is used. A mapping lists its name only while its
// device is a serial port or a terminal; a device mapped to a name is not listed again
// under the COMn the convention gives it.

// The device a port name opens; empty when the name maps to none.
QString deviceForComName(const QString& comName);

// The serial ports of this machine as the program lists them: the devices that
// exist (a ttyS only with a UART behind it) in COM order, then the names
// "comports.txt" maps explicitly to a serial port or terminal; only when that gives no
// name at all, the name-only lines of "comports.txt", as written.
QStringList serialPortNames();

// Tests map a port name to a pseudo-terminal. A test mapping wins over every
// other mapping, and while any exists the mapped names stand in for the
// machine's own devices in the port list.
void mapComNameForTest(const QString& comName, const QString& devicePath);
void clearTestComMappings();

// The number of a "COMn" name (any case), 0 for any other name.
int comNumber(const QString& portName);

// Where the port list looks; tests point it at a fake device tree.
struct PortScanPlaces {
    QString deviceFolder = QStringLiteral("/dev");
    QString comportsFile;   // empty: "comports.txt" beside the executable
    std::function<bool(const QString& devicePath)> hasUart;   // empty: ask the kernel
    // Whether a mapped device may be listed; empty: isSerialTerminal.
    std::function<bool(const QString& devicePath)> isTerminal;
};
QStringList serialPortNames(const PortScanPlaces& places);
QString deviceForComName(const QString& comName, const PortScanPlaces& places);

// A line of "comports.txt" the port list does not use: one it does not understand, a
// mapping of a name an earlier line maps already, a name alone while other names are
// listed, or a mapping to a device that is not there or is no serial port or terminal.
struct ComportsLineProblem {
    enum class Kind { NotUnderstood, Duplicate, NameOnly, NoDevice, NoTerminal };
    Kind kind;
    int line;           // counted from 1
    QString text;       // as written, control characters shown as "?"
    int usedLine;       // a duplicate: the line whose mapping is used
    QString device;     // the device of a mapping not used for it
    bool operator==(const ComportsLineProblem&) const = default;
};
std::vector<ComportsLineProblem> comportsLineProblems(const PortScanPlaces& places = {});
QString comportsFilePath(const PortScanPlaces& places = {});

// Whether the device is a character device of a serial line (a UART, a USB adapter) or
// of a pseudo-terminal, as the kernel's terminal drivers list them, told without opening
// it: no other device is ever opened as a port. The console, /dev/tty and the like are
// not.
bool isSerialTerminal(const QString& devicePath);

// Whether a ttyS device has a UART behind it (the kernel creates ttyS0-3 on
// every PC, with or without one).
bool serialDeviceHasUart(const QString& devicePath);
