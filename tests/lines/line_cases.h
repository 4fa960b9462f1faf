#pragma once

#include "devices/switchbox/switchbox_attachment.h"
#include "sim/pty_simulator.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class InstrumentWindow;
class LoopbackTcpPeer;
class SwitchboxSimulator;
class SwitchboxWindow;

// What a row of the table may do to the bench it runs on.
class LineBench {
public:
    virtual ~LineBench() = default;
    // A box window placed through the master's Add on that side, on a box simulator's port.
    virtual SwitchboxWindow* addBoxOn(SwitchboxAttachment& attachment, SwitchboxAttachment::Side side, const QString& port) = 0;
    virtual SwitchboxSimulator& boxSimulator(const QString& port) = 0;
    // The enable tick of a grid row clicked, as the user clicks it.
    virtual void clickTick(InstrumentWindow& window, int row) = 0;
};

// One window class against its simulator, with a world in which every row's value is its own.
struct LineCase {
    const char* windowClass;
    const char* device;   // the name the palette places it by
    const char* port;
    std::function<std::unique_ptr<PtySimulator>()> simulator;
    // What column 1 of grid rows 1, 2, ... may show from that world: the row's value in each
    // unit the window may show it in (none: a row whose value is no reading, not checked).
    std::vector<std::vector<double>> rows;
    // The world's setpoint as typed (empty: the window takes none).
    QString setpoint = {};
    // How the instrument acknowledges a command, and ends its lines.
    QByteArray acknowledgement = {};
    QByteArray lineEnd = "\r\n";
    // A switchbox simulator's port, where the row places a box.
    const char* boxPort = nullptr;
    std::function<void(LineBench&, InstrumentWindow&, PtySimulator&)> setUp = {};
    // What its user does after every Start to set the cycle going.
    std::function<void(LineBench&, InstrumentWindow&)> afterStart = {};
    // What a window shows in a row for a reply it could not read: no reading, as an empty cell.
    std::vector<double> noReadings = {};
    // An empty line is a reply of this instrument's (a bad status, read as no reading): the
    // line's noise holds none.
    bool emptyLineAnswers = false;
    // An instrument over TCP, for a window placed on "Ethernet" (its simulator is none then):
    // its peer on the loopback address, and where the window class takes its port and
    // address from.
    struct Network {
        std::function<std::unique_ptr<LoopbackTcpPeer>()> peer;
        int* instrumentPort;
        const QString* addressFile;
    };
    std::optional<Network> network = {};

    QStringList boxPorts() const { return boxPort ? QStringList{QString::fromLatin1(boxPort)} : QStringList{}; }
};

const std::vector<LineCase>& lineCases();

// A run that finds a fault on the engine as it stands: `make check-lines` runs it, `make test`
// leaves it out until the engine is mended.
struct KnownFailure {
    const char* windowClass;
    std::uint64_t seed;
    const char* fault;
};
const std::vector<KnownFailure>& knownFailures();

// The seeds `make test` runs for a window.
std::vector<std::uint64_t> testSeeds(const LineCase& lineCase);
