#include "platform/port_names.h"

#include "platform/app_paths.h"
#include "platform/file_access.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

struct PortMapping {
    QString name;
    QString device;
};

std::vector<PortMapping>& testMappings()
{
    static std::vector<PortMapping> mappings;
    return mappings;
}

constexpr int portsPerFamily = 32;
constexpr int lastConventionalCom = 3 * portsPerFamily;

struct NameOnlyLine {
    QString name;    // as written
    int line;
    QString shown;
};

struct ComportsFile {
    std::vector<PortMapping> explicitMappings;   // "COM3 /dev/ttyUSB0", file order, first of each name
    struct Line {
        int number;
        QString shown;
    };
    std::vector<Line> mappingLines;              // the line of each of them
    std::vector<NameOnlyLine> namesOnly;         // lines of one name
    std::vector<ComportsLineProblem> problems;
};

// Thousands of ports stay far below the cap; anything near it is not this file.
constexpr qint64 maxComportsFileSize = 1024 * 1024;

// Tabs separate the fields; any other control character marks a damaged line,
// whose name or device path is not what anyone typed and is not to be opened.
bool holdsControlCharacter(const QByteArray& line)
{
    return std::any_of(line.begin(), line.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && c != '\t') || byte == 0x7f;
    });
}

// A line as the user sees it in a message: control characters as "?", and a line too long
// for a box cut short.
QString shownLine(const QByteArray& line)
{
    constexpr int longestShown = 80;
    QString text = QString::fromLatin1(line);
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char(c == QLatin1Char('\t') ? ' ' : '?');
    if (text.size() > longestShown)
        text = text.left(longestShown) + QStringLiteral("...");
    return text;
}

// The device a mapping names: a path, or a name in the device folder as users write it
// ("ttyUSB1"); empty when the name leads out of that folder.
QString mappedDevice(const QString& written, const QString& deviceFolder)
{
    if (written.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(written);
    const QString folder = QDir::cleanPath(deviceFolder) + QLatin1Char('/');
    const QString device = QDir::cleanPath(folder + written);
    return device.startsWith(folder) ? device : QString();
}

// Port names compare without regard to letter case; a set of folded names keeps
// the list linear in the number of names, however many the file holds.
QString nameKey(const QString& name)
{
    return name.trimmed().toCaseFolded();
}

ComportsFile readComportsFile(const PortScanPlaces& places)
{
    ComportsFile result;
    const FileContents file = readRegularFile(comportsFilePath(places), maxComportsFileSize);
    if (!file.ok())
        return result;
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    QHash<QString, int> mappedOnLine;
    int number = 0;
    QByteArray bytes = file.bytes;
    // Editors that save UTF-8 may put a byte-order mark first: it is no part of the first name.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    for (QByteArray line : bytes.split('\n')) {
        ++number;
        if (line.endsWith('\r'))
            line.chop(1);
        const auto notUnderstood = [&] {
            result.problems.push_back({ComportsLineProblem::Kind::NotUnderstood, number, shownLine(line), 0});
        };
        if (holdsControlCharacter(line)) {
            notUnderstood();
            continue;
        }
        // Port names are plain ASCII; Latin-1 keeps any other byte as one character.
        QString text = QString::fromLatin1(line);
        // A "#" starts a comment to the end of the line.
        if (const qsizetype comment = text.indexOf(QLatin1Char('#')); comment >= 0) {
            text.truncate(comment);
            while (!text.isEmpty() && text.back().isSpace())
                text.chop(1);
        }
        if (text.trimmed().isEmpty())
            continue;
        const QStringList fields = text.trimmed().split(whitespace);
        if (fields.size() == 1) {
            result.namesOnly.push_back({text, number, shownLine(line)});
            continue;
        }
        const QString device = fields.size() == 2 ? mappedDevice(fields[1], places.deviceFolder) : QString();
        // A name holding "/" is a device written first ("/dev/ttyUSB0 COM3").
        if (device.isEmpty() || fields[0].contains(QLatin1Char('/'))) {
            notUnderstood();
            continue;
        }
        // The first mapping of a name is the one used; a later one neither replaces it
        // nor hides the port its device would have been listed as.
        const QString key = nameKey(fields[0]);
        if (const auto earlier = mappedOnLine.constFind(key); earlier != mappedOnLine.cend()) {
            result.problems.push_back({ComportsLineProblem::Kind::Duplicate, number, shownLine(line), *earlier});
            continue;
        }
        mappedOnLine.insert(key, number);
        result.explicitMappings.push_back({fields[0], device});
        result.mappingLines.push_back({number, shownLine(line)});
    }
    return result;
}

