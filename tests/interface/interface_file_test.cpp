#include "forms/check_box.h"
#include "forms/combo_box.h"
#include "forms/edit.h"
#include "forms/form.h"
#include "forms/tree_node.h"
#include "interface/device_names.h"
#include "interface/device_registry.h"
#include "interface/interface_file.h"
#include "interface/interface_file_commands.h"
#include "interface/interface_file_host.h"
#include "services/text_tables.h"
#include "support/file_size_limit.h"
#include "support/scripted_dialogs.h"
#include "support/test_environment.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtEndian>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>
#include <memory>

namespace {

const QString Julabo = QStringLiteral("Julabo Calibration Bath");
const QString Vexa7 = QStringLiteral("Dravenor Vexa-7");
const QString Martel = QStringLiteral("Martel 3001");
const QString F250 = QStringLiteral("ASL F250 Precision Thermometer");
const QString Sixteen = QStringLiteral("ASL SB250 16 Chan Switchbox");
const QString Eight = QStringLiteral("ASL SB250 8 Chan Switchbox");
const QString Webcam = QStringLiteral("Webcam Video");
const QString Ethernet = QStringLiteral("Ethernet");
const QString OmbrelMS = QStringLiteral("Dravenor Ombrel-MS");

// Lists compared as standard strings, which failures print readably.
std::vector<std::string> texts(const QStringList& list)
{
    std::vector<std::string> result;
    for (const QString& text : list)
        result.push_back(text.toStdString());
    return result;
}
using Texts = std::vector<std::string>;

// The interface window as loading and saving see it: a port tree and the windows that
// opening a node creates. Opening creates a window for the device names it knows, of the
// class given, captioned node + " on " + parent, as the real opening does.
class FakeInterface : public InterfaceFileHost {
public:
    explicit FakeInterface(QStringList ports, std::map<QString, QString> classesByDevice = {})
        : ports_(std::move(ports)), classesByDevice_(std::move(classesByDevice))
    {
        rebuildTree();
    }

    TreeNode* rootNode() const override { return root_.get(); }

    Form* windowCaptioned(const QString& caption) const override
    {
        for (const auto& window : windows) {
            if (window->caption() == caption)
                return window.get();
        }
        return nullptr;
    }

    QList<Form*> childWindows() const override
    {
        QList<Form*> list;
        for (const auto& window : windows)
            list.append(window.get());
        return list;
    }

    bool mayReplaceInterface() override { return replaceAllowed; }

    void clearInterface() override
    {
        log << QStringLiteral("clear");
        windows.clear();
        rebuildTree();
    }

    TreeNode* addNode(TreeNode* parent, const QString& text) override
    {
        auto* node = new TreeNode;
        node->setText(text);
        node->setImageIndex(2);
        parent->addChild(node);
        return node;
    }

    void expandNode(TreeNode*) override {}
    void selectNode(TreeNode* node) override { selected_ = node; }
    void setDraggedDeviceName(const QString& name) override { dragged_ = name; }

    void openDeviceForSelectedNode(const QString& hint) override
    {
        const QString port = selected_->parentNode()->text();
        log << QStringLiteral("open %1 on %2 (dragged %3, hint '%4')").arg(selected_->text(), port, dragged_, hint);
        const auto known = classesByDevice_.find(selected_->text());
        if (known != classesByDevice_.end())
            placeWindow(known->second, selected_->text() + QStringLiteral(" on ") + port);
    }

    // A window as the interface would hold it, placed without the tree.
    Form* placeWindow(const QString& className, const QString& caption)
    {
        auto window = std::make_unique<Form>(className, FormStyle::Normal);
        window->setCaption(caption);
        new CheckBox(window.get(), QStringLiteral("CheckBox1"));
        auto* combo = new ComboBox(window.get(), QStringLiteral("ComboBox2"));
        combo->setItems({QStringLiteral("2-wire"), QStringLiteral("3-wire"), QStringLiteral("4-wire")});
        new Edit(window.get(), QStringLiteral("SBoxA"));
        windows.push_back(std::move(window));
        return windows.back().get();
    }

