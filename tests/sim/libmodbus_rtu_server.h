#pragma once

#include "sim/libmodbus_server.h"

#include <QString>

#include <thread>

// libmodbus's own RTU server answering as slave 1 on a pseudo-terminal. The program
// opens devicePath(); the server reads and writes the other side.
class LibmodbusRtuServer : public LibmodbusServer {
public:
    LibmodbusRtuServer(Table holding, Table input);
    ~LibmodbusRtuServer();

    bool isOpen() const { return master_ >= 0; }
    QString devicePath() const { return devicePath_; }

private:
    void run();

    int master_ = -1;
    int slave_ = -1;
    QString devicePath_;
    std::thread thread_;
};
