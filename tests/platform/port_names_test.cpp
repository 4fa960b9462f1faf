/*
 * Checks how serial ports get their names from the devices in a folder and the lines of a comports
 * file, and how a name leads back to a device. The fixture fills a PortScanPlaces with a folder
 * and file of its own and with two predicates, one for having a UART and one for being a terminal,
 * so plain files can play the devices. Tests create devices, write mapping lines and compare the
 * listed names, the devices opened and the problems reported. Test mappings are shared by the
 * whole process, so they are cleared before and after each test. A few tests use the real defaults
 * with a pseudo-terminal.
 */
#include "platform/app_paths.h"
#include "platform/port_names.h"
#include "support/test_environment.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

// A pseudo-terminal of the test's own: its slave side is a terminal as a port's is.
struct Pseudoterminal {
    // The slave can be opened only after grantpt and unlockpt have succeeded. If a step fails the
    // path stays empty, which the tests check before using it.
    Pseudoterminal()
    {
        // O_NOCTTY keeps this terminal from becoming the controlling terminal of the test process.
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0)
            path = QString::fromLocal8Bit(::ptsname(master));
    }
    // Closing the master takes the slave device away, so the path is good only while this object
    // lives.
    ~Pseudoterminal()
    {
        if (master >= 0)
            ::close(master);
    }
    // A copy would close the same descriptor a second time.
    Pseudoterminal(const Pseudoterminal&) = delete;
    Pseudoterminal& operator=(const Pseudoterminal&) = delete;

    int master = -1;
    QString path;
};

class PortNamesTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // A mapping left by an earlier test would hide the devices made here.
        clearTestComMappings();
        QDir(testExecutableFolder()).mkpath(QStringLiteral("dev"));
        places.deviceFolder = QDir(testExecutableFolder()).filePath(QStringLiteral("dev"));
        places.comportsFile = besideExecutable(QStringLiteral("comports.txt"));
        // Reads withUart at the time of each look-up, so a test can fill the set after SetUp. Only
        // the file name is compared, not the folder.
        places.hasUart = [this](const QString& device) {
            return withUart.contains(QFileInfo(device).fileName());
        };
        // The devices made in the test's device folder stand for terminals; any other
        // device is looked at as the program looks at it.
        places.isTerminal = [this](const QString& device) {
            const QFileInfo info(device);
            // Inside the test's folder a device must both exist and be listed in terminals, so a
            // file made without makeDevices exists but is no terminal.
            return info.absolutePath() == QFileInfo(places.deviceFolder).absoluteFilePath()
                       ? info.exists() && terminals.contains(info.fileName())
                       : isSerialTerminal(device);
        };
    }
    void TearDown() override { clearTestComMappings(); }

    QString device(const QString& name) const { return QDir(places.deviceFolder).filePath(name); }
    // Adds to the devices already there. A failed assertion leaves only this helper, not the test
    // that called it.
    void makeDevices(const QStringList& names)
    {
        for (const QString& name : names) {
            QFile file(device(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            terminals.insert(name);
        }
    }
    // Replaces the whole file. It is closed on return, so the next look-up sees the new lines.
    void writeComports(const QByteArray& content)
    {
        QFile file(places.comportsFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    PortScanPlaces places;
    // File names of the ttyS devices that count as having a UART.
    QSet<QString> withUart;
    QSet<QString> terminals;
};

TEST_F(PortNamesTest, ListsExistingDevicesInComOrderAndTtySOnlyWithUart)
{
    // Numbers 0 to 31 of each family have names: ttySn is COM n+1, ttyUSBn is COM n+33 and ttyACMn
    // is COM n+65. So ttyUSB31 is COM64 and ttyACM2 is COM67, while ttyUSB32 gets no name, as it
    // would collide with COM65.
    makeDevices({"ttyACM2", "ttyUSB31", "ttyS3", "ttyS1", "ttyUSB0", "ttyS0", "ttyUSB32",
                 "ttyACM32", "ttyS32", "tty0", "null"});
    // ttyS1 exists but is left out for lack of a UART; ttyS32 has one and is left out for its
    // number alone.
    withUart = {"ttyS0", "ttyS3", "ttyS32"};
    EXPECT_EQ(serialPortNames(places), QStringList({"COM1", "COM4", "COM33", "COM64", "COM67"}));
}

TEST_F(PortNamesTest, ExplicitMappingsFollowDevicesAndTakeOverTheirNames)
{
    makeDevices({"ttyS0", "ttyS3", "ttyUSB0", "ttyUSB31", "ttyACM2", "ttyXR9"});
    withUart = {"ttyS0", "ttyS3"};
    // COM4 now names ttyUSB0: its old device ttyS3 is unnamed and ttyUSB0 is not
    // listed a second time as COM33. A name-only line is not used while ports exist.
    writeComports("com12 " + device("ttyXR9").toLocal8Bit() + "\r\n"
                  "COM4   " + device("ttyUSB0").toLocal8Bit() + "\r\n"
                  "COM5\r\n");
    // Conventional names come first in numeric order, then the mapped ones in file order, written
    // in capitals.
    EXPECT_EQ(serialPortNames(places), QStringList({"COM1", "COM64", "COM67", "COM12", "COM4"}));
    EXPECT_EQ(deviceForComName("Com12", places), device("ttyXR9"));
    EXPECT_EQ(deviceForComName("COM4", places), device("ttyUSB0"));
    // Taken off the list, COM33 still opens its conventional device when asked for by name.
    EXPECT_EQ(deviceForComName("COM33", places), device("ttyUSB0"));
}

TEST_F(PortNamesTest, ComportsLinesAreReadAsUsersWriteThemAndTheLinesNotUsedAreTold)
{
    // ttyS0 (a UART) is COM1 and ttyUSB1 is COM34 unless a line names them; ttyXR0 is a
    // terminal no convention names, ttyXR1 is not there. "@" stands for the device folder
    // of the test.
    makeDevices({"ttyS0", "ttyUSB1", "ttyXR0"});
    // Created directly and not through makeDevices, so it exists without being a terminal. That
    // separates the NoTerminal problem from NoDevice.
    QFile plainFile(device(QStringLiteral("port")));
    ASSERT_TRUE(plainFile.open(QIODevice::WriteOnly));
    withUart = {"ttyS0"};
    using Kind = ComportsLineProblem::Kind;
    // Each row gives the file's content, the ports listed, the device each name opens and the
    // problems told. A problem holds its kind, its line counted from 1, the text of the line, for
    // a duplicate the line that won, otherwise 0, and the device where one was looked for.
    const struct {
        const char* what;
        const char* file;
        QStringList ports;
        std::vector<std::pair<const char*, const char*>> devices;   // name, device
        std::vector<ComportsLineProblem> problems;
    } cases[] = {
        {"plain", "COM5 @/ttyXR0\n", {"COM1", "COM34", "COM5"}, {{"COM5", "@/ttyXR0"}}, {}},
        {"trailing comment", "COM5 @/ttyXR0   # spare bath\r\n# bench 2\n",
         {"COM1", "COM34", "COM5"}, {{"COM5", "@/ttyXR0"}}, {}},
        // As an editor saving UTF-8 may write it.
        {"byte-order mark", "\xEF\xBB\xBF" "COM5 @/ttyXR0\r\n", {"COM1", "COM34", "COM5"}, {{"COM5", "@/ttyXR0"}},
         {}},
        {"no /dev/", "COM6 ttyUSB1\n", {"COM1", "COM6"}, {{"COM6", "@/ttyUSB1"}, {"COM34", "@/ttyUSB1"}}, {}},
        {"device out of the device folder", "COM6 ../etc/passwd\n", {"COM1", "COM34"}, {{"COM6", "@/ttyS5"}},
         {{Kind::NotUnderstood, 1, "COM6 ../etc/passwd", 0}}},
        // The first mapping wins; the device of the one that loses keeps its own name.
        {"duplicate", "COM3 @/ttyXR0\ncom3 @/ttyS0 # new cable\n", {"COM1", "COM34", "COM3"},
         {{"COM3", "@/ttyXR0"}, {"COM1", "@/ttyS0"}},
         {{Kind::Duplicate, 2, "com3 @/ttyS0 # new cable", 1}}},
        {"garbage", "COM7 = /dev/ttyUSB7\nCOM8 /dev/ttyUSB8 9600\n/dev/ttyUSB2 COM9\n", {"COM1", "COM34"},
         {{"COM7", "@/ttyS6"}},
         {{Kind::NotUnderstood, 1, "COM7 = /dev/ttyUSB7", 0},
          {Kind::NotUnderstood, 2, "COM8 /dev/ttyUSB8 9600", 0},
          {Kind::NotUnderstood, 3, "/dev/ttyUSB2 COM9", 0}}},
        // A name alone is listed only when nothing else gives a name.
        {"name-only", "COM8\n", {"COM1", "COM34"}, {{"COM8", "@/ttyS7"}},
         {{Kind::NameOnly, 1, "COM8", 0}}},
        // A mapping to a device that is not there, or is no terminal, lists no port; its
        // name opens no other device either.
        {"missing device", "COM5 @/ttyXR1\nCOM6 ttyUSB1\n", {"COM1", "COM6"},
         {{"COM5", "@/ttyXR1"}, {"COM6", "@/ttyUSB1"}}, {{Kind::NoDevice, 1, "COM5 @/ttyXR1", 0, "@/ttyXR1"}}},
        {"prose", "spare port\n", {"COM1", "COM34"}, {{"spare", "@/port"}},
         {{Kind::NoTerminal, 1, "spare port", 0, "@/port"}}},
        {"no terminal", "COM5 /dev/null\n", {"COM1", "COM34"}, {{"COM5", "/dev/null"}},
         {{Kind::NoTerminal, 1, "COM5 /dev/null", 0, "/dev/null"}}},
    };
    const QString folder = places.deviceFolder;
    // Latin-1 maps each byte to one character and back, so the three bytes of the byte-order mark
    // reach the file unchanged.
    const auto placed = [&folder](const char* text) { return QString::fromLatin1(text).replace('@', folder); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeComports(placed(c.file).toLatin1());
        // In the row without /dev/, COM6 replaces COM34 in the list because both mean ttyUSB1,
        // though COM34 still opens it.
        EXPECT_EQ(serialPortNames(places), c.ports);
        for (const auto& [name, device] : c.devices)
            EXPECT_EQ(deviceForComName(name, places), placed(device)) << name;
        // The table is constant, so the placeholder is filled in on a copy.
        std::vector<ComportsLineProblem> problems = c.problems;
        for (ComportsLineProblem& problem : problems) {
            problem.text.replace('@', folder);
            problem.device.replace('@', folder);
        }
        EXPECT_EQ(comportsLineProblems(places), problems);
    }
}

TEST_F(PortNamesTest, NameOnlyLinesAreUsedAsWrittenOnlyWhenNothingElseGivesAName)
{
    writeComports("COM5\r\ncom6\r\n\r\nBench-port \r\ncom7 # spare\r\n");
    // Letter case and the trailing space are kept as written, while empty lines and comments drop
    // out.
    EXPECT_EQ(serialPortNames(places), QStringList({"COM5", "com6", "Bench-port ", "com7"}));
    // Name-only lines count as problems only when they go unused, and here they are the source of
    // the list.
    EXPECT_TRUE(comportsLineProblems(places).empty());

    // A mapping to a device that is not there gives no name.
    writeComports("COM5\r\ncom6 /dev/ttyUSB3\r\n");
    // No convention names ttyXR3, so making it adds no port until a line maps to it.
    makeDevices({"ttyXR3"});
    EXPECT_EQ(serialPortNames(places), QStringList({"COM5"}));
    writeComports("COM5\r\ncom6 " + device("ttyXR3").toLocal8Bit() + "\r\n");
    // One mapping to a real device is enough to set the name-only COM5 aside, and its name is
    // listed in capitals.
    EXPECT_EQ(serialPortNames(places), QStringList({"COM6"}));

    writeComports("COM5\ncom6\n");
    makeDevices({"ttyACM0"});
    // A device named by convention has the same effect: ttyACM0 gives COM65 and neither written
    // name is listed.
    EXPECT_EQ(serialPortNames(places), QStringList({"COM65"}));
}

TEST_F(PortNamesTest, LinesWithControlCharactersAreNotUnderstood)
{
    makeDevices({"ttyXR4", "ttyXR7"});
    // A tab may separate name and device as a space does. Escape, delete and vertical tab make the
    // whole line not understood.
    writeComports("COM103 /dev/tty\x1bUSB0\r\n"
                  "COM4\t" + device("ttyXR4").toLocal8Bit() + "\r\n"
                  "COM5 /dev/ttyUSB5\x7f\r\n"
                  "COM6 /dev/tty\x0bUSB6\r\n"
                  "COM7 " + device("ttyXR7").toLocal8Bit() + "\r\n");
    EXPECT_EQ(serialPortNames(places), QStringList({"COM4", "COM7"}));
    // COM103 lies beyond the conventional names, which end at COM96, so without its line it has no
    // device.
    EXPECT_EQ(deviceForComName("COM103", places), QString());
    EXPECT_EQ(deviceForComName("COM4", places), device("ttyXR4"));
    using Kind = ComportsLineProblem::Kind;
    // Control characters are reported as question marks, so the told text can be shown as it is.
    EXPECT_EQ(comportsLineProblems(places), (std::vector<ComportsLineProblem>{
                                                {Kind::NotUnderstood, 1, "COM103 /dev/tty?USB0", 0},
                                                {Kind::NotUnderstood, 3, "COM5 /dev/ttyUSB5?", 0},
                                                {Kind::NotUnderstood, 4, "COM6 /dev/tty?USB6", 0}}));

    // The rule holds for name-only lines as well: the first is dropped and the second still gives
    // its name.
    writeComports("Bench\x01port\r\nBench-port\r\n");
    EXPECT_EQ(serialPortNames(places), QStringList({"Bench-port"}));
}

TEST_F(PortNamesTest, AFileOfThousandsOfLinesListsEachNameOnceInFileOrder)
{
    // Every name twice, the second time in other letters: the list is built with
    // one look-up per name, so its length does not make it slow.
    QByteArray content;
    QStringList expected;
    // First pass: com1000 to com5999, each with its own device; these lines must win.
    for (int i = 0; i < 5000; ++i) {
        const QByteArray number = QByteArray::number(1000 + i);
        content += "com" + number + " /dev/ttyX" + number + "\r\n";
        expected << "COM" + QString::fromLatin1(number);
    }
    // Second pass: the same names in capitals, all on another device, so names must be matched
    // without regard to case.
    for (int i = 0; i < 5000; ++i)
        content += "COM" + QByteArray::number(1000 + i) + " /dev/ttyY\r\n";
    writeComports(content);
    // The devices do not exist, so each one is declared a terminal to get the lines past that
    // check.
    places.isTerminal = [](const QString&) { return true; };
    EXPECT_EQ(serialPortNames(places), expected);
    // The last name of the first pass, 1000 + 4999, keeps its first device and not /dev/ttyY.
    EXPECT_EQ(deviceForComName("COM5999", places), "/dev/ttyX5999");
}

TEST_F(PortNamesTest, AComportsFileThatIsNoRegularFileGivesNoPort)
{
    ASSERT_TRUE(QDir(testExecutableFolder()).mkdir(QStringLiteral("folder")));
    const QString fifo = besideExecutable(QStringLiteral("fifo"));
    // Opening a FIFO to read normally waits for a writer, and /dev/zero never ends, so reading
    // either like a plain file could hang.
    ASSERT_TRUE(makeFifo(fifo));
    for (const QString& path : {fifo, besideExecutable(QStringLiteral("folder")), QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(path.toStdString());
        // No devices are made in this test, so a listed name could only come from this path.
        places.comportsFile = path;
        EXPECT_TRUE(serialPortNames(places).isEmpty());
    }
}

TEST_F(PortNamesTest, NoDevicesAndNoComportsFileGiveNoPort)
{
    // Both devices exist, but withUart is empty, so neither is listed.
    makeDevices({"ttyS0", "ttyS1"});
    EXPECT_TRUE(serialPortNames(places).isEmpty());
}

// The name alone decides here: none of these devices is created, and a device path is still
// returned.
TEST_F(PortNamesTest, ConventionalNamesMapToTheThreeDeviceFamilies)
{
    // A null device marks names that must give no device, among them COM0, COM97 and a number too
    // large for an int. Spaces around the name are ignored.
    const struct {
        const char* name;
        const char* device;
    } cases[] = {
        {"COM1", "ttyS0"},    {"com32", "ttyS31"},   {"COM33", "ttyUSB0"}, {"Com64", "ttyUSB31"},
        {"COM65", "ttyACM0"}, {"COM96", "ttyACM31"}, {" COM2 ", "ttyS1"},
        {"COM97", nullptr},   {"COM0", nullptr},     {"COM", nullptr},     {"LPT1", nullptr},
        {"COM1x", nullptr},   {"", nullptr},         {"COM99999999999", nullptr},
    };
    for (const auto& c : cases) {
        const QString expected = c.device ? device(c.device) : QString();
        EXPECT_EQ(deviceForComName(c.name, places), expected) << c.name;
    }
}

TEST_F(PortNamesTest, TestMappingWinsAndStandsInForTheMachinesDevices)
{
    // Would be listed as COM33, but must vanish from the list while test mappings exist.
    makeDevices({"ttyUSB0"});
    places.isTerminal = [](const QString&) { return true; };
    writeComports("COM4 /dev/ttyUSB4\r\nCOM9 /dev/ttyUSB9\r\n");
    mapComNameForTest("COM10", "/dev/pts/98");
    // Given in small letters and after COM10, yet listed first and in capitals: test mappings are
    // ordered by number.
    mapComNameForTest("com4", "/dev/pts/99");
    EXPECT_EQ(deviceForComName("COM4", places), "/dev/pts/99");
    EXPECT_EQ(deviceForComName("COM10", places), "/dev/pts/98");
    EXPECT_EQ(deviceForComName("COM9", places), "/dev/ttyUSB9");
    // The file's COM9 follows the test mappings, and its COM4 is not listed again.
    EXPECT_EQ(serialPortNames(places), QStringList({"COM4", "COM10", "COM9"}));

    // Mapping a name again replaces its device.
    mapComNameForTest("COM4", "/dev/pts/97");
    EXPECT_EQ(deviceForComName("com4", places), "/dev/pts/97");

    // With the mappings gone, the file's COM4 and the folder's ttyUSB0 count again.
    clearTestComMappings();
    EXPECT_EQ(deviceForComName("COM4", places), "/dev/ttyUSB4");
    EXPECT_EQ(serialPortNames(places), QStringList({"COM33", "COM4", "COM9"}));
}

// Without a places argument the look-ups use the machine's own devices and the comports file
// beside the executable, so a real terminal is needed to get a mapping listed.
TEST_F(PortNamesTest, DefaultsReadComportsBesideTheExecutable)
{
    const Pseudoterminal terminal;
    ASSERT_FALSE(terminal.path.isEmpty());
    writeComports("COM150 " + terminal.path.toLocal8Bit() + "\r\n");
    EXPECT_EQ(deviceForComName("COM150"), terminal.path);
    EXPECT_EQ(deviceForComName("COM2"), "/dev/ttyS1");
    // last() may not be called on an empty list, hence the stop here.
    ASSERT_FALSE(serialPortNames().isEmpty());
    // Mapped names come after conventional ones, so this holds whatever ports the machine has.
    EXPECT_EQ(serialPortNames().last(), "COM150");
}

TEST_F(PortNamesTest, OnlySerialLinesAndTerminalsAreTakenForPorts)
{
    const Pseudoterminal terminal;
    ASSERT_FALSE(terminal.path.isEmpty());
    EXPECT_TRUE(isSerialTerminal(terminal.path));
    // A FIFO has to be refused without waiting for a writer to open its other end.
    const QString fifo = besideExecutable(QStringLiteral("not-a-terminal-fifo"));
    ASSERT_TRUE(makeFifo(fifo));
    const QString plain = besideExecutable(QStringLiteral("plain"));
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The controlling terminal and the multiplexer are character devices of terminals but
    // no line an instrument is on.
    for (const QString& device : {QStringLiteral("/dev/null"), QStringLiteral("/dev/zero"), QStringLiteral("/dev/tty"),
                                  QStringLiteral("/dev/ptmx"), fifo, plain, testExecutableFolder(),
                                  QStringLiteral("/dev/ttyXR-none")})
        EXPECT_FALSE(isSerialTerminal(device)) << device.toStdString();
}

// Returns 0 for text that is not COM followed by a number, so 0 never stands for a port.
TEST_F(PortNamesTest, ComNumberAcceptsAnyCaseOnly)
{
    EXPECT_EQ(comNumber("COM3"), 3);
    EXPECT_EQ(comNumber("cOm12"), 12);
    EXPECT_EQ(comNumber("COM"), 0);
    // The Windows device path form is not unwrapped to its COM name.
    EXPECT_EQ(comNumber("\\\\.\\COM3"), 0);
    EXPECT_EQ(comNumber("Ethernet"), 0);
}

} // namespace