    TreeNode* port(const QString& text) const
    {
        for (int i = 0; i < root_->count(); ++i) {
            if (root_->item(i)->text() == text)
                return root_->item(i);
        }
        return nullptr;
    }

    TreeNode* place(const QString& portText, const QString& device)
    {
        TreeNode* node = addNode(port(portText), device);
        const auto known = classesByDevice_.find(device);
        if (known != classesByDevice_.end())
            placeWindow(known->second, device + QStringLiteral(" on ") + portText);
        return node;
    }

    // Every node below the root as "parent > text", in tree order.
    QStringList treeLines() const
    {
        QStringList lines;
        std::function<void(const TreeNode*)> walk = [&](const TreeNode* node) {
            for (int i = 0; i < node->count(); ++i) {
                lines << node->text() + QStringLiteral(" > ") + node->item(i)->text();
                walk(node->item(i));
            }
        };
        walk(root_.get());
        return lines;
    }

    std::vector<std::unique_ptr<Form>> windows;
    QStringList log;
    bool replaceAllowed = true;

private:
    void rebuildTree()
    {
        root_ = std::make_unique<TreeNode>();
        root_->setText(QStringLiteral("My Computer"));
        for (const QString& text : ports_)
            addNode(root_.get(), text);
        addNode(root_.get(), Webcam);
        addNode(root_.get(), Ethernet);
        selected_ = nullptr;
    }

    QStringList ports_;
    std::map<QString, QString> classesByDevice_;
    std::unique_ptr<TreeNode> root_;
    TreeNode* selected_ = nullptr;
    QString dragged_;
};

template <class T>
T* part(Form* window, const char* name)
{
    return window->component<T>(QString::fromLatin1(name));
}

// A record built by hand at the offsets of the layout.
class HandBuiltRecord {
public:
    HandBuiltRecord() : bytes(InterfaceFileRecord::Size, '\0') {}
    void text(int offset, const QByteArray& characters)
    {
        bytes[offset] = char(characters.size());
        bytes.replace(offset + 1, characters.size(), characters);
    }
    void flag(int index) { bytes[512 + index] = 1; }
    void value(int index, qint32 v) { qToLittleEndian(v, bytes.data() + 524 + 4 * index); }
    void option(int index, const QByteArray& characters) { text(728 + 256 * index, characters); }
    QByteArray bytes;
};

class InterfaceFileTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        for (int entry : {11, 12, 13})
            MessageTexts[std::size_t(entry)].current = defaultMessageText(entry);
        // A master whose options are a check box, a list choice and a text, re-attached
        // after loading; the captures fill fields of all three kinds.
        InterfaceFileOptions options;
        options.deviceNames = {Vexa7};
        options.capture = [](Form* window, InterfaceFileRecord& record) {
            record.flags[8] = part<CheckBox>(window, "CheckBox1")->checked();
            record.values[0] = part<ComboBox>(window, "ComboBox2")->itemIndex();
            record.texts[1] = part<Edit>(window, "SBoxA")->text();
        };
        options.restore = [this](Form* window, const InterfaceFileRecord& record) {
            part<CheckBox>(window, "CheckBox1")->setChecked(record.flags[8]);
            part<ComboBox>(window, "ComboBox2")->setItemIndex(record.values[0]);
            part<Edit>(window, "SBoxA")->setText(record.texts[1]);
            calls << QStringLiteral("restore ") + window->caption();
        };
        options.reattachOrder = 2;
        options.reattach = [this](Form* window) { calls << QStringLiteral("reattach ") + window->caption(); };
        registry.windowClass(QStringLiteral("TVexa7Window"))->interfaceFileOptions = options;

