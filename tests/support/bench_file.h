#pragma once

#include "interface/interface_file.h"
#include "platform/app_paths.h"
#include "platform/port_names.h"
#include "sim/pty_simulator.h"
#include "support/test_files.h"

#include <QCoreApplication>
#include <initializer_list>

class TInterfaceWindow;

// An instrument of a bench: its device name, the COM port it is placed on and the
// simulator behind that port.
struct BenchPlacement {
    const char* device;
    const char* port;
    PtySimulator* sim;
};

// Writes an interface file placing each instrument on its port (the port mapped to its
// simulator) and loads it as the user does; false when the file was refused.
inline bool loadBenchFile(TInterfaceWindow& selector, const QString& fileName,
                          std::initializer_list<BenchPlacement> bench)
{
    QByteArray file;
    for (const BenchPlacement& p : bench) {
        mapComNameForTest(QString::fromLatin1(p.port), p.sim->devicePath());
        InterfaceFileRecord record;
        record.port = QString::fromLatin1(p.port);
        record.device = QString::fromLatin1(p.device);
        file += record.toBytes();
    }
    const QString path = besideExecutable(fileName);
    writeFile(path, file);
    const bool loaded = LoadInterfaceFile(path, selector);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return loaded;
}
