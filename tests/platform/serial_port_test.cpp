#include "platform/port_names.h"
#include "platform/serial_port.h"
#include "sim/pty_simulator.h"
#include "platform/app_paths.h"
#include "support/test_environment.h"
#include "support/test_files.h"
#include "support/wait_until.h"

#include <QElapsedTimer>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

class SerialPortTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        ASSERT_TRUE(sim.isOpen());
        clearTestComMappings();
        mapComNameForTest("COM7", sim.devicePath());
        sim.setAnswer([](const QByteArray& request) -> QByteArray {
            if (request == "PING")
                return "PONG\r\n";
            if (request.startsWith("ECHO "))
                return request.mid(5);
            return {};
        });
    }
    void TearDown() override { clearTestComMappings(); }

    // A descriptor of our own on the same line, to look at or spoil its settings.
    termios lineTermios()
    {
        termios options{};
        const int fd = ::open(sim.devicePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::tcgetattr(fd, &options), 0);
        ::close(fd);
        return options;
    }

    PtySimulator sim{"\r"};
    SerialPort port;
};

TEST_F(SerialPortTest, RoundTripThroughTheSimulator)
{
    ASSERT_TRUE(port.open("com7"));
    EXPECT_EQ(port.devicePath(), sim.devicePath());
    ASSERT_TRUE(port.configure({9600, 8, 'N', 1}));
    EXPECT_EQ(port.bytesWaiting(), 0);
    EXPECT_FALSE(port.readByte().has_value());
    EXPECT_TRUE(port.read(10).isEmpty());

    ASSERT_TRUE(port.write("PING\r"));
    ASSERT_TRUE(sim.waitForRequests(1));
    EXPECT_EQ(sim.receivedText(), "PING\r");
    EXPECT_EQ(port.bytesWaiting(), 6);
    EXPECT_EQ(port.readByte(), 'P');
    EXPECT_EQ(port.bytesWaiting(), 5);
    EXPECT_EQ(port.read(3), "ONG");
    EXPECT_EQ(port.read(100), "\r\n");
    EXPECT_EQ(port.bytesWaiting(), 0);
    EXPECT_FALSE(port.readByte().has_value());
}

