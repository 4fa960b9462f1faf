#include "datalogger_test_support.h"

#include "expected_bytes.h"
#include "logger/test_setup_record.h"
#include "platform/app_paths.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <optional>
#include <string>
#include <vector>

namespace {

using SetupCommandsTest = DataloggerTest;

QString setupPath(const QString& name) { return QDir(testExecutableFolder()).filePath(name); }

// Every control a setup file restores, one readable line each.
std::vector<std::string> testParameters(const TDataloggerWindow* w)
{
    std::vector<std::string> lines;
    const auto add = [&lines](const char* name, const QString& value) {
        lines.push_back(std::string(name) + "=" + value.toStdString());
    };
    const auto flag = [](bool on) { return on ? QStringLiteral("yes") : QStringLiteral("no"); };
    add("points", QString::number(w->TrackBar3->position()));
    add("pointsLabel", w->Label15->caption());
    add("setpointRows", QString::number(w->StringGrid4->rowCount()));
    for (int row = 1; row < w->StringGrid4->rowCount(); ++row)
        add("setpoint", w->StringGrid4->cells(1, row));
    add("stability", QString::number(w->TrackBar4->position()));
    add("stabilityLabel", w->Label22->caption());
    add("afterStability", QString::number(w->TrackBar2->position()));
    add("afterStabilityLabel", w->Label2->caption());
    add("interval", w->ComboBox1->text());
    add("setpointChannel", QString::number(w->SetpointChannel));
    add("referenceChannel", QString::number(w->ReferenceChannel));
    add("spread", w->Edit2->text());
    add("offset", w->Edit3->text());
    add("parking", w->Edit1->text());
    add("park", flag(w->CheckBox1->checked()));
    add("manual", flag(w->ManualSetpointBox->checked()));
    add("useDefaultFormats", flag(w->UseDefaultFormats));
    add("defaultFormatsBox", flag(w->CheckBox3->checked()));
    return lines;
}

// A setup unlike the one a new window starts with in every control.
void enterNonDefaultSetup(TDataloggerWindow* w)
{
    w->TrackBar3->setPosition(7);
    for (int row = 1; row <= 7; ++row)
        w->StringGrid4->setCell(1, row, QString::number(row * 50 - 25.5));
    w->TrackBar4->setPosition(15);
    w->TrackBar2->setPosition(5);
    w->ComboBox1->setItemIndex(6);
    w->SetpointChannel = 3;
    w->ReferenceChannel = 4;
    w->Edit2->setText(QStringLiteral("0.2"));
    w->Edit3->setText(QStringLiteral("0.75"));
    w->Edit1->setText(QStringLiteral("30.5"));
    w->CheckBox1->setChecked(false);
    w->UseDefaultFormats = true;
    w->CheckBox3->setChecked(true);
    w->ReferenceStandardCode = 3;
    w->ReferenceUnitsCode = 2;
}

// The current layout by hand: N, S, R, interval, channels, then the given slot texts.
ExpectedBytes currentRecord(qint32 points, qint32 setpointChannel, qint32 referenceChannel,
                            const QList<QByteArray>& slotTexts, bool manual = false)
{
    ExpectedBytes b(TestSetupRecord::currentSize);
    const qint32 ints[] = {points, 12, 4, 2, setpointChannel, referenceChannel};
    for (int i = 0; i < 6; ++i)
        b.int32(i * 4, ints[i]);
    for (int slot = 0; slot < slotTexts.size(); ++slot)
        b.text(204 + slot * 11, slotTexts[slot]);
    b.byte(546, 0);
    b.byte(547, manual ? 1 : 0);
    b.byte(548, 1);
    b.text(697, "0.3");
    b.text(798, "0.4");
    b.text(899, "-10.0");
    return b;
}

QList<QByteArray> numberedTexts(int count, const char* prefix = "")
{
    QList<QByteArray> texts;
    for (int i = 1; i <= count; ++i)
        texts << QByteArray(prefix) + QByteArray::number(i * 10);
    return texts;
}

TEST_F(SetupCommandsTest, ASavedSetupLoadsBackIntoEveryControl)
{
    makeDatalogger();
    enterNonDefaultSetup(datalogger);
    const auto saved = testParameters(datalogger);
    const QString path = setupPath(QStringLiteral("bench.tsu"));

    scriptedDialogs().answerText(path);
    datalogger->SaveTestSetupDialog();
    ASSERT_EQ(scriptedDialogs().shown.size(), 1u);
    EXPECT_EQ(scriptedDialogs().shown[0].kind, QStringLiteral("save"));
    EXPECT_EQ(scriptedDialogs().shown[0].title, QStringLiteral("Save Test Setup"));
    EXPECT_EQ(scriptedDialogs().shown[0].text, QStringLiteral("Test Setup File (*.tsu)"));

    // The reference codes go into the file for other programs.
    const QByteArray bytes = readFile(path);
    ASSERT_EQ(bytes.size(), TestSetupRecord::currentSize);
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 24), 3);
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 32), 2);

    // A new window starts from the designed defaults.
    delete datalogger;
    makeDatalogger();
    ASSERT_NE(testParameters(datalogger), saved);

    scriptedDialogs().clear();
    scriptedDialogs().answerText(path);
    datalogger->LoadTestSetupDialog();
    EXPECT_EQ(testParameters(datalogger), saved);
    ASSERT_EQ(scriptedDialogs().shown.size(), 2u);
    EXPECT_EQ(scriptedDialogs().shown[0].kind, QStringLiteral("open"));
    EXPECT_EQ(scriptedDialogs().shown[0].title, QStringLiteral("Load Test Setup"));
    EXPECT_EQ(scriptedDialogs().shown[0].text, QStringLiteral("Test SetupFile (*.tsu)"));
    EXPECT_EQ(scriptedDialogs().texts("information"), QStringList{"Setup file loaded OK."});
}

