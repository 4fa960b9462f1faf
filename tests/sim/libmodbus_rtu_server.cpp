#include "sim/libmodbus_rtu_server.h"

#include <modbus.h>

#include <climits>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

LibmodbusRtuServer::LibmodbusRtuServer(Table holding, Table input) : LibmodbusServer(holding, input)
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
    for (int fd : {master_, slave_})
        if (fd >= 0)
            ::close(fd);
}

void LibmodbusRtuServer::run()
{
    while (!stopping_)
        serveOne();
}
