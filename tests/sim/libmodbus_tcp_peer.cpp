#include "sim/libmodbus_tcp_peer.h"

#include "devices/common/modbus_rtu.h"

#include <modbus.h>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int pollMs = 50;

bool readable(int fd)
{
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, pollMs) > 0;
}

}

LibmodbusTcpServer::LibmodbusTcpServer(quint16 start, int count) : start_(start)
{
    mapping_ = modbus_mapping_new_start_address(0, 0, 0, 0, start, count, 0, 0);
    // Port 0: the system picks a free one, read back below.
    context_ = modbus_new_tcp("127.0.0.1", 0);
    if (!mapping_ || !context_)
        return;
    modbus_set_indication_timeout(context_, 0, pollMs * 1000);
    listener_ = modbus_tcp_listen(context_, 1);
    if (listener_ < 0)
        return;
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
}

LibmodbusTcpServer::~LibmodbusTcpServer()
{
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
    if (listener_ >= 0)
        ::close(listener_);
    if (context_) {
        modbus_close(context_);
        modbus_free(context_);
    }
    if (mapping_)
        modbus_mapping_free(mapping_);
}

void LibmodbusTcpServer::run()
{
    while (!stopping_) {
        if (!readable(listener_))
            continue;
        if (modbus_tcp_accept(context_, &listener_) < 0)
            continue;
        serveConnection();
        modbus_close(context_);
    }
}

void LibmodbusTcpServer::serveConnection()
{
    uint8_t request[MODBUS_TCP_MAX_ADU_LENGTH];
    while (!stopping_) {
        const int length = modbus_receive(context_, request);
        if (length < 0 && errno != ETIMEDOUT)
            return;   // the client has gone
        if (length <= 0)
            continue;
        std::lock_guard lock(mutex_);
        if (modbus_reply(context_, request, length, mapping_) > 0)
            ++answered_;
    }
}

void LibmodbusTcpServer::setHolding(quint16 address, quint16 value)
{
    std::lock_guard lock(mutex_);
    mapping_->tab_registers[address - start_] = value;
}

quint16 LibmodbusTcpServer::holding(quint16 address)
{
    std::lock_guard lock(mutex_);
    return mapping_->tab_registers[address - start_];
}

void LibmodbusTcpServer::setHoldingFloat(quint16 address, float value)
{
    const QByteArray bytes = ModbusRtu::floatBytes(value);
    setHolding(address, quint16(quint8(bytes[0]) << 8 | quint8(bytes[1])));
    setHolding(quint16(address + 1), quint16(quint8(bytes[2]) << 8 | quint8(bytes[3])));
}

float LibmodbusTcpServer::holdingFloat(quint16 address)
{
    return ModbusRtu::floatFromBytes(ModbusRtu::registerBytes(holding(address))
                                     + ModbusRtu::registerBytes(holding(quint16(address + 1))));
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
