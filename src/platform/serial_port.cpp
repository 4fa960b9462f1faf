#include "platform/serial_port.h"

#include "platform/port_names.h"

#include <QFile>
#include <QHash>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A port that accepts no byte for this long is stuck (a line held by flow
// control we do not use, a peer that stopped reading); the caller's watchdog
// deals with the missing answer.
constexpr int writeStallLimitMs = 1000;

std::optional<speed_t> speedForBaud(int baud)
{
    switch (baud) {
    case 50: return B50;
    case 75: return B75;
    case 110: return B110;
    case 134: return B134;
    case 150: return B150;
    case 200: return B200;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 1800: return B1800;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 500000: return B500000;
    case 576000: return B576000;
    case 921600: return B921600;
    case 1000000: return B1000000;
    default: return std::nullopt;
    }
}

std::optional<tcflag_t> characterSize(int dataBits)
{
    switch (dataBits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    case 8: return CS8;
    default: return std::nullopt;
    }
}

bool writeAll(int fd, const char* data, size_t size)
{
    using Steady = std::chrono::steady_clock;
    size_t done = 0;
    auto giveUpAt = Steady::now() + std::chrono::milliseconds(writeStallLimitMs);
    while (done < size) {
        const ssize_t written = ::write(fd, data + done, size - done);
        if (written > 0) {
            done += static_cast<size_t>(written);
            giveUpAt = Steady::now() + std::chrono::milliseconds(writeStallLimitMs);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(giveUpAt - Steady::now());
        if (left.count() <= 0)
            return false;
        pollfd waitFor{fd, POLLOUT, 0};
        if (::poll(&waitFor, 1, static_cast<int>(left.count()) + 1) < 0 && errno != EINTR)
            return false;
    }
    return true;
}

// The line behind a device file: its device number, whatever path or link reached it.
using LineKey = std::pair<quint64, quint64>;

LineKey lineKey(const struct stat& info)
{
    if (S_ISCHR(info.st_mode))
        return LineKey{info.st_rdev, 0};
    return LineKey{info.st_dev, info.st_ino};
}

std::optional<LineKey> lineKeyOf(const QString& device)
{
    struct stat info {};
    if (::stat(QFile::encodeName(device).constData(), &info) != 0)
        return std::nullopt;
    return lineKey(info);
}

// The ports this program holds open, so that a second opener is told who has the line
// rather than that some other program does.
QHash<LineKey, const SerialPort*>& portsHeld()
{
    static QHash<LineKey, const SerialPort*> held;
    return held;
}

QString reasonInWords(int error)
{
    if (error == ENOENT)
        return QStringLiteral("no such device");
    QString reason = QString::fromLocal8Bit(std::strerror(error));
    if (!reason.isEmpty())
        reason[0] = reason[0].toLower();
    return reason;
}

} // namespace

SerialPort::~SerialPort()
{
    close();
}

bool SerialPort::open(const QString& comName)
{
    close();
    const QString device = deviceForComName(comName);
    failedDevice_ = device;
    if (device.isEmpty()) {
        openFailure_ = QStringLiteral("no serial device stands for this name");
        return false;
    }
    const auto failed = [this, &device](int error) {
        openFailure_ = reasonInWords(error);
        // Held exclusively: the open itself is refused (EBUSY), or the lock (EWOULDBLOCK)
        // where the exclusive flag does not stop the opener.
        if (error == EBUSY || error == EWOULDBLOCK) {
            openFailure_ = QStringLiteral("in use by another program");
            if (const std::optional<LineKey> key = lineKeyOf(device)) {
                if (const SerialPort* holder = portsHeld().value(*key)) {
                    openFailure_ = holder->holder_ ? QStringLiteral("in use by ") + holder->holder_()
                                                   : QStringLiteral("in use elsewhere in this program");
                }
            }
        }
        return false;
    };
    // Opening is not harmless on every device, and an instrument's commands written to a
    // file or a disk would do damage: only a serial line or a terminal is opened.
    if (!isSerialTerminal(device)) {
        struct stat info {};
        if (::stat(QFile::encodeName(device).constData(), &info) != 0)
            return failed(errno);
        openFailure_ = QStringLiteral("not a serial port");
        return false;
    }
    const int fd = ::open(QFile::encodeName(device).constData(),
                          O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return failed(errno);
    // TIOCEXCL keeps other users out but not root; the lock is held per open file
    // description, so it also stops root and a second opener in this process.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd, TIOCEXCL) != 0) {
        const int error = errno;
        ::close(fd);
        return failed(error);
    }
    openFailure_.clear();
    failedDevice_.clear();
    fd_ = fd;
    devicePath_ = device;
    settings_.reset();
    rts_ = false;
    dtr_ = false;
    struct stat info {};
    if (::fstat(fd, &info) == 0) {
        heldAs_ = lineKey(info);
        portsHeld().insert(*heldAs_, this);
    }
    return true;
}