const PortMapping* findMapping(const std::vector<PortMapping>& mappings, const QString& name)
{
    const QString wanted = name.trimmed();
    for (const PortMapping& mapping : mappings)
        if (mapping.name.compare(wanted, Qt::CaseInsensitive) == 0)
            return &mapping;
    return nullptr;
}

QString conventionalDevice(int number, const QString& deviceFolder)
{
    if (number < 1 || number > lastConventionalCom)
        return {};
    static const char* const families[] = {"ttyS", "ttyUSB", "ttyACM"};
    const int index = number - 1;
    const QString name = QLatin1String(families[index / portsPerFamily])
                         + QString::number(index % portsPerFamily);
    return QDir(deviceFolder).filePath(name);
}

// Names in COM order; names that are not "COMn" keep their order after them.
void sortInComOrder(QStringList& names)
{
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int na = comNumber(a);
        const int nb = comNumber(b);
        if (na == 0 || nb == 0)
            return na != 0 && nb == 0;
        return na < nb;
    });
}

} // namespace

QString comportsFilePath(const PortScanPlaces& places)
{
    return places.comportsFile.isEmpty() ? besideExecutable(QStringLiteral("comports.txt"))
                                         : places.comportsFile;
}

int comNumber(const QString& portName)
{
    static const QRegularExpression pattern(QStringLiteral("^com([0-9]{1,9})$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(portName.trimmed());
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

QString deviceForComName(const QString& comName, const PortScanPlaces& places)
{
    if (const PortMapping* mapping = findMapping(testMappings(), comName))
        return mapping->device;
    const ComportsFile comports = readComportsFile(places);
    if (const PortMapping* mapping = findMapping(comports.explicitMappings, comName))
        return mapping->device;
    return conventionalDevice(comNumber(comName), places.deviceFolder);
}

QString deviceForComName(const QString& comName)
{
    return deviceForComName(comName, PortScanPlaces{});
}

namespace {

struct PortList {
    QStringList names;
    std::vector<ComportsLineProblem> problems;   // of comports.txt, in line order
};

PortList portList(const PortScanPlaces& places)
{
    ComportsFile comports = readComportsFile(places);
    PortList list;
    list.problems = std::move(comports.problems);
    // A mapping is listed only while its device is a port: a prose line ("spare port")
    // reads as a name and a device, and whatever that device is, it is never opened.
    // Its name still stands for that device, so it never opens another one either.
    const auto isTerminal = places.isTerminal ? places.isTerminal : isSerialTerminal;
    std::vector<PortMapping> usable;
    for (std::size_t i = 0; i < comports.explicitMappings.size(); ++i) {
        const PortMapping& mapping = comports.explicitMappings[i];
        if (isTerminal(mapping.device)) {
            usable.push_back(mapping);
            continue;
        }
        const ComportsFile::Line& line = comports.mappingLines[i];
        const bool there = QFileInfo::exists(mapping.device);
        list.problems.push_back({there ? ComportsLineProblem::Kind::NoTerminal : ComportsLineProblem::Kind::NoDevice,
                                 line.number, line.shown, 0, mapping.device});
    }

    QStringList& names = list.names;
    QSet<QString> listed;
    const auto addOnce = [&](const QString& name) {
        if (!listed.contains(nameKey(name))) {
            listed.insert(nameKey(name));
            names.append(name.toUpper());
        }
    };
    if (!testMappings().empty()) {
        for (const PortMapping& mapping : testMappings())
            addOnce(mapping.name);
        sortInComOrder(names);
    } else {
        QSet<QString> explicitNames;
        QSet<QString> explicitDevices;
        for (const PortMapping& mapping : comports.explicitMappings)
            explicitNames.insert(nameKey(mapping.name));
        for (const PortMapping& mapping : usable)
            explicitDevices.insert(mapping.device);
        const auto hasUart = places.hasUart ? places.hasUart : serialDeviceHasUart;
        for (int number = 1; number <= lastConventionalCom; ++number) {
            const QString device = conventionalDevice(number, places.deviceFolder);
            // A name the user mapped elsewhere, or a device the user named, is
            // listed once, under the user's name.
            const QString name = QStringLiteral("COM%1").arg(number);
            if (explicitNames.contains(nameKey(name)) || explicitDevices.contains(QDir::cleanPath(device))
                || !QFileInfo::exists(device))
                continue;
            if (number <= portsPerFamily && !hasUart(device))
                continue;
            addOnce(name);
        }
    }
    for (const PortMapping& mapping : usable)
        addOnce(mapping.name);
    if (names.isEmpty()) {
        for (const NameOnlyLine& line : comports.namesOnly)
            names.append(line.name);
    } else {
        for (const NameOnlyLine& line : comports.namesOnly)
            list.problems.push_back({ComportsLineProblem::Kind::NameOnly, line.line, line.shown, 0, QString()});
    }
    std::stable_sort(list.problems.begin(), list.problems.end(),
                     [](const ComportsLineProblem& a, const ComportsLineProblem& b) { return a.line < b.line; });
    return list;
}

} // namespace

QStringList serialPortNames(const PortScanPlaces& places)
{
    return portList(places).names;
}

std::vector<ComportsLineProblem> comportsLineProblems(const PortScanPlaces& places)
{
    return portList(places).problems;
}

QStringList serialPortNames()
{
    return serialPortNames(PortScanPlaces{});
}

void mapComNameForTest(const QString& comName, const QString& devicePath)
{
    auto& mappings = testMappings();
    std::erase_if(mappings, [&](const PortMapping& m) {
        return m.name.compare(comName.trimmed(), Qt::CaseInsensitive) == 0;
    });
    mappings.push_back({comName.trimmed(), devicePath});
}

void clearTestComMappings()
{
    testMappings().clear();
}

bool isSerialTerminal(const QString& devicePath)
{
    struct stat info {};
    if (::stat(QFile::encodeName(devicePath).constData(), &info) != 0 || !S_ISCHR(info.st_mode))
        return false;
    const unsigned deviceMajor = major(info.st_rdev);
    const unsigned deviceMinor = minor(info.st_rdev);
    // Each line: driver name, device path, major number, minor range ("64-111" or "64"), kind.
    QFile drivers(QStringLiteral("/proc/tty/drivers"));
    if (!drivers.open(QIODevice::ReadOnly))
        return false;
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    for (const QByteArray& line : drivers.readAll().split('\n')) {
        const QStringList fields = QString::fromLatin1(line).split(whitespace, Qt::SkipEmptyParts);
        if (fields.size() < 5)
            continue;
        const QString& kind = fields[fields.size() - 1];
        if (kind != QLatin1String("serial") && kind != QLatin1String("pty:slave"))
            continue;
        bool ok = false;
        if (fields[fields.size() - 3].toUInt(&ok) != deviceMajor || !ok)
            continue;
        const QStringList range = fields[fields.size() - 2].split(QLatin1Char('-'));
        bool firstOk = false;
        bool lastOk = false;
        const unsigned first = range.front().toUInt(&firstOk);
        const unsigned last = range.size() == 2 ? range.back().toUInt(&lastOk) : first;
        if (firstOk && (range.size() == 1 || lastOk) && first <= deviceMinor && deviceMinor <= last)
            return true;
    }
    return false;
}

bool serialDeviceHasUart(const QString& devicePath)
{
    const QString sysEntry =
        QStringLiteral("/sys/class/tty/") + QFileInfo(devicePath).fileName();
    if (!QFileInfo::exists(sysEntry + QStringLiteral("/device")))
        return false;
    // The kernel publishes the UART type; reading it does not open the port, so
    // an instrument on it sees no DTR blip.
    QFile type(sysEntry + QStringLiteral("/type"));
    if (type.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const int value = type.readAll().trimmed().toInt(&ok);
        if (ok)
            return value != PORT_UNKNOWN;
    }
    const int fd = ::open(QFile::encodeName(devicePath).constData(),
                          O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    serial_struct info{};
    const bool known = ::ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type != PORT_UNKNOWN;
    ::close(fd);
    return known;
}
