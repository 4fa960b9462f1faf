// Every window class the program can create, opened as the user opens it in the started
// program: a class that is built is found again by its node, by the datalogger's
// collection and by the interface files, so the wiring a new window needs is checked
// for each class as soon as it registers.

#include "shell_test_support.h"

#include "forms/string_grid.h"
#include "forms/tree_node.h"
#include "interface/device_names.h"
#include "interface/device_registry.h"
#include "interface/interface_file.h"
#include "interface/interface_window.h"
#include "logger/datalogger_window.h"
#include "platform/app_paths.h"
#include "platform/port_names.h"
#include "support/test_files.h"

#include <optional>

namespace {

const QString SerialPort = QStringLiteral("COM7");

struct Placement {
    QString device;
    QString port;
};

// A node text and a port under which the interface window creates a window of the class.
std::optional<Placement> placementOf(const WindowClassEntry& entry)
{
    const QStringList ports{SerialPort, DeviceNames[DeviceNameIndex::Ethernet], DeviceNames[DeviceNameIndex::Webcam]};
    for (const QString& device : DeviceNames) {
        for (const QString& port : ports) {
            for (const CreationPlan& plan : deviceRegistry().plansFor(device, port)) {
                if (plan.canCreate() && plan.windowClass->className == entry.className)
                    return Placement{device, port};
            }
        }
    }
    return std::nullopt;
}

TreeNode* portNode(TInterfaceWindow& selector, const QString& text)
{
    for (int i = 0; i < selector.root()->count(); ++i) {
        if (selector.root()->item(i)->text() == text)
            return selector.root()->item(i);
    }
    return nullptr;
}

class WindowClassesTest : public ShellTest {};

TEST_F(WindowClassesTest, EveryBuiltClassIsFoundByItsNodeTheDataloggerAndTheInterfaceFile)
{
    QStringList built;
    for (const WindowClassEntry& entry : deviceRegistry().windowClasses()) {
        // The link windows open from the interface window's link buttons, not from a node.
        const bool linkWindow = entry.className == QLatin1String("TGarvoltTransmitterWindow")
                                || entry.className == QLatin1String("TGarvoltReceiverWindow");
        if (entry.factory && !linkWindow)
            built << entry.className;
    }
    ASSERT_FALSE(built.isEmpty());

    for (const QString& className : built) {
        SCOPED_TRACE(className.toStdString());
        EndProgram();
        resetTestDoubles();
        mapComNameForTest(SerialPort, QStringLiteral("/dev/null"));
        StartProgram();
        start();
        // Looked up again after the start: registering may move the entries.
        const WindowClassEntry& entry = *deviceRegistry().windowClass(className);
        const std::optional<Placement> placement = placementOf(entry);
        ASSERT_TRUE(placement) << "no device name creates the class";
        const QString caption = placement->device + QStringLiteral(" on ") + placement->port;

        // Placed and opened as a drop does.
        auto* selector = dynamic_cast<TInterfaceWindow*>(MainForm->interfaceWindow());
        ASSERT_NE(selector, nullptr);
        TreeNode* port = portNode(*selector, placement->port);
        ASSERT_NE(port, nullptr);
        DraggedDeviceName = placement->device;
        TreeNode* node = selector->addNode(port, placement->device);
        selector->selectNode(node);
        selector->OpenDeviceForSelectedNode(QString());
        Form* window = selector->windowOfNode(node);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->className(), className);
        EXPECT_EQ(window->caption(), caption);

        // By its node: a click shows the same window, and its node is the one placed.
        EXPECT_EQ(selector->nodeOfWindow(window), node);
        const int windows = MainForm->mdiChildCount();
        selector->TreeView1Click();
        EXPECT_EQ(MainForm->mdiChildCount(), windows);
        EXPECT_EQ(selector->windowOfNode(node), window);

        // By the datalogger: a logged row of its reading grid becomes a live channel.
        auto* datalogger = dynamic_cast<TDataloggerWindow*>(child(QStringLiteral("Datalogger")));
        ASSERT_NE(datalogger, nullptr);
        if (entry.liveCollection) {
            const LiveCollectionRow& row = *entry.liveCollection;
            auto* grid = window->findChild<StringGrid*>(row.readingGrid);
            ASSERT_NE(grid, nullptr) << "no reading grid " << row.readingGrid.toStdString();
            ASSERT_GT(grid->rowCount(), 1);
            grid->setCell(row.logFlagColumn, 1, QStringLiteral("TRUE"));
            datalogger->CollectDeviceReadings();
            ASSERT_GE(datalogger->liveChannelCount(), 1);
            const QString name = datalogger->DataGrid->cells(0, 1);
            EXPECT_TRUE(name.contains(grid->cells(0, 1))) << name.toStdString();
            if (row.nameForm == LiveCollectionRow::NameForm::PortAfterName
                || row.nameForm == LiveCollectionRow::NameForm::Universal) {
                EXPECT_TRUE(name.endsWith(QLatin1Char(' ') + placement->port)) << name.toStdString();
            }
        }

        // By the interface file: saving finds the window by its caption, and loading the
        // file opens a window of the class for the same node again.
        EXPECT_EQ(selector->windowCaptioned(caption), window);
        const QString file = besideExecutable(QStringLiteral("classes.int"));
        ASSERT_TRUE(SaveInterfaceFile(file, *selector));
        const auto records = ParseInterfaceFile(readFile(file));
        ASSERT_TRUE(records);
        QList<std::pair<QString, QString>> placed;
        for (const InterfaceFileRecord& record : *records) {
            if (!record.device.isEmpty())
                placed.append({record.port, record.device});
        }
        EXPECT_EQ(placed, (QList<std::pair<QString, QString>>{{placement->port, placement->device}}));
        ASSERT_TRUE(LoadInterfaceFile(file, *selector));
        Form* loaded = child(caption);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->className(), className);
        TreeNode* loadedNode = selector->nodeOfWindow(loaded);
        ASSERT_NE(loadedNode, nullptr);
        EXPECT_EQ(loadedNode->text(), placement->device);
        EXPECT_EQ(selector->windowOfNode(loadedNode), loaded);
    }
}

} // namespace
