#pragma once

#include "devices/common/transports/instrument_connection.h"
#include "platform/client_socket.h"

// A TCP connection to a network instrument, for windows whose instrument is on
// "Ethernet". Opening starts connecting and returns at once; bytes arrive by event.
class NetworkConnection : public InstrumentConnection {
public:
    explicit NetworkConnection(int port);

    ClientSocket& socket() { return socket_; }

    bool open(const QString& address) override;
    void close() override { socket_.close(); }
    bool isOpen() const override { return socket_.isConnected(); }
    int bytesWaiting() const override { return int(socket_.bytesAvailable()); }
    QByteArray read(int maxBytes) override { return socket_.read(maxBytes); }
    bool write(const QByteArray& bytes) override { return socket_.write(bytes); }
    bool writeEachByte(const QByteArray& bytes) override;
    // Bytes already received are dropped; nothing waits to be sent.
    void purge(bool input, bool output) override;
    bool eventDriven() const override { return true; }

private:
    ClientSocket socket_;
};
