#include "interface/interface_file.h"

#include "devices/common/transports/port_open_failures.h"
#include "forms/form.h"
#include "forms/tree_node.h"
#include "interface/device_names.h"
#include "interface/device_registry.h"
#include "interface/drop_rules.h"
#include "interface/interface_file_host.h"
#include "platform/dialogs.h"
#include "platform/file_access.h"
#include "services/text_tables.h"

#include <QPointer>
#include <algorithm>
#include <iterator>

namespace {

constexpr int LoadedMessage = 11;
constexpr int OpenFailedMessage = 12;
constexpr int SaveFailedMessage = 13;
// Far more ports and instruments than a bench holds.
constexpr int MaxRecords = 1024;

const QString On = QStringLiteral(" on ");
constexpr int EightChannels = 8;
constexpr int SixteenChannels = 16;

// The tree as it was when saving began: the boxes shown while saving let other windows
// run, and a window that closes then takes its node with it.
struct NodeCopy {
    QString text;
    std::vector<NodeCopy> children;
};

NodeCopy copyOf(const TreeNode* node)
{
    NodeCopy copy{node->text(), {}};
    for (int i = 0; i < node->count(); ++i)
        copy.children.push_back(copyOf(node->item(i)));
    return copy;
}

bool isWebcamPort(const QString& text)
{
    return text.toLower().startsWith(QStringLiteral("webcam"));
}

QString captionOf(const QString& device, const QString& port)
{
    return device + On + port;
}

const InterfaceFileOptions* optionsFor(const Form* window, const QString& device, const DeviceRegistry& registry)
{
    if (window == nullptr)
        return nullptr;
    const WindowClassEntry* entry = registry.windowClass(window->className());
    if (entry == nullptr || !entry->interfaceFileOptions)
        return nullptr;
    const InterfaceFileOptions& options = *entry->interfaceFileOptions;
    return options.deviceNames.contains(device) ? &options : nullptr;
}

// The F250 keeps no window options: its channel nodes tell which switchboxes sit on it.
void captureF250Switchboxes(const NodeCopy& f250, InterfaceFileRecord& record)
{
    const QString channelTexts[] = {F250SwitchboxChannelA, F250SwitchboxChannelB};
    for (std::size_t i = 0; i < std::size(channelTexts) && i < f250.children.size(); ++i) {
        const NodeCopy& channel = f250.children[i];
        if (channel.text != channelTexts[i])
            continue;
        const bool eight = !channel.children.empty()
                           && channel.children.front().text == DeviceNames[DeviceNameIndex::SB250Eight];
        record.flags[i] = true;
        record.values[i] = eight ? EightChannels : SixteenChannels;
    }
}

InterfaceFileRecord deviceRecord(const QString& port, const NodeCopy& device, InterfaceFileHost& host,
                                 const DeviceRegistry& registry)
{
    InterfaceFileRecord record;
    record.port = port;
    record.device = device.text;
    Form* window = host.windowCaptioned(captionOf(device.text, port));
    if (const InterfaceFileOptions* options = optionsFor(window, device.text, registry); options && options->capture) {
        options->capture(window, record);
        record.port = port;
        record.device = device.text;
    }
    if (device.text == DeviceNames[DeviceNameIndex::F250])
        captureF250Switchboxes(device, record);
    return record;
}

bool saveFailed()
{
    dialogs().information(MessageTexts[SaveFailedMessage].current);
    return false;
}

std::optional<std::vector<InterfaceFileRecord>> readInterfaceFile(const QString& path)
{
    const FileContents file = readRegularFile(path, qint64(MaxRecords) * InterfaceFileRecord::Size);
    if (!file.ok())
        return std::nullopt;
    return ParseInterfaceFile(file.bytes);
}

// Port nodes are the children of the root, whatever their text.
} // namespace

QStringList InterfaceFileHost::portNames() const
{
    QStringList names;
    if (const TreeNode* root = rootNode())
        for (int i = 0; i < root->count(); ++i)
            names << root->item(i)->text();
    return names;
}

