#pragma once

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <mutex>
#include <thread>

struct _modbus;
struct _modbus_mapping_t;

// libmodbus's own RTU server answering as slave 1 on a pseudo-terminal, so the
// program's frames are judged by an implementation written elsewhere. The program
// opens devicePath(); the server reads and writes the other side. Holding and input
// registers are separate tables, each a run of registers from its start address.
class LibmodbusRtuServer {
public:
    struct Table {
        quint16 start = 0;
        int count = 0;
    };

    LibmodbusRtuServer(Table holding, Table input);
    ~LibmodbusRtuServer();
    LibmodbusRtuServer(const LibmodbusRtuServer&) = delete;
    LibmodbusRtuServer& operator=(const LibmodbusRtuServer&) = delete;

    bool isOpen() const { return master_ >= 0; }
    QString devicePath() const { return devicePath_; }

    void setHolding(quint16 address, quint16 value);
    quint16 holding(quint16 address);
    void setInput(quint16 address, quint16 value);
    // An IEEE single over two registers, most significant byte first.
    void setInputFloat(quint16 address, float value);
    float holdingFloat(quint16 address);
    // Requests it has answered.
    int answered() const { return answered_; }
    bool waitForAnswers(int count, int timeoutMs = 500) const;

private:
    void run();

    int master_ = -1;
    int slave_ = -1;
    QString devicePath_;
    _modbus* context_ = nullptr;
    _modbus_mapping_t* mapping_ = nullptr;
    Table holding_;
    Table input_;
    std::mutex mutex_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> answered_{0};
    std::thread thread_;
};
