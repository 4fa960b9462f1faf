#pragma once

#include <QtGlobal>

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

struct _modbus;
struct _modbus_mapping_t;

// libmodbus's own TCP server on the loopback address, answering every unit from one
// run of holding registers, so the program's Modbus/TCP frames are judged by an
// implementation written elsewhere. It serves one connection at a time on a thread of
// its own.
class LibmodbusTcpServer {
public:
    LibmodbusTcpServer(quint16 start, int count);
    ~LibmodbusTcpServer();
    LibmodbusTcpServer(const LibmodbusTcpServer&) = delete;
    LibmodbusTcpServer& operator=(const LibmodbusTcpServer&) = delete;

    bool isListening() const { return listener_ >= 0; }
    quint16 port() const { return port_; }

    void setHolding(quint16 address, quint16 value);
    quint16 holding(quint16 address);
    // An IEEE single over two registers, most significant byte first.
    void setHoldingFloat(quint16 address, float value);
    float holdingFloat(quint16 address);
    // Requests it has answered.
    int answered() const { return answered_; }

private:
    void run();
    void serveConnection();

    _modbus* context_ = nullptr;
    _modbus_mapping_t* mapping_ = nullptr;
    int listener_ = -1;
    quint16 port_ = 0;
    quint16 start_ = 0;
    std::mutex mutex_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> answered_{0};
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