bool SerialPort::close()
{
    if (fd_ < 0)
        return false;
    if (heldAs_) {
        portsHeld().remove(*heldAs_);
        heldAs_.reset();
    }
    // The exclusive flag outlives this descriptor while anyone else holds the
    // device (a simulator does), so it is taken back explicitly.
    ::ioctl(fd_, TIOCNXCL);
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    devicePath_.clear();
    settings_.reset();
    rts_ = false;
    dtr_ = false;
    return closed;
}

bool SerialPort::configure(const LineSettings& settings)
{
    const std::optional<speed_t> speed = speedForBaud(settings.baud);
    const std::optional<tcflag_t> size = characterSize(settings.dataBits);
    const bool parityKnown =
        settings.parity == 'N' || settings.parity == 'E' || settings.parity == 'O';
    const bool stopBitsKnown = settings.stopBits == 1 || settings.stopBits == 2;
    if (fd_ < 0 || !speed || !size || !parityKnown || !stopBitsKnown)
        return false;

    termios options{};
    if (::tcgetattr(fd_, &options) != 0)
        return false;
    ::cfmakeraw(&options);
    options.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | PARMRK | IGNPAR);
    options.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    options.c_cflag |= *size | CLOCAL | CREAD;
    if (settings.parity != 'N')
        options.c_cflag |= PARENB;
    if (settings.parity == 'O')
        options.c_cflag |= PARODD;
    if (settings.stopBits == 2)
        options.c_cflag |= CSTOPB;
    options.c_cc[VMIN] = 0;
    options.c_cc[VTIME] = 0;
    if (::cfsetispeed(&options, *speed) != 0 || ::cfsetospeed(&options, *speed) != 0)
        return false;
    if (::tcsetattr(fd_, TCSANOW, &options) != 0)
        return false;
    settings_ = settings;
    // Lines without modem control (a pseudo-terminal) refuse this; the settings
    // are applied all the same.
    setRts(false);
    setDtr(false);
    return true;
}

bool SerialPort::setModemLine(int line, bool raised)
{
    return ::ioctl(fd_, raised ? TIOCMBIS : TIOCMBIC, &line) == 0;
}

bool SerialPort::setRts(bool raised)
{
    if (fd_ < 0)
        return false;
    rts_ = raised;
    return setModemLine(TIOCM_RTS, raised);
}

bool SerialPort::setDtr(bool raised)
{
    if (fd_ < 0)
        return false;
    dtr_ = raised;
    return setModemLine(TIOCM_DTR, raised);
}

bool SerialPort::setQueueSizes(int, int)
{
    return fd_ >= 0;
}

int SerialPort::bytesWaiting() const
{
    int count = 0;
    if (fd_ < 0 || ::ioctl(fd_, FIONREAD, &count) != 0)
        return -1;
    return count;
}

bool SerialPort::waitForBytes(int ms) const
{
    if (fd_ < 0)
        return false;
    if (bytesWaiting() > 0)
        return true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(ms, 0));
    for (;;) {
        // Rounded up: a wait lasts at least the time asked.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd watched{fd_, POLLIN, 0};
        const int ready = ::poll(&watched, 1, int(std::max<qint64>(left.count(), 0)));
        if (ready > 0)
            return (watched.revents & POLLIN) != 0 && bytesWaiting() > 0;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

std::optional<char> SerialPort::readByte()
{
    if (fd_ < 0)
        return std::nullopt;
    char byte = 0;
    ssize_t got;
    do
        got = ::read(fd_, &byte, 1);
    while (got < 0 && errno == EINTR);
    if (got != 1)
        return std::nullopt;
    ++taken_;
    return byte;
}

QByteArray SerialPort::read(int maxBytes)
{
    if (fd_ < 0 || maxBytes <= 0)
        return {};
    QByteArray bytes(maxBytes, Qt::Uninitialized);
    ssize_t got;
    do
        got = ::read(fd_, bytes.data(), static_cast<size_t>(maxBytes));
    while (got < 0 && errno == EINTR);
    bytes.resize(got > 0 ? static_cast<qsizetype>(got) : 0);
    taken_ += bytes.size();
    return bytes;
}

bool SerialPort::write(const QByteArray& bytes)
{
    if (fd_ < 0 || !writeAll(fd_, bytes.constData(), static_cast<size_t>(bytes.size())))
        return false;
    written_ += bytes.size();
    return true;
}

bool SerialPort::writeEachByte(const QByteArray& bytes)
{
    if (fd_ < 0)
        return false;
    for (const char byte : bytes) {
        if (!writeAll(fd_, &byte, 1))
            return false;
        ++written_;
    }
    return true;
}

bool SerialPort::purge(bool input, bool output)
{
    if (fd_ < 0)
        return false;
    // The input is read away rather than flushed by the driver, so every byte that leaves
    // it is counted (bytesTaken); one that arrives meanwhile stays for the next read, as
    // it would had it come a moment later.
    if (input) {
        const int waiting = bytesWaiting();
        if (waiting < 0)
            return false;
        if (waiting > 0)
            read(waiting);
    }
    if (output)
        return ::tcflush(fd_, TCOFLUSH) == 0;
    return true;
}