TEST_F(SetupCommandsTest, OnlyTheTextsOfTheStoredPointsAreRead)
{
    makeDatalogger();
    datalogger->TrackBar3->setPosition(10);
    for (int row = 7; row <= 10; ++row)
        datalogger->StringGrid4->setCell(1, row, QStringLiteral("typed"));
    // Slots 7 to 10 hold texts, but the record has 6 points.
    const QString path = setupPath(QStringLiteral("six.tsu"));
    writeFile(path, currentRecord(6, 1, 2, numberedTexts(10)).bytes);

    datalogger->ReadTestSetupFile(path);
    EXPECT_EQ(datalogger->TrackBar3->position(), 6);
    EXPECT_EQ(datalogger->StringGrid4->rowCount(), 7);
    for (int row = 1; row <= 6; ++row)
        EXPECT_EQ(datalogger->StringGrid4->cells(1, row), QString::number(row * 10)) << row;
    for (int row = 7; row <= 10; ++row)
        EXPECT_EQ(datalogger->StringGrid4->cells(1, row), QStringLiteral("typed")) << row;
}

TEST_F(SetupCommandsTest, TheManualSetpointBoxDropsAStoredSetpointChannel)
{
    // Also when the box is ticked already, so ticking it runs no click.
    for (const bool tickedBefore : {false, true}) {
        SCOPED_TRACE(tickedBefore ? "ticked before" : "unticked before");
        makeDatalogger();
        datalogger->ManualSetpointBox->setChecked(tickedBefore);
        const QString path = setupPath(QStringLiteral("manual.tsu"));
        writeFile(path, currentRecord(4, 2, 3, numberedTexts(4), true).bytes);

        datalogger->ReadTestSetupFile(path);
        EXPECT_TRUE(datalogger->ManualSetpointBox->checked());
        EXPECT_EQ(datalogger->SetpointChannel, 0);
        EXPECT_EQ(datalogger->ReferenceChannel, 3);
        delete datalogger;
    }
}

TEST_F(SetupCommandsTest, StoredChannelsApplyAsTheyAreWhateverTheLiveGrid)
{
    auto* bath = window(FakeBathClass, 3);
    bath->addRow(QStringLiteral("Setpoint"), QStringLiteral("25"));
    makeDatalogger();
    ASSERT_EQ(datalogger->liveChannelCount(), 1);

    struct Case {
        qint32 setpoint, reference;
        int expectedSetpoint, expectedReference;
    };
    // A negative row number is no row at all.
    const Case cases[] = {{5, 9, 5, 9}, {1, 7, 1, 7}, {-3, -1, 0, 0}, {-1, 2, 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.setpoint << ", " << c.reference);
        const QString path = setupPath(QStringLiteral("channels.tsu"));
        writeFile(path, currentRecord(4, c.setpoint, c.reference, numberedTexts(4)).bytes);
        datalogger->ReadTestSetupFile(path);
        EXPECT_EQ(datalogger->SetpointChannel, c.expectedSetpoint);
        EXPECT_EQ(datalogger->ReferenceChannel, c.expectedReference);
        // Rows the grid does not have are simply not found by the next collection.
        datalogger->SendSetpoint = true;
        datalogger->CollectDeviceReadings();
        EXPECT_EQ(datalogger->SetpointChannel, c.expectedSetpoint);
    }
    // Only row 1 is the bath's, and it was the setpoint channel once.
    EXPECT_EQ(bath->sends, 1);
}

