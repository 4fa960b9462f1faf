/*
 * Keeps one libmodbus mapping of holding and input registers and serves requests on it one at a
 * time. A derived server sets context_ and calls serveOne(), while other threads read and write
 * registers; mutex_ guards the tables, and the atomic answered_ shows how far the server has come.
 */
#include "sim/libmodbus_server.h"

#include "devices/common/codecs/modbus_rtu.h"

#include <modbus.h>

#include <chrono>
#include <thread>

LibmodbusServer::LibmodbusServer(Table holding, Table input) : holding_(holding), input_(input)
{
    mapping_ = modbus_mapping_new_start_address(0, 0, 0, 0, holding.start, holding.count, input.start, input.count);
}

LibmodbusServer::~LibmodbusServer()
{
    if (context_)
        modbus_free(context_);
    if (mapping_)
        modbus_mapping_free(mapping_);
}

int LibmodbusServer::serveOne()
{
    uint8_t request[MODBUS_TCP_MAX_ADU_LENGTH];
    // Waits outside the lock, so the tables stay reachable while no request comes.
    const int length = modbus_receive(context_, request);
    // libmodbus gives 0 for an RTU request meant for another slave; that one is not answered.
    if (length > 0) {
        std::lock_guard lock(mutex_);
        if (modbus_reply(context_, request, length, mapping_) > 0)
            ++answered_;
    }
    return length;
}

void LibmodbusServer::setHolding(quint16 address, quint16 value)
{
    std::lock_guard lock(mutex_);
    // The index counts from the table's start: with start 100, address 102 is element 2. The
    // address must lie within the table.
    mapping_->tab_registers[address - holding_.start] = value;
}

quint16 LibmodbusServer::holding(quint16 address)
{
    std::lock_guard lock(mutex_);
    return mapping_->tab_registers[address - holding_.start];
}

void LibmodbusServer::setInput(quint16 address, quint16 value)
{
    std::lock_guard lock(mutex_);
    mapping_->tab_input_registers[address - input_.start] = value;
}

void LibmodbusServer::setHoldingFloat(quint16 address, float value)
{
    const QByteArray bytes = ModbusRtu::floatBytes(value);
    // setHolding() takes the lock itself; mutex_ is not recursive, so it must not be held here.
    setHolding(address, ModbusRtu::registerAt(bytes, 0));
    setHolding(quint16(address + 1), ModbusRtu::registerAt(bytes, 2));
}

void LibmodbusServer::setInputFloat(quint16 address, float value)
{
    const QByteArray bytes = ModbusRtu::floatBytes(value);
    setInput(address, ModbusRtu::registerAt(bytes, 0));
    setInput(quint16(address + 1), ModbusRtu::registerAt(bytes, 2));
}

float LibmodbusServer::holdingFloat(quint16 address)
{
    return ModbusRtu::floatFromBytes(ModbusRtu::registerBytes(holding(address))
                                     + ModbusRtu::registerBytes(holding(quint16(address + 1))));
}

// The count is a total since the start, not a number of further answers.
bool LibmodbusServer::waitForAnswers(int count, int timeoutMs) const
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (answered_ < count) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
