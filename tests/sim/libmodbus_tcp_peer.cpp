/*
 * Runs libmodbus as a TCP server and as a client on the loopback address. The server's constructor
 * listens on a free port and starts a thread that takes one client after another and calls
 * serveOne() for it. The destructor sets stopping_ and joins that thread before the listener is
 * closed and the base frees the context.
 */
#include "sim/libmodbus_tcp_peer.h"

#include <modbus.h>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Bounds each wait for a client or a request, so the thread looks at stopping_ about every 50 ms
// and the join does not hang.
constexpr int pollMs = 50;

bool readable(int fd)
{
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, pollMs) > 0;
}

}

LibmodbusTcpServer::LibmodbusTcpServer(quint16 start, int count) : LibmodbusServer({start, count}, {})
{
    // Port 0: the system picks a free one, read back below.
    context_ = modbus_new_tcp("127.0.0.1", 0);
    if (!context_)
        return;
    modbus_set_indication_timeout(context_, 0, pollMs * 1000);
    listener_ = modbus_tcp_listen(context_, 1);
    if (listener_ < 0)
        return;
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port_ = ntohs(address.sin_port);
    // Started last, as run() uses the context and the listener set up above.
    thread_ = std::thread([this] { run(); });
}

LibmodbusTcpServer::~LibmodbusTcpServer()
{
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
    if (listener_ >= 0)
        ::close(listener_);
}

void LibmodbusTcpServer::run()
{
    while (!stopping_) {
        // modbus_tcp_accept() blocks without a time-out, so it is called only once a client is
        // waiting.
        if (!readable(listener_) || modbus_tcp_accept(context_, &listener_) < 0)
            continue;
        // Until the client goes; a time-out only gives the stop flag its look.
        while (!stopping_ && (serveOne() >= 0 || errno == ETIMEDOUT)) {
        }
        modbus_close(context_);
    }
}

namespace LibmodbusTcpClient {

namespace {

// Runs one exchange on a fresh connection; false when it could not connect.
template <class Exchange>
bool withConnection(quint16 port, quint8 unit, Exchange exchange)
{
    modbus_t* context = modbus_new_tcp("127.0.0.1", port);
    if (!context)
        return false;
    bool done = false;
    // A unit number libmodbus refuses ends as false before any connection is made.
    if (modbus_set_slave(context, unit) == 0 && modbus_connect(context) == 0) {
        done = exchange(context);
        modbus_close(context);
    }
    modbus_free(context);
    return done;
}

}

std::optional<std::vector<quint16>> readHolding(quint16 port, quint8 unit, quint16 start, int count)
{
    std::vector<quint16> values(std::size_t(count), 0);
    const bool read = withConnection(port, unit, [&](modbus_t* context) {
        // An error gives -1, which differs from count, so the zeros in values are not taken for
        // registers read.
        return modbus_read_registers(context, start, count, values.data()) == count;
    });
    return read ? std::optional(values) : std::nullopt;
}

bool writeRegisters(quint16 port, quint8 unit, quint16 start, const std::vector<quint16>& values)
{
    return withConnection(port, unit, [&](modbus_t* context) {
        return modbus_write_registers(context, start, int(values.size()), values.data()) == int(values.size());
    });
}

}