TEST_F(SetupCommandsTest, MorePointsThanTheTrackBarOffersGiveThirty)
{
    makeDatalogger();
    const QString path = setupPath(QStringLiteral("forty.tsu"));
    writeFile(path, currentRecord(40, 1, 2, numberedTexts(31)).bytes);

    datalogger->ReadTestSetupFile(path);
    EXPECT_EQ(datalogger->TrackBar3->position(), 30);
    EXPECT_EQ(datalogger->Label15->caption(), QStringLiteral("30"));
    EXPECT_EQ(datalogger->StringGrid4->rowCount(), 31);
    for (int row = 1; row <= 30; ++row)
        EXPECT_EQ(datalogger->StringGrid4->cells(1, row), QString::number(row * 10)) << row;
}

TEST_F(SetupCommandsTest, AnOlderFileLoadsLikeTheSameSetupInTheCurrentLayout)
{
    const auto olderRecord = [](qint32 points, const QList<QByteArray>& slotTexts) {
        ExpectedBytes b(TestSetupRecord::olderSize);
        const qint32 ints[] = {points, 12, 4, 2, 1, 2};
        for (int i = 0; i < 6; ++i)
            b.int32(i * 4, ints[i]);
        for (int slot = 0; slot < slotTexts.size(); ++slot)
            b.text(204 + slot * 11, slotTexts[slot]);
        b.byte(436, 0);
        b.byte(437, 0);
        b.byte(438, 1);
        b.text(587, "0.3");
        b.text(688, "0.4");
        b.text(789, "-10.0");
        return b.bytes;
    };

    makeDatalogger();
    const QString current = setupPath(QStringLiteral("current.tsu"));
    writeFile(current, currentRecord(8, 1, 2, numberedTexts(8)).bytes);
    datalogger->ReadTestSetupFile(current);
    const auto fromCurrent = testParameters(datalogger);
    delete datalogger;

    makeDatalogger();
    const QString older = setupPath(QStringLiteral("older.tsu"));
    writeFile(older, olderRecord(8, numberedTexts(8)));
    datalogger->ReadTestSetupFile(older);
    EXPECT_EQ(testParameters(datalogger), fromCurrent);
    EXPECT_EQ(scriptedDialogs().texts("information"),
              (QStringList{"Setup file loaded OK.", "Setup file loaded OK."}));

    // More points than the older record has slots for: the points it holds no
    // text for are left empty, not with the setpoints of the setup before.
    datalogger->TrackBar3->setPosition(25);
    for (int row = 1; row <= 25; ++row)
        datalogger->StringGrid4->setCell(1, row, QStringLiteral("previous"));
    writeFile(older, olderRecord(25, numberedTexts(21)));
    datalogger->ReadTestSetupFile(older);
    EXPECT_EQ(datalogger->TrackBar3->position(), 25);
    EXPECT_EQ(datalogger->StringGrid4->cells(1, 21), QStringLiteral("210"));
    for (int row = 22; row <= 25; ++row)
        EXPECT_EQ(datalogger->StringGrid4->cells(1, row), QString()) << row;
}

