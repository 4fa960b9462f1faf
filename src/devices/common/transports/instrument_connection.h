#pragma once

#include "platform/serial_port.h"

#include <QByteArray>
#include <QString>
#include <functional>

// The serial line of an instrument, applied at every start.
struct SerialSetup {
    LineSettings line;
    bool raiseRts = false;
    bool raiseDtr = false;
    bool setQueueSizes = false;   // 2048-byte driver queues
};

// What the poll cycle talks through, without knowing whether a serial port or a
// TCP connection is behind it. A serial connection is read at the poll tick; a
// network connection tells through onBytesArrived when bytes came.
class InstrumentConnection {
public:
    virtual ~InstrumentConnection() = default;

    // Closes what an earlier start opened, then opens `where` (a port name, or the
    // address a network window was given). False when it cannot be opened; a network
    // connection opens asynchronously and reports through onConnected/onFailed.
    virtual bool open(const QString& where) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual int bytesWaiting() const = 0;
    virtual QByteArray read(int maxBytes) = 0;
    virtual bool write(const QByteArray& bytes) = 0;
    virtual bool writeEachByte(const QByteArray& bytes) = 0;
    virtual void purge(bool input, bool output) = 0;
    // Blocks until bytes wait or ms have gone by; true when bytes wait. A blocking read
    // with a time-out sleeps here once instead of waking every millisecond to look.
    virtual bool waitForBytes(int ms);
    // True when bytes arrive by event rather than being polled.
    virtual bool eventDriven() const { return false; }

    std::function<void()> onBytesArrived;
    std::function<void()> onConnected;
    std::function<void()> onClosedByPeer;
    std::function<void(const QString& why)> onFailed;
};

// What waits on the connection, `most` bytes at the most; the rest is purged.
QByteArray takeWaiting(InstrumentConnection& link, int most);

// The serial port of a window, opened by its COM name with the instrument's line.
class SerialConnection : public InstrumentConnection {
public:
    void setSetup(const SerialSetup& setup) { setup_ = setup; }
    const SerialSetup& setup() const { return setup_; }
    SerialPort& port() { return port_; }

    bool open(const QString& where) override;
    void close() override { port_.close(); }
    bool isOpen() const override { return port_.isOpen(); }
    int bytesWaiting() const override { return port_.bytesWaiting(); }
    QByteArray read(int maxBytes) override { return port_.read(maxBytes); }
    bool write(const QByteArray& bytes) override { return port_.write(bytes); }
    bool writeEachByte(const QByteArray& bytes) override { return port_.writeEachByte(bytes); }
    bool waitForBytes(int ms) override { return port_.waitForBytes(ms); }
    void purge(bool input, bool output) override { port_.purge(input, output); }

private:
    SerialPort port_;
    SerialSetup setup_;
};
