#pragma once

#include <QString>

class SerialPort;

// A port that cannot be opened is told to the user in a box and in the window's log, each
// naming the port, the device behind the name and why it did not open. Loading an interface file starts
// windows, and the masters then restart their switchboxes, so one missing device would
// raise its box several times in one load: while a load runs, each port's box shows once.
class PortOpenFailures {
public:
    // Held while an interface file is loaded.
    class OncePerPort {
    public:
        OncePerPort();
        ~OncePerPort();
        OncePerPort(const OncePerPort&) = delete;
        OncePerPort& operator=(const OncePerPort&) = delete;
    };

    // Whether the box for this port is to show now: always, outside a load.
    static bool boxDue(const QString& port);
    // The log line: the port, the device it stands for and why it did not open.
    static QString logLine(const QString& port, const SerialPort& serial);
    // The box: its own text, then the port, its device and the reason,
    // "COM3 (/dev/ttyUSB0): no such device".
    static QString boxText(const QString& text, const QString& port, const SerialPort& serial);
};