TEST_F(SerialPortTest, EveryByteValuePassesUnchangedOverALineLeftCooked)
{
    // Left in cooked mode by a previous user: CR translation, echo, XON/XOFF, output
    // processing. configure must undo all of it.
    const int fd = ::open(sim.devicePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios cooked{};
    ASSERT_EQ(::tcgetattr(fd, &cooked), 0);
    cooked.c_iflag |= ICRNL | IXON | IXOFF | ISTRIP;
    cooked.c_oflag |= OPOST | ONLCR;
    cooked.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
    cooked.c_cflag |= CRTSCTS;
    ASSERT_EQ(::tcsetattr(fd, TCSANOW, &cooked), 0);
    ::close(fd);

    ASSERT_TRUE(port.open("COM7"));
    ASSERT_TRUE(port.configure({19200, 8, 'N', 1}));
    const termios applied = lineTermios();
    EXPECT_EQ(applied.c_iflag & (ICRNL | IXON | IXOFF | ISTRIP), 0u);
    EXPECT_EQ(applied.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(applied.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(::cfgetospeed(&applied), static_cast<speed_t>(B19200));

    QByteArray everyByte;
    for (int value = 0; value < 256; ++value)
        everyByte.append(static_cast<char>(value));
    sim.setTerminator({});
    ASSERT_TRUE(port.write(everyByte));
    ASSERT_TRUE(sim.waitForBytes(256));
    EXPECT_EQ(sim.receivedText(), everyByte);

    sim.send(everyByte);
    ASSERT_TRUE(waitUntil([&] { return port.bytesWaiting() >= 256; }));
    EXPECT_EQ(port.read(1000), everyByte);
    EXPECT_FALSE(sim.waitForBytes(257, 20)) << "nothing is echoed back";
}

TEST_F(SerialPortTest, WriteEachByteSendsTheWholeText)
{
    ASSERT_TRUE(port.open("COM7"));
    ASSERT_TRUE(port.writeEachByte("ECHO ok\r"));
    ASSERT_TRUE(sim.waitForRequests(1));
    EXPECT_EQ(sim.requests(), QList<QByteArray>({"ECHO ok"}));
    EXPECT_EQ(port.read(10), "ok");
    EXPECT_TRUE(port.writeEachByte({}));
}

TEST_F(SerialPortTest, PurgeDropsWaitingInput)
{
    ASSERT_TRUE(port.open("COM7"));
    ASSERT_TRUE(port.write("PING\r"));
    ASSERT_TRUE(sim.waitForRequests(1));
    ASSERT_EQ(port.bytesWaiting(), 6);
    EXPECT_TRUE(port.purge(false, true));
    EXPECT_EQ(port.bytesWaiting(), 6);
    EXPECT_TRUE(port.purge(true, true));
    EXPECT_EQ(port.bytesWaiting(), 0);
    EXPECT_TRUE(port.read(10).isEmpty());

    // The line still works after a purge.
    ASSERT_TRUE(port.write("ECHO again\r"));
    ASSERT_TRUE(sim.waitForRequests(2));
    EXPECT_EQ(port.read(20), "again");
}

TEST_F(SerialPortTest, AWaitForInputEndsWhenItComesOrWhenTheTimeIsUp)
{
    ASSERT_TRUE(port.open("COM7"));
    QElapsedTimer waited;
    waited.start();
    EXPECT_FALSE(port.waitForBytes(60));
    EXPECT_GE(waited.elapsed(), 60);

    // A reply 150 ms late ends a wait of a minute as it comes.
    sim.setReplyDelay(150);
    ASSERT_TRUE(port.write("PING\r"));
    waited.restart();
    EXPECT_TRUE(port.waitForBytes(60000));
    EXPECT_LT(waited.elapsed(), 30000);
    EXPECT_GT(port.bytesWaiting(), 0);
    // Input already waiting: no wait at all.
    EXPECT_TRUE(port.waitForBytes(0));
}

TEST_F(SerialPortTest, SecondOpenerFailsUntilTheFirstCloses)
{
    mapComNameForTest("COM8", sim.devicePath());
    ASSERT_TRUE(port.open("COM7"));

    SerialPort second;
    EXPECT_FALSE(second.open("COM7"));
    EXPECT_FALSE(second.open("COM8"));   // another name for the same device
    EXPECT_FALSE(second.isOpen());
    EXPECT_EQ(second.bytesWaiting(), -1);

    // Another program that locks the device is kept out as well, even as root.
    const int other = ::open(sim.devicePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(other, 0);
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
    ::close(other);

    // Failed attempts did not take the first opener's lock away.
    EXPECT_FALSE(second.open("COM7"));
    ASSERT_TRUE(port.write("PING\r"));
    ASSERT_TRUE(sim.waitForRequests(1));
    EXPECT_EQ(port.read(10), "PONG\r\n");

    EXPECT_TRUE(port.close());
    EXPECT_TRUE(second.open("COM8"));
    EXPECT_FALSE(port.open("COM7"));
    EXPECT_FALSE(port.isOpen());
}

TEST_F(SerialPortTest, OpeningAgainReplacesTheOwnHandle)
{
    ASSERT_TRUE(port.open("COM7"));
    ASSERT_TRUE(port.configure({4800, 7, 'E', 1}));
    ASSERT_TRUE(port.open("COM7"));
    EXPECT_FALSE(port.lineSettings().has_value());
    ASSERT_TRUE(port.write("PING\r"));
    ASSERT_TRUE(sim.waitForRequests(1));
    EXPECT_EQ(port.read(10), "PONG\r\n");
}

TEST_F(SerialPortTest, KeepsTheSettingsItApplied)
{
    ASSERT_TRUE(port.open("COM7"));
    EXPECT_FALSE(port.lineSettings().has_value());
    const LineSettings accepted[] = {
        {4800, 7, 'E', 1}, {9600, 8, 'N', 1}, {19200, 8, 'O', 2}, {1200, 7, 'O', 1}, {115200, 8, 'N', 1},
    };
    for (const LineSettings& settings : accepted) {
        EXPECT_TRUE(port.configure(settings)) << settings.baud;
        EXPECT_EQ(port.lineSettings(), settings) << settings.baud;
    }

    ASSERT_TRUE(port.configure({4800, 7, 'E', 1}));
    termios shown = lineTermios();
    EXPECT_EQ(::cfgetispeed(&shown), static_cast<speed_t>(B4800));
    const LineSettings refused[] = {
        {12345, 8, 'N', 1}, {9600, 9, 'N', 1}, {9600, 4, 'N', 1},
        {9600, 8, 'X', 1},  {9600, 8, 'e', 1}, {9600, 8, 'N', 3}, {0, 8, 'N', 1},
    };
    for (const LineSettings& settings : refused) {
        EXPECT_FALSE(port.configure(settings)) << settings.baud << settings.dataBits
                                               << settings.parity << settings.stopBits;
        EXPECT_EQ(port.lineSettings(), (LineSettings{4800, 7, 'E', 1}));
    }
    shown = lineTermios();
    EXPECT_EQ(::cfgetispeed(&shown), static_cast<speed_t>(B4800));

    port.close();
    EXPECT_FALSE(port.lineSettings().has_value());
}

TEST_F(SerialPortTest, ModemLineRequestsAreKeptWhereTheLineCannotShowThem)
{
    ASSERT_TRUE(port.open("COM7"));
    // A pseudo-terminal has no modem lines: the call fails, the request stands.
    EXPECT_FALSE(port.setRts(true));
    EXPECT_TRUE(port.rtsRaised());
    EXPECT_FALSE(port.setDtr(true));
    EXPECT_TRUE(port.dtrRaised());
    ASSERT_TRUE(port.configure({9600, 8, 'N', 1}));
    EXPECT_FALSE(port.rtsRaised());
    EXPECT_FALSE(port.dtrRaised());
    port.setRts(true);
    EXPECT_TRUE(port.rtsRaised());
    EXPECT_FALSE(port.dtrRaised());
    EXPECT_TRUE(port.setQueueSizes(2048, 2048));
}

TEST_F(SerialPortTest, AClosedPortRefusesEverything)
{
    const auto expectClosed = [](SerialPort& closed) {
        EXPECT_FALSE(closed.isOpen());
        EXPECT_EQ(closed.bytesWaiting(), -1);
        EXPECT_FALSE(closed.readByte().has_value());
        EXPECT_FALSE(closed.waitForBytes(10));
        EXPECT_TRUE(closed.read(10).isEmpty());
        EXPECT_FALSE(closed.write("PING\r"));
        EXPECT_FALSE(closed.writeEachByte("PING\r"));
        EXPECT_FALSE(closed.purge(true, true));
        EXPECT_FALSE(closed.configure({9600, 8, 'N', 1}));
        EXPECT_FALSE(closed.setRts(true));
        EXPECT_FALSE(closed.rtsRaised());
        EXPECT_FALSE(closed.setQueueSizes(2048, 2048));
        EXPECT_FALSE(closed.close());
    };
    expectClosed(port);

    mapComNameForTest("COM9", "/dev/no-such-device");
    for (const char* name : {"COM9", "COM200", "LPT1", ""}) {
        EXPECT_FALSE(port.open(name)) << name;
        expectClosed(port);
    }

    ASSERT_TRUE(port.open("COM7"));
    ASSERT_TRUE(port.close());
    expectClosed(port);
    EXPECT_EQ(sim.receivedText(), "");
}

TEST_F(SerialPortTest, ThePortSideSurvivesTheProgramClosingItsEnd)
{
    {
        SerialPort first;
        ASSERT_TRUE(first.open("COM7"));
        ASSERT_TRUE(first.write("ECHO one\r"));
        ASSERT_TRUE(sim.waitForRequests(1));
    }   // the destructor closes and unlocks
    ASSERT_TRUE(port.open("COM7"));
    ASSERT_TRUE(port.purge(true, true));
    ASSERT_TRUE(port.write("ECHO two\r"));
    ASSERT_TRUE(sim.waitForRequests(2));
    EXPECT_EQ(port.read(10), "two");
}

// An instrument's commands written to a file, a pipe or a device that is no line would do
// harm, and opening some devices does by itself: such a device is refused unopened.
TEST_F(SerialPortTest, ADeviceThatIsNoSerialPortIsRefusedWithoutBeingOpened)
{
    const QString plain = besideExecutable(QStringLiteral("plain"));
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString fifo = besideExecutable(QStringLiteral("not-a-port-fifo"));
    ASSERT_TRUE(makeFifo(fifo));
    // Whether a file of the test's own was opened is seen; the system's devices are
    // opened by every other program, so of them only the refusal is.
    const struct {
        QString device;
        bool watched;
    } cases[] = {{plain, true}, {fifo, true}, {QStringLiteral("/dev/null"), false}, {QStringLiteral("/dev/tty"), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device.toStdString());
        const int watcher = c.watched ? ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC) : -1;
        if (c.watched) {
            ASSERT_GE(watcher, 0);
            ASSERT_GE(::inotify_add_watch(watcher, QFile::encodeName(c.device).constData(), IN_OPEN), 0);
        }
        mapComNameForTest("COM9", c.device);
        EXPECT_FALSE(port.open("COM9"));
        EXPECT_EQ(port.openFailure(), QStringLiteral("not a serial port"));
        EXPECT_EQ(port.failedDevice(), c.device);
        if (c.watched) {
            char events[4096];
            EXPECT_LE(::read(watcher, events, sizeof events), 0) << "opened";
            ::close(watcher);
        }
    }
    // The line of an instrument still opens.
    EXPECT_TRUE(port.open("COM7"));
}

} // namespace