namespace {

TreeNode* portNodeFor(const InterfaceFileHost& host, const QString& port)
{
    const TreeNode* root = host.rootNode();
    if (root == nullptr)
        return nullptr;
    for (int i = 0; i < root->count(); ++i) {
        if (root->item(i)->text().compare(port, Qt::CaseInsensitive) == 0)
            return root->item(i);
    }
    return nullptr;
}

QString openHintFor(const InterfaceFileRecord& record)
{
    const QString& ethernet = DeviceNames[DeviceNameIndex::Ethernet];
    return record.port == ethernet && record.device.contains(QStringLiteral(" Ombrel")) ? ethernet : QString();
}

void placeF250Switchbox(InterfaceFileHost& host, TreeNode* channel, const QString& channelText, bool placed, qint32 size)
{
    if (!placed)
        return;
    channel->setText(channelText);
    const QString switchbox = DeviceNames[size == EightChannels ? DeviceNameIndex::SB250Eight
                                                                : DeviceNameIndex::SB250Sixteen];
    host.setDraggedDeviceName(switchbox);
    TreeNode* node = host.addNode(channel, switchbox);
    host.expandNode(channel);
    host.selectNode(node);
    host.openDeviceForSelectedNode({});
}

enum class Placing { Placed, PortMissing, NoDevice };

Placing placeRecord(InterfaceFileHost& host, const DeviceRegistry& registry, const InterfaceFileRecord& record)
{
    if (record.device.isEmpty())
        return Placing::NoDevice;
    TreeNode* port = portNodeFor(host, record.port);
    if (port == nullptr)
        return Placing::PortMissing;
    host.setDraggedDeviceName(record.device);
    TreeNode* node = host.addNode(port, record.device);
    host.expandNode(port);
    host.selectNode(node);
    host.openDeviceForSelectedNode(openHintFor(record));

    Form* window = host.windowCaptioned(captionOf(record.device, port->text()));
    if (const InterfaceFileOptions* options = optionsFor(window, record.device, registry); options && options->restore)
        options->restore(window, record);

    if (record.device == DeviceNames[DeviceNameIndex::F250]) {
        TreeNode* channelA = host.addNode(node, F250FreeChannelA);
        TreeNode* channelB = host.addNode(node, F250FreeChannelB);
        host.expandNode(port);
        placeF250Switchbox(host, channelA, F250SwitchboxChannelA, record.flags[0], record.values[0]);
        placeF250Switchbox(host, channelB, F250SwitchboxChannelB, record.flags[1], record.values[1]);
    }
    return Placing::Placed;
}

// Records of ports this computer lacks are skipped; the user is told which, and that
// comports.txt is where a port name is given a device.
QString notPlacedText(const QStringList& notPlaced, bool nothingPlaced)
{
    QString text = nothingPlaced ? QStringLiteral("Your instrument interface has not been loaded: none of its "
                                                  "instruments could be placed, so the instruments placed now "
                                                  "stay as they are.\n\n")
                                 : QString();
    text += QStringLiteral("These instruments were not placed, because their port is not on this computer:\n");
    text += notPlaced.join(u'\n');
    text += QStringLiteral("\n\nTo use such a port, map its name to a serial device in comports.txt beside the "
                           "program (a line such as \"COM3 /dev/ttyUSB0\") and load the interface again.");
    return text;
}

// Masters attach their switchboxes only once every window of the file exists.
void reattachSwitchboxes(InterfaceFileHost& host, const DeviceRegistry& registry)
{
    std::vector<const WindowClassEntry*> classes;
    for (const WindowClassEntry& entry : registry.windowClasses()) {
        if (entry.interfaceFileOptions && entry.interfaceFileOptions->reattachOrder > 0
            && entry.interfaceFileOptions->reattach)
            classes.push_back(&entry);
    }
    std::stable_sort(classes.begin(), classes.end(), [](const WindowClassEntry* a, const WindowClassEntry* b) {
        return a->interfaceFileOptions->reattachOrder < b->interfaceFileOptions->reattachOrder;
    });
    for (const WindowClassEntry* entry : classes) {
        QList<QPointer<Form>> windows;
        for (Form* window : host.childWindows())
            windows.append(window);
        for (qsizetype i = windows.size() - 1; i >= 0; --i) {
            Form* window = windows[i];
            if (window != nullptr && window->className() == entry->className)
                entry->interfaceFileOptions->reattach(window);
        }
    }
}

} // namespace