TEST_F(SetupCommandsTest, AnUnreadableFileSaysSoAndChangesNothing)
{
    makeDatalogger();
    enterNonDefaultSetup(datalogger);
    const auto before = testParameters(datalogger);

    const QByteArray garbage = QByteArray(100, '\x7f');
    const QByteArray setup = currentRecord(6, 1, 2, numberedTexts(6)).bytes;
    const QString fifo = setupPath(QStringLiteral("fifo.tsu"));
    ASSERT_TRUE(makeFifo(fifo));
    ASSERT_TRUE(QDir(testExecutableFolder()).mkdir(QStringLiteral("folder.tsu")));
    const struct {
        const char* name;
        std::optional<QByteArray> bytes;   // nothing: the file does not exist, or is special
        QString special;
    } cases[] = {
        {"empty", QByteArray(), {}},
        {"garbage", garbage, {}},
        {"one byte short of the older record", setup.left(2607), {}},
        {"cut between the two sizes", setup.left(2650), {}},
        {"cut by one byte", setup.left(2719), {}},
        {"one byte too many", setup + '\0', {}},
        {"missing", std::nullopt, {}},
        // Read for ever, or never answering, were they opened as files.
        {"a FIFO", std::nullopt, fifo},
        {"a device", std::nullopt, QStringLiteral("/dev/zero")},
        {"a folder", std::nullopt, setupPath(QStringLiteral("folder.tsu"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scriptedDialogs().clear();
        const QString path =
            c.special.isEmpty() ? setupPath(QString::fromLatin1(c.name) + QStringLiteral(".tsu")) : c.special;
        if (c.bytes)
            writeFile(path, *c.bytes);
        datalogger->ReadTestSetupFile(path);
        EXPECT_EQ(scriptedDialogs().texts(), QStringList{"There is a problem with setup, please try another."});
        EXPECT_EQ(testParameters(datalogger), before);
    }
}

TEST_F(SetupCommandsTest, AnIntervalOutsideTheListKeepsTheWindowsInterval)
{
    makeDatalogger();
    const struct {
        qint32 stored;
        int expected;
    } cases[] = {{15, 15}, {0, 0}, {16, 0}, {-1, 0}, {1000, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        ExpectedBytes b = currentRecord(4, 1, 2, numberedTexts(4));
        b.int32(12, c.stored);
        const QString path = setupPath(QStringLiteral("interval.tsu"));
        writeFile(path, b.bytes);
        datalogger->ReadTestSetupFile(path);
        EXPECT_EQ(datalogger->ComboBox1->itemIndex(), c.expected);
    }
}

TEST_F(SetupCommandsTest, TheDefaultSetupIsLoadedFromBesideTheExecutable)
{
    makeDatalogger();
    const auto before = testParameters(datalogger);
    const QString path = besideExecutable(QStringLiteral("default.tsu"));

    datalogger->LoadDefaultTestSetup();
    EXPECT_EQ(scriptedDialogs().texts(), QStringList{QStringLiteral("Cannot find default file: ") + path});
    EXPECT_EQ(testParameters(datalogger), before);

    scriptedDialogs().clear();
    writeFile(path, currentRecord(5, 1, 2, numberedTexts(5)).bytes);
    datalogger->LoadDefaultTestSetup();
    EXPECT_EQ(scriptedDialogs().texts(), QStringList{"Setup file loaded OK."});
    EXPECT_EQ(datalogger->TrackBar3->position(), 5);
    EXPECT_EQ(datalogger->Edit1->text(), QStringLiteral("-10.0"));
}

TEST_F(SetupCommandsTest, SavingTheDefaultSetupAsksBeforeReplacingIt)
{
    makeDatalogger();
    const QString path = besideExecutable(QStringLiteral("default.tsu"));

    // None yet: written without a question.
    datalogger->SaveDefaultTestSetup();
    EXPECT_TRUE(scriptedDialogs().shown.empty());
    const QByteArray first = readFile(path);
    ASSERT_EQ(first.size(), TestSetupRecord::currentSize);

    enterNonDefaultSetup(datalogger);
    const QString question =
        QStringLiteral("Default File: ") + path + QStringLiteral(" already exists, do you wish to replace it?");
    scriptedDialogs().answerQuestion(DialogButton::No);
    datalogger->SaveDefaultTestSetup();
    EXPECT_EQ(scriptedDialogs().texts("question"), QStringList{question});
    EXPECT_EQ(readFile(path), first);

    scriptedDialogs().clear();
    scriptedDialogs().answerQuestion(DialogButton::Yes);
    datalogger->SaveDefaultTestSetup();
    EXPECT_EQ(scriptedDialogs().texts(), QStringList{question});
    const auto saved = testParameters(datalogger);
    delete datalogger;
    makeDatalogger();
    datalogger->LoadDefaultTestSetup();
    EXPECT_EQ(testParameters(datalogger), saved);
}

TEST_F(SetupCommandsTest, CancelledFileDialogsDoNothing)
{
    makeDatalogger();
    enterNonDefaultSetup(datalogger);
    const auto before = testParameters(datalogger);

    datalogger->LoadTestSetupDialog();
    datalogger->SaveTestSetupDialog();
    EXPECT_EQ(scriptedDialogs().texts(),
              (QStringList{"Test SetupFile (*.tsu)", "Test Setup File (*.tsu)"}));
    EXPECT_EQ(testParameters(datalogger), before);
    EXPECT_TRUE(QDir(testExecutableFolder()).entryList({QStringLiteral("*.tsu")}, QDir::Files).isEmpty());
}

TEST_F(SetupCommandsTest, AFileThatCannotBeWrittenShowsTheErrorBox)
{
    makeDatalogger();
    const QString path = setupPath(QStringLiteral("no such folder/bench.tsu"));
    EXPECT_FALSE(datalogger->WriteTestSetupFile(path));
    ASSERT_EQ(scriptedDialogs().texts("error").size(), 1);
    EXPECT_TRUE(scriptedDialogs().texts("error")[0].startsWith(QStringLiteral("Cannot create file \"") + path
                                                               + QStringLiteral("\".")));
    EXPECT_FALSE(QFile::exists(path));

    // Into the folder once it exists.
    ASSERT_TRUE(QDir(testExecutableFolder()).mkdir(QStringLiteral("no such folder")));
    EXPECT_TRUE(datalogger->WriteTestSetupFile(path));
    EXPECT_EQ(readFile(path).size(), TestSetupRecord::currentSize);
}

} // namespace