        InterfaceFileOptions earlier;
        earlier.reattachOrder = 1;
        earlier.reattach = [this](Form* window) { calls << QStringLiteral("first ") + window->caption(); };
        registry.windowClass(QStringLiteral("TMartel3001Window"))->interfaceFileOptions = earlier;
    }

    QString filePath(const QString& name = QStringLiteral("bench.int")) const
    {
        return QDir(testExecutableFolder()).filePath(name);
    }

    static std::vector<InterfaceFileRecord> recordsIn(const QString& path)
    {
        return ParseInterfaceFile(readFile(path)).value_or(std::vector<InterfaceFileRecord>{});
    }

    std::map<QString, QString> knownClasses() const
    {
        return {{Julabo, QStringLiteral("TJulaboBathWindow")},
                {Vexa7, QStringLiteral("TVexa7Window")},
                {Martel, QStringLiteral("TMartel3001Window")},
                {F250, QStringLiteral("TF250Window")}};
    }

    DeviceRegistry registry;
    QStringList calls;
};

TEST_F(InterfaceFileTest, RecordLayoutMatchesAHandBuiltRecordByteForByte)
{
    InterfaceFileRecord record;
    record.port = QStringLiteral("COM3");
    record.device = Vexa7;
    record.flags[0] = true;
    record.flags[10] = true;
    record.values[0] = -1;
    record.values[19] = 7;
    record.values[39] = 0x01020304;
    record.texts[0] = QStringLiteral("COM4");
    record.texts[4] = QStringLiteral("25 \u00B0C");
    record.texts[10] = QString(300, QLatin1Char('x'));   // cut to 255

    HandBuiltRecord expected;
    expected.text(0, "COM3");
    expected.text(256, "Dravenor Vexa-7");
    expected.flag(0);
    expected.flag(10);
    expected.value(0, -1);
    expected.value(19, 7);
    expected.value(39, 0x01020304);
    expected.option(0, "COM4");
    expected.option(4, "25 \xB0" "C");
    expected.option(10, QByteArray(255, 'x'));

    ASSERT_EQ(record.toBytes().size(), 3544);
    EXPECT_EQ(record.toBytes().toHex().toStdString(), expected.bytes.toHex().toStdString());

    const std::optional<InterfaceFileRecord> read = InterfaceFileRecord::fromBytes(expected.bytes);
    ASSERT_TRUE(read.has_value());
    InterfaceFileRecord cut = record;
    cut.texts[10] = QString(255, QLatin1Char('x'));
    EXPECT_EQ(*read, cut);
}

TEST_F(InterfaceFileTest, OnlyWholeRecordsAreRead)
{
    const QByteArray one = InterfaceFileRecord{}.toBytes();
    EXPECT_FALSE(InterfaceFileRecord::fromBytes(one.left(3543)).has_value());
    EXPECT_FALSE(InterfaceFileRecord::fromBytes(one + '\0').has_value());
    EXPECT_EQ(ParseInterfaceFile({})->size(), 0u);
    EXPECT_EQ(ParseInterfaceFile(one + one)->size(), 2u);
    EXPECT_FALSE(ParseInterfaceFile(one + one.left(100)).has_value());
}

TEST_F(InterfaceFileTest, SavingShowsEachPortWithItsCountAndWritesOneRecordPerInstrument)
{
    FakeInterface bench({QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3")}, knownClasses());
    bench.place(QStringLiteral("COM1"), Julabo);
    bench.place(QStringLiteral("COM3"), Vexa7);

    ASSERT_TRUE(SaveInterfaceFile(filePath(), bench, registry));

    EXPECT_EQ(texts(scriptedDialogs().texts()),
              (Texts{"COM1 - 1", "COM2 - 0", "COM3 - 1", "Ethernet - 0"}));
    const std::vector<InterfaceFileRecord> records = recordsIn(filePath());
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].port, "COM1");
    EXPECT_EQ(records[0].device, Julabo);
    EXPECT_EQ(records[1].port, "COM3");
    EXPECT_EQ(records[1].device, Vexa7);
    EXPECT_EQ(records[2].port, Webcam);
    EXPECT_EQ(records[2].device, "");
}

