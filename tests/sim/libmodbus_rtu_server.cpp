#include "sim/libmodbus_rtu_server.h"

#include "devices/common/modbus_rtu.h"

#include <modbus.h>

#include <chrono>
#include <climits>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

LibmodbusRtuServer::LibmodbusRtuServer(Table holding, Table input) : holding_(holding), input_(input)
{
    termios raw{};
    ::cfmakeraw(&raw);
    raw.c_cflag |= CLOCAL | CREAD;
    char name[PATH_MAX] = {};
    if (::openpty(&master_, &slave_, name, &raw, nullptr) != 0) {
        master_ = slave_ = -1;
        return;
    }
    devicePath_ = QString::fromLocal8Bit(name);
    mapping_ = modbus_mapping_new_start_address(0, 0, 0, 0, holding.start, holding.count, input.start, input.count);
    // The device named here is never opened: the server talks through the pty's master.
    context_ = modbus_new_rtu("/dev/null", 9600, 'N', 8, 1);
    modbus_set_slave(context_, 1);
    modbus_set_socket(context_, master_);
    modbus_set_indication_timeout(context_, 0, 50000);
    // A request for another slave makes it skip what follows as that slave's answer, until
    // the line has been quiet this long.
    modbus_set_byte_timeout(context_, 0, 20000);
    thread_ = std::thread([this] { run(); });
}

LibmodbusRtuServer::~LibmodbusRtuServer()
{
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
    if (context_)
        modbus_free(context_);
    if (mapping_)
        modbus_mapping_free(mapping_);
    for (int fd : {master_, slave_})
        if (fd >= 0)
            ::close(fd);
}

void LibmodbusRtuServer::run()
{
    uint8_t request[MODBUS_RTU_MAX_ADU_LENGTH];
    while (!stopping_) {
        const int length = modbus_receive(context_, request);
        if (length <= 0)
            continue;
        std::lock_guard lock(mutex_);
        if (modbus_reply(context_, request, length, mapping_) > 0)
            ++answered_;
    }
}

void LibmodbusRtuServer::setHolding(quint16 address, quint16 value)
{
    std::lock_guard lock(mutex_);
    mapping_->tab_registers[address - holding_.start] = value;
}

quint16 LibmodbusRtuServer::holding(quint16 address)
{
    std::lock_guard lock(mutex_);
    return mapping_->tab_registers[address - holding_.start];
}

void LibmodbusRtuServer::setInput(quint16 address, quint16 value)
{
    std::lock_guard lock(mutex_);
    mapping_->tab_input_registers[address - input_.start] = value;
}

void LibmodbusRtuServer::setInputFloat(quint16 address, float value)
{
    const QByteArray bytes = ModbusRtu::floatBytes(value);
    setInput(address, quint16(quint8(bytes[0]) << 8 | quint8(bytes[1])));
    setInput(quint16(address + 1), quint16(quint8(bytes[2]) << 8 | quint8(bytes[3])));
}

float LibmodbusRtuServer::holdingFloat(quint16 address)
{
    return ModbusRtu::floatFromBytes(ModbusRtu::registerBytes(holding(address))
                                     + ModbusRtu::registerBytes(holding(quint16(address + 1))));
}

bool LibmodbusRtuServer::waitForAnswers(int count, int timeoutMs) const
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (answered_ < count) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