std::optional<std::vector<InterfaceFileRecord>> ParseInterfaceFile(const QByteArray& contents)
{
    if (contents.size() % InterfaceFileRecord::Size != 0)
        return std::nullopt;
    std::vector<InterfaceFileRecord> records;
    for (qsizetype at = 0; at < contents.size(); at += InterfaceFileRecord::Size) {
        std::optional<InterfaceFileRecord> record = InterfaceFileRecord::fromBytes(contents.mid(at, InterfaceFileRecord::Size));
        if (!record)
            return std::nullopt;
        records.push_back(std::move(*record));
    }
    return records;
}

bool SaveInterfaceFile(const QString& path, InterfaceFileHost& host)
{
    return SaveInterfaceFile(path, host, deviceRegistry());
}

bool SaveInterfaceFile(const QString& path, InterfaceFileHost& host, const DeviceRegistry& registry)
{
    const NodeCopy tree = host.rootNode() != nullptr ? copyOf(host.rootNode()) : NodeCopy{};
    WholeFileWriter file(path);
    if (!file.open())
        return saveFailed();
    for (const NodeCopy& port : tree.children) {
        if (isWebcamPort(port.text)) {
            InterfaceFileRecord record;
            record.port = port.text;
            if (!port.children.empty())
                record.device = port.children.front().text;
            if (!file.write(record.toBytes()))
                return saveFailed();
            continue;
        }
        dialogs().information(port.text + QStringLiteral(" - ") + QString::number(port.children.size()));
        for (const NodeCopy& device : port.children) {
            if (!file.write(deviceRecord(port.text, device, host, registry).toBytes()))
                return saveFailed();
        }
    }
    return file.commit() || saveFailed();
}

bool LoadInterfaceFile(const QString& path, InterfaceFileHost& host)
{
    return LoadInterfaceFile(path, host, deviceRegistry());
}

bool LoadInterfaceFile(const QString& path, InterfaceFileHost& host, const DeviceRegistry& registry)
{
    const std::optional<std::vector<InterfaceFileRecord>> records = readInterfaceFile(path);
    if (!records) {
        dialogs().information(MessageTexts[OpenFailedMessage].current);
        return false;
    }
    // Told first: a port mapped on a line not used is missing from what follows.
    host.reportPortListProblems();
    // A file none of whose instruments could be placed would only empty the interface.
    QStringList notPlaced;
    bool anyPlaceable = false;
    const QStringList ports = host.portNames();
    for (const InterfaceFileRecord& record : *records) {
        if (record.device.isEmpty())
            continue;
        // The ports the tree will list once the interface is cleared, which may be more
        // than it shows now (a device that appeared since the tree was last listed).
        if (ports.contains(record.port, Qt::CaseInsensitive))
            anyPlaceable = true;
        else
            notPlaced << captionOf(record.device, record.port);
    }
    if (!anyPlaceable && !notPlaced.isEmpty()) {
        dialogs().information(notPlacedText(notPlaced, true));
        return false;
    }
    if (!host.mayReplaceInterface())
        return false;
    host.clearInterface();
    const PortOpenFailures::OncePerPort onePortBoxEach;
    notPlaced.clear();
    for (const InterfaceFileRecord& record : *records) {
        if (placeRecord(host, registry, record) == Placing::PortMissing)
            notPlaced << captionOf(record.device, record.port);
    }
    reattachSwitchboxes(host, registry);
    dialogs().information(MessageTexts[LoadedMessage].current);
    if (!notPlaced.isEmpty())
        dialogs().information(notPlacedText(notPlaced, false));
    return true;
}