TEST_F(InterfaceFileTest, OptionsAreTakenFromTheWindowOfExactlyThatPortAndDevice)
{
    FakeInterface bench({QStringLiteral("COM1"), QStringLiteral("COM10")}, knownClasses());
    // The COM10 window comes first, so a window found by a caption that merely contains
    // "... on COM1" would be the wrong one.
    bench.place(QStringLiteral("COM10"), Vexa7);
    bench.place(QStringLiteral("COM1"), Vexa7);
    part<Edit>(bench.windowCaptioned(Vexa7 + " on COM10"), "SBoxA")->setText(QStringLiteral("box of COM10"));
    part<Edit>(bench.windowCaptioned(Vexa7 + " on COM1"), "SBoxA")->setText(QStringLiteral("box of COM1"));

    ASSERT_TRUE(SaveInterfaceFile(filePath(), bench, registry));

    const std::vector<InterfaceFileRecord> records = recordsIn(filePath());
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].port, "COM1");
    EXPECT_EQ(records[0].texts[1], "box of COM1");
    EXPECT_EQ(records[1].port, "COM10");
    EXPECT_EQ(records[1].texts[1], "box of COM10");
}

TEST_F(InterfaceFileTest, SaveAndLoadBringBackInstrumentsOptionsAndF250Switchboxes)
{
    FakeInterface bench({QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3")}, knownClasses());
    bench.place(QStringLiteral("COM1"), Vexa7);
    Form* vexa = bench.windowCaptioned(Vexa7 + " on COM1");
    part<CheckBox>(vexa, "CheckBox1")->setChecked(true);
    part<ComboBox>(vexa, "ComboBox2")->setItemIndex(2);
    part<Edit>(vexa, "SBoxA")->setText(QStringLiteral("PRT Switch 1"));
    TreeNode* f250 = bench.place(QStringLiteral("COM2"), F250);
    bench.addNode(bench.addNode(f250, QStringLiteral("Channel A")), Sixteen);
    bench.addNode(bench.addNode(f250, QStringLiteral("Channel B")), Eight);
    bench.place(QStringLiteral("COM3"), Julabo);
    bench.place(Ethernet, OmbrelMS);
    ASSERT_TRUE(SaveInterfaceFile(filePath(), bench, registry));

    const std::vector<InterfaceFileRecord> records = recordsIn(filePath());
    ASSERT_EQ(records.size(), 5u);
    EXPECT_TRUE(records[0].flags[8]);
    EXPECT_EQ(records[0].values[0], 2);
    EXPECT_EQ(records[0].texts[1], "PRT Switch 1");
    EXPECT_TRUE(records[1].flags[0]);
    EXPECT_TRUE(records[1].flags[1]);
    EXPECT_EQ(records[1].values[0], 16);
    EXPECT_EQ(records[1].values[1], 8);
    // A record after one with options carries none of them.
    EXPECT_EQ(records[2].toBytes().mid(512), InterfaceFileRecord{}.toBytes().mid(512));

    FakeInterface other({QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3")}, knownClasses());
    scriptedDialogs().clear();
    ASSERT_TRUE(LoadInterfaceFile(filePath(), other, registry));

    EXPECT_EQ(texts(other.log), (Texts{
                             "clear",
                             "open Dravenor Vexa-7 on COM1 (dragged Dravenor Vexa-7, hint '')",
                             "open ASL F250 Precision Thermometer on COM2 (dragged ASL F250 Precision Thermometer, hint '')",
                             "open ASL SB250 16 Chan Switchbox on Channel A (dragged ASL SB250 16 Chan Switchbox, hint '')",
                             "open ASL SB250 8 Chan Switchbox on Channel B (dragged ASL SB250 8 Chan Switchbox, hint '')",
                             "open Julabo Calibration Bath on COM3 (dragged Julabo Calibration Bath, hint '')",
                             "open Dravenor Ombrel-MS on Ethernet (dragged Dravenor Ombrel-MS, hint 'Ethernet')",
                         }));
    EXPECT_EQ(texts(other.treeLines()), (Texts{
                                     "My Computer > COM1",
                                     "COM1 > Dravenor Vexa-7",
                                     "My Computer > COM2",
                                     "COM2 > ASL F250 Precision Thermometer",
                                     "ASL F250 Precision Thermometer > Channel A",
                                     "Channel A > ASL SB250 16 Chan Switchbox",
                                     "ASL F250 Precision Thermometer > Channel B",
                                     "Channel B > ASL SB250 8 Chan Switchbox",
                                     "My Computer > COM3",
                                     "COM3 > Julabo Calibration Bath",
                                     "My Computer > Webcam Video",
                                     "My Computer > Ethernet",
                                     "Ethernet > Dravenor Ombrel-MS",
                                 }));
    Form* restored = other.windowCaptioned(Vexa7 + " on COM1");
    ASSERT_NE(restored, nullptr);
    EXPECT_TRUE(part<CheckBox>(restored, "CheckBox1")->checked());
    EXPECT_EQ(part<ComboBox>(restored, "ComboBox2")->itemIndex(), 2);
    EXPECT_EQ(part<Edit>(restored, "SBoxA")->text(), "PRT Switch 1");
    EXPECT_EQ(texts(calls.filter(QStringLiteral("restore"))), (Texts{"restore Dravenor Vexa-7 on COM1"}));
    EXPECT_EQ(texts(scriptedDialogs().texts()), (Texts{MessageTexts[11].current.toStdString()}));
}

TEST_F(InterfaceFileTest, F250ChannelsWithoutSwitchboxesStayChannelNodes)
{
    InterfaceFileRecord record;
    record.port = QStringLiteral("COM1");
    record.device = F250;
    record.flags[1] = true;
    record.values[1] = 8;
    writeFile(filePath(), record.toBytes());
    FakeInterface bench({QStringLiteral("COM1")}, knownClasses());

    ASSERT_TRUE(LoadInterfaceFile(filePath(), bench, registry));

    EXPECT_EQ(texts(bench.treeLines().mid(1, 4)), (Texts{"COM1 > ASL F250 Precision Thermometer",
                                                        "ASL F250 Precision Thermometer > A0",
                                                        "ASL F250 Precision Thermometer > Channel B",
                                                        "Channel B > ASL SB250 8 Chan Switchbox"}));
}

TEST_F(InterfaceFileTest, LoadingSkipsMissingPortsAndEmptyDevicesAndMatchesPortsIgnoringCase)
{
    auto recordFor = [](const char* port, const QString& device) {
        InterfaceFileRecord record;
        record.port = QString::fromLatin1(port);
        record.device = device;
        record.texts[1] = QStringLiteral("kept");
        return record.toBytes();
    };
    writeFile(filePath(), recordFor("COM5", Julabo) + recordFor("com1", Vexa7) + recordFor("Webcam Video", {})
                              + recordFor("COM1", QString()));
    FakeInterface bench({QStringLiteral("COM1")}, knownClasses());

    ASSERT_TRUE(LoadInterfaceFile(filePath(), bench, registry));

    EXPECT_EQ(texts(bench.log), (Texts{"clear", "open Dravenor Vexa-7 on COM1 (dragged Dravenor Vexa-7, hint '')"}));
    // The window is the one of the node's port, whatever the case of the file's text.
    Form* window = bench.windowCaptioned(Vexa7 + " on COM1");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(part<Edit>(window, "SBoxA")->text(), "kept");
    const QStringList shown = scriptedDialogs().texts();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0], MessageTexts[11].current);
    // The instrument left out is named, with why; the record without a device is not.
    EXPECT_TRUE(shown[1].contains(Julabo + " on COM5")) << shown[1].toStdString();
    EXPECT_TRUE(shown[1].contains("port is not on this computer"));
    EXPECT_FALSE(shown[1].contains("on COM1"));
}

TEST_F(InterfaceFileTest, OptionsAreRestoredOnlyForTheDeviceNamesThatKeepThem)
{
    // A Vexa-7 window under another name (as a class serves several names) keeps no options.
    InterfaceFileRecord record;
    record.port = QStringLiteral("COM1");
    record.device = QStringLiteral("Dravenor Vexa-7 Plus");
    record.texts[1] = QStringLiteral("not for this name");
    writeFile(filePath(), record.toBytes());
    FakeInterface bench({QStringLiteral("COM1")}, {{record.device, QStringLiteral("TVexa7Window")}});

    ASSERT_TRUE(LoadInterfaceFile(filePath(), bench, registry));

    ASSERT_EQ(bench.windows.size(), 1u);
    EXPECT_EQ(part<Edit>(bench.windows[0].get(), "SBoxA")->text(), "");
    EXPECT_TRUE(calls.filter(QStringLiteral("restore")).isEmpty());
}

TEST_F(InterfaceFileTest, SwitchboxesAreReattachedClassByClassFromTheLastWindowToTheFirst)
{
    FakeInterface bench({QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3")}, knownClasses());
    bench.place(QStringLiteral("COM1"), Vexa7);
    bench.place(QStringLiteral("COM2"), Martel);
    bench.place(QStringLiteral("COM3"), Vexa7);
    ASSERT_TRUE(SaveInterfaceFile(filePath(), bench, registry));
    FakeInterface other({QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3")}, knownClasses());
    calls.clear();

    ASSERT_TRUE(LoadInterfaceFile(filePath(), other, registry));

    EXPECT_EQ(texts(calls.filter(QRegularExpression(QStringLiteral("^(first|reattach)")))),
              (Texts{"first Martel 3001 on COM2", "reattach Dravenor Vexa-7 on COM3",
                           "reattach Dravenor Vexa-7 on COM1"}));
}

TEST_F(InterfaceFileTest, AnEmptyFileLeavesAnEmptyInterface)
{
    writeFile(filePath(), {});
    FakeInterface bench({QStringLiteral("COM1")}, knownClasses());
    bench.place(QStringLiteral("COM1"), Julabo);

    ASSERT_TRUE(LoadInterfaceFile(filePath(), bench, registry));

    EXPECT_EQ(texts(bench.log), (Texts{"clear"}));
    EXPECT_TRUE(bench.windows.empty());
    EXPECT_EQ(texts(bench.treeLines()), (Texts{"My Computer > COM1", "My Computer > Webcam Video", "My Computer > Ethernet"}));
    EXPECT_EQ(texts(scriptedDialogs().texts()), (Texts{MessageTexts[11].current.toStdString()}));
}

TEST_F(InterfaceFileTest, AFileThatCannotBeReadWholeReplacesNothing)
{
    InterfaceFileRecord record;
    record.port = QStringLiteral("COM1");
    record.device = Vexa7;
    const struct {
        const char* what;
        std::optional<QByteArray> contents;   // none: no file at all
    } cases[] = {
        {"missing file", std::nullopt},
        {"record cut short", record.toBytes() + record.toBytes().left(3000)},
        {"a single byte", QByteArray(1, '\4')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(filePath());
        if (c.contents)
            writeFile(filePath(), *c.contents);
        scriptedDialogs().clear();
        FakeInterface bench({QStringLiteral("COM1")}, knownClasses());
        bench.place(QStringLiteral("COM1"), Julabo);

        EXPECT_FALSE(LoadInterfaceFile(filePath(), bench, registry));

        EXPECT_EQ(texts(scriptedDialogs().texts()), (Texts{"Sorry, there was a problem opening this file."}));
        EXPECT_TRUE(bench.log.isEmpty());
        EXPECT_EQ(texts(bench.treeLines().mid(0, 2)), (Texts{"My Computer > COM1", "COM1 > Julabo Calibration Bath"}));
        EXPECT_EQ(bench.windows.size(), 1u);
    }
}

TEST_F(InterfaceFileTest, ADeclinedReplacementKeepsTheInterface)
{
    writeFile(filePath(), InterfaceFileRecord{}.toBytes());
    FakeInterface bench({QStringLiteral("COM1")}, knownClasses());
    bench.place(QStringLiteral("COM1"), Julabo);
    bench.replaceAllowed = false;

    EXPECT_FALSE(LoadInterfaceFile(filePath(), bench, registry));

    EXPECT_TRUE(bench.log.isEmpty());
    EXPECT_EQ(bench.windows.size(), 1u);
    EXPECT_TRUE(scriptedDialogs().texts().isEmpty());
}

TEST_F(InterfaceFileTest, ASaveThatFailsHalfWayLeavesTheEarlierFileAsItWas)
{
    const QString target = filePath(DefaultInterfaceFileName);
    InterfaceFileRecord earlier;
    earlier.port = QStringLiteral("COM7");
    earlier.device = Julabo;
    writeFile(target, earlier.toBytes());
    FakeInterface bench({QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3")}, knownClasses());
    bench.place(QStringLiteral("COM1"), Julabo);
    bench.place(QStringLiteral("COM2"), Vexa7);
    bench.place(QStringLiteral("COM3"), Julabo);

    bool saved = true;
    {
        // Room for one record and a half: the write fails inside the second.
        FileSizeLimit limit(InterfaceFileRecord::Size + InterfaceFileRecord::Size / 2);
        saved = SaveInterfaceFile(target, bench, registry);
    }

    EXPECT_FALSE(saved);
    EXPECT_EQ(scriptedDialogs().texts().last(), "Sorry, there was a problem saving this file.");
    EXPECT_EQ(readFile(target), earlier.toBytes());
    EXPECT_EQ(texts(QDir(testExecutableFolder()).entryList(QDir::Files)), (Texts{DefaultInterfaceFileName.toStdString()}));
}

TEST_F(InterfaceFileTest, AFileThatCannotBeCreatedIsReported)
{
    FakeInterface bench({QStringLiteral("COM1")}, knownClasses());
    bench.place(QStringLiteral("COM1"), Julabo);

    EXPECT_FALSE(SaveInterfaceFile(filePath(QStringLiteral("no such folder/bench.int")), bench, registry));

    EXPECT_EQ(texts(scriptedDialogs().texts()), (Texts{"Sorry, there was a problem saving this file."}));
}

TEST_F(InterfaceFileTest, LoadingTheDefaultWithoutADefaultFileSaysSoAndChangesNothing)
{
    FakeInterface bench({QStringLiteral("COM1")}, knownClasses());
    bench.place(QStringLiteral("COM1"), Julabo);

    loadDefaultInterface(bench);

    EXPECT_EQ(texts(scriptedDialogs().texts()),
              (Texts{"Cannot find default file: " + QDir(testExecutableFolder()).filePath("default.int").toStdString()}));
    EXPECT_TRUE(bench.log.isEmpty());
}

TEST_F(InterfaceFileTest, SavingTheDefaultOverAnExistingOneNeedsAYes)
{
    const QString target = filePath(DefaultInterfaceFileName);
    writeFile(target, QByteArray());
    FakeInterface bench({QStringLiteral("COM1")}, knownClasses());
    bench.place(QStringLiteral("COM1"), Julabo);

    saveDefaultInterface(bench);   // unanswered: No
    EXPECT_EQ(readFile(target), QByteArray());
    EXPECT_EQ(texts(scriptedDialogs().texts("question")),
              (Texts{"Default File: " + target.toStdString() + " already exists, do you wish to replace it?"}));

    scriptedDialogs().answerQuestion(DialogButton::Yes);
    saveDefaultInterface(bench);
    EXPECT_EQ(recordsIn(target).size(), 2u);   // the bath and the webcam node

    // The chosen file of the other two commands.
    scriptedDialogs().answerText(filePath());
    saveInterfaceWithDialog(bench);
    EXPECT_EQ(readFile(filePath()), readFile(target));
    scriptedDialogs().answerText(filePath());
    FakeInterface other({QStringLiteral("COM1")}, knownClasses());
    loadInterfaceWithDialog(other);
    EXPECT_EQ(texts(other.treeLines()).at(1), "COM1 > Julabo Calibration Bath");
}

} // namespace
