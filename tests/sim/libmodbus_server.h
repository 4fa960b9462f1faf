#pragma once

#include <QtGlobal>

#include <atomic>
#include <mutex>

struct _modbus;
struct _modbus_mapping_t;

// What libmodbus's own RTU and TCP servers share, so the program's frames are judged
// by an implementation written elsewhere: holding and input registers, each table a run
// of registers from its start address, and the answering of one request at a time
// under the lock a test's reads and writes of the tables take too.
class LibmodbusServer {
public:
    struct Table {
        quint16 start = 0;
        int count = 0;
    };

    LibmodbusServer(const LibmodbusServer&) = delete;
    LibmodbusServer& operator=(const LibmodbusServer&) = delete;

    void setHolding(quint16 address, quint16 value);
    quint16 holding(quint16 address);
    void setInput(quint16 address, quint16 value);
    // IEEE singles over two registers, most significant byte first.
    void setHoldingFloat(quint16 address, float value);
    void setInputFloat(quint16 address, float value);
    float holdingFloat(quint16 address);
    // Requests it has answered.
    int answered() const { return answered_; }
    bool waitForAnswers(int count, int timeoutMs = 500) const;

protected:
    LibmodbusServer(Table holding, Table input);
    // Frees the context and the tables: a server stops its thread before.
    ~LibmodbusServer();

    // Receives one request (waiting at most the context's indication time-out) and
    // answers it; what libmodbus's receive returned: -1 with errno for a time-out or a
    // failed line or connection, else the request's length.
    int serveOne();

    _modbus* context_ = nullptr;
    std::atomic<bool> stopping_{false};

private:
    _modbus_mapping_t* mapping_ = nullptr;
    Table holding_;
    Table input_;
    std::mutex mutex_;
    std::atomic<int> answered_{0};
};
