#pragma once

#include "sim/libmodbus_server.h"

#include <optional>
#include <thread>
#include <vector>

// libmodbus's own TCP server on the loopback address, answering every unit from one
// run of holding registers. It serves one connection at a time on a thread of its own.
class LibmodbusTcpServer : public LibmodbusServer {
public:
    LibmodbusTcpServer(quint16 start, int count);
    ~LibmodbusTcpServer();

    bool isListening() const { return listener_ >= 0; }
    quint16 port() const { return port_; }

private:
    void run();

    int listener_ = -1;
    quint16 port_ = 0;
    std::thread thread_;
};

// libmodbus's own TCP client, for a peer written here to be judged by it. Each call
// connects, asks once and closes; it blocks, so a test whose peer runs on its own event
// loop makes the call from another thread.
namespace LibmodbusTcpClient {
// The registers read with function 3; none when libmodbus refused the answer.
std::optional<std::vector<quint16>> readHolding(quint16 port, quint8 unit, quint16 start, int count);
bool writeRegisters(quint16 port, quint8 unit, quint16 start, const std::vector<quint16>& values);
}
