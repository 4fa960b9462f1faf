// Calibration runs whose channels change under them: baths on two ports, a window
// closed or a row no longer logged mid-test, Back and Forward, boxes during a run.

#include "app/frame_hooks.h"
#include "app/main_form.h"
#include "app/program.h"
#include "devices/baths/julabo_bath_window.h"
#include "devices/common/frames/instrument_window_host.h"
#include "forms/forms.h"
#include "interface/interface_window.h"
#include "logger/channel_result_record.h"
#include "logger/datalogger_window.h"
#include "logger/results_folder_window.h"
#include "platform/clock.h"
#include "platform/port_names.h"
#include "services/screen_width.h"
#include "services/text_tables.h"
#include "sim/julabo_simulator.h"
#include "support/calibration_run.h"
#include "support/instrument_answers.h"
#include "support/scripted_dialogs.h"
#include "support/started_program.h"
#include "support/test_environment.h"
#include "support/test_files.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <optional>

namespace {

class CalibrationRunChannelsTest : public StartedProgramTest {
protected:
    void beforeStart() override
    {
        // COM5 warms from 21.25 towards its setpoint; COM6 stays at 30.
        sims[QStringLiteral("COM5")] = std::make_unique<JulaboSimulator>(21.25, 21.25);
        sims[QStringLiteral("COM6")] = std::make_unique<JulaboSimulator>(30.0, 30.0);
        sims[QStringLiteral("COM5")]->setDriftStep(5);
        sims[QStringLiteral("COM6")]->setDriftStep(0);
        for (const auto& [port, sim] : sims) {
            ASSERT_TRUE(sim->isOpen());
            mapComNameForTest(port, sim->devicePath());
        }
    }

    void SetUp() override
    {
        StartedProgramTest::SetUp();
        datalogger = dynamic_cast<TDataloggerWindow*>(MainForm->findChildByCaption(QStringLiteral("Datalogger")));
        ASSERT_NE(datalogger, nullptr);
    }

    void TearDown() override
    {
        StartedProgramTest::TearDown();
        sims.clear();
    }

    // Drags a bath from the palette onto the port and starts it.
    TJulaboBathWindow* placeBath(const QString& portName)
    {
        auto* selector = dynamic_cast<TInterfaceWindow*>(MainForm->interfaceWindow());
        TreeNode* port = nullptr;
        for (int i = 0; selector && i < selector->root()->count(); ++i)
            if (selector->root()->item(i)->text() == portName)
                port = selector->root()->item(i);
        if (port == nullptr)
            return nullptr;
        DraggedDeviceName = QStringLiteral("Julabo Calibration Bath");
        selector->selectNode(selector->addNode(port, DraggedDeviceName));
        selector->OpenDeviceForSelectedNode(QString());
        auto* bath = dynamic_cast<TJulaboBathWindow*>(
            MainForm->findChildByCaption(QStringLiteral("Julabo Calibration Bath on ") + portName));
        if (bath) {
            bath->Button1Click();
            baths.append(bath);
        }
        return bath;
    }

    // Removes the bath as its Remove button does, answered Yes.
    void removeBath(TJulaboBathWindow* bath)
    {
        scriptedDialogs().answerQuestion(DialogButton::Yes);
        bath->Button4Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Lets the baths run their command cycles for ms of program time, then gives the
    // datalogger its run-loop tick.
    void run(int ms)
    {
        for (int t = 0; t < ms; t += 1000) {
            Clock::advanceMs(1000);
            for (const QPointer<TJulaboBathWindow>& bath : baths) {
                if (!bath)
                    continue;
                // A query's answer should have reached the port before the tick reads it;
                // one that comes later is read at the next tick.
                waitForInstrumentAnswers(*bath);
                bath->BlockTimerTimer();
            }
        }
        if (datalogger->Timer1->enabled())
            datalogger->Timer1Timer();
    }

    void clickDataGrid(int col, int row) { clickLiveChannel(datalogger, col, row); }

    // Setpoint and reference chosen in the live grid; two points, stable after three
    // readings within 0.5, two readings recorded, a scan every 15 seconds.
    void prepareTest(int setpointChannel, int referenceChannel)
    {
        clickDataGrid(7, setpointChannel);
        clickDataGrid(6, referenceChannel);
        ASSERT_EQ(datalogger->SetpointChannel, setpointChannel);
        ASSERT_EQ(datalogger->ReferenceChannel, referenceChannel);
        datalogger->TrackBar3->setPosition(2);
        datalogger->StringGrid4->setCell(1, 1, QStringLiteral("30"));
        datalogger->StringGrid4->setCell(1, 2, QStringLiteral("40"));
        datalogger->TrackBar4->setPosition(3);
        datalogger->TrackBar2->setPosition(2);
        datalogger->ComboBox1->setItemIndex(1);   // every 15 seconds
        datalogger->Edit1->setText(QStringLiteral("25"));
        ResultsFolderWindow->modalRunner = [](TResultsFolderWindow& dialog) {
            dialog.Edit1->setText(QStringLiteral("Run 1"));
            dialog.BitBtn2Click();
        };
    }

    // Both baths at 30, rows 1 and 2 the bath on COM5, rows 3 and 4 the bath on COM6;
    // the test started with the channels given and one scan done. The COM6 bath.
    TJulaboBathWindow* startWithTwoBaths(int setpointChannel, int referenceChannel)
    {
        sims[QStringLiteral("COM5")]->setTemperature(30.0);
        sims[QStringLiteral("COM5")]->setDriftStep(0);
        TJulaboBathWindow* first = placeBath(QStringLiteral("COM5"));
        TJulaboBathWindow* second = placeBath(QStringLiteral("COM6"));
        if (!first || !second)
            return nullptr;
        run(5000);
        if (datalogger->liveChannelCount() != 4)
            return nullptr;
        prepareTest(setpointChannel, referenceChannel);
        pressStartAnyway(datalogger);
        if (datalogger->StoreFileBase != base())
            return nullptr;
        run(15000);
        return second;
    }

    QString base() const { return QDir(testExecutableFolder()).filePath(QStringLiteral("Run 1")); }
    QStringList resultFiles() const
    {
        return QDir(testExecutableFolder()).entryList({QStringLiteral("*.qrx")}, QDir::Files, QDir::Name);
    }
    qsizetype storeLines() const { return readFile(base() + QStringLiteral(".txt")).count('\n'); }

    std::map<QString, std::unique_ptr<JulaboSimulator>> sims;
    QList<QPointer<TJulaboBathWindow>> baths;
    TDataloggerWindow* datalogger = nullptr;
};


// A chosen channel whose window is removed during a test: its live row is gone, and with
// it the channel; its last reading must not complete the point.
struct ClosedChannelCase {
    const char* name;
    int setpointChannel;
    int referenceChannel;
    QString setpointPanel;    // empty: not checked
    QString referencePanel;
};

class ClosedChannelTest : public CalibrationRunChannelsTest, public ::testing::WithParamInterface<ClosedChannelCase> {};

TEST_P(ClosedChannelTest, CompletesNoPointAndWritesNoStaleReading)
{
    const ClosedChannelCase& c = GetParam();
    TJulaboBathWindow* second = startWithTwoBaths(c.setpointChannel, c.referenceChannel);
    ASSERT_NE(second, nullptr);
    run(15000);
    ASSERT_EQ(datalogger->Panel17->caption(), QStringLiteral("Point 1 of 2"));

    removeBath(second);
    // Until the point would have completed, and beyond.
    for (int scan = 0; scan < 5; ++scan)
        run(15000);

    EXPECT_EQ(datalogger->liveChannelCount(), 2);
    EXPECT_EQ(datalogger->Panel17->caption(), QStringLiteral("Point 1 of 2"));
    EXPECT_TRUE(resultFiles().isEmpty()) << resultFiles().join(u' ').toStdString();
    for (int row = 3; row <= 4; ++row)
        for (int col = 0; col <= 5; ++col)
            EXPECT_TRUE(datalogger->InterfaceGrid->cells(col, row).isEmpty()) << "row " << row << ", col " << col;
    if (!c.setpointPanel.isEmpty()) {
        EXPECT_EQ(datalogger->Panel14->caption(), c.setpointPanel);
    }
    if (!c.referencePanel.isEmpty()) {
        EXPECT_EQ(datalogger->Panel15->caption(), c.referencePanel);
        EXPECT_EQ(datalogger->ChannelRecords.front().referenceReadings[0], QStringLiteral("0.000"));
        // The errors judged before the reference went are not shown as if they were current.
        EXPECT_EQ(datalogger->Label34->caption(), QStringLiteral("no ref. reading"));
        EXPECT_EQ(datalogger->Label36->caption(), QStringLiteral("no ref. reading"));
    }
    EXPECT_EQ(storeLines(), 1 + 7) << "the header, then a line at every scan";
}

INSTANTIATE_TEST_SUITE_P(
    ProgramPath, ClosedChannelTest,
    ::testing::Values(ClosedChannelCase{"Reference", 1, 4, {}, QStringLiteral("Invalid Reference")},
                      ClosedChannelCase{"Setpoint", 3, 2, QStringLiteral("No setpoint selected"), {}}),
    [](const ::testing::TestParamInfo<ClosedChannelCase>& info) { return std::string(info.param.name); });

TEST_F(CalibrationRunChannelsTest, BackAndForwardAreTakenAtTheNextScanEvenWithoutAReference)
{
    TJulaboBathWindow* second = startWithTwoBaths(1, 4);
    ASSERT_NE(second, nullptr);
    removeBath(second);
    // The datalogger drops the removed bath's channels when the other bath next reports.
    for (int s = 0; s < 15 && datalogger->Panel15->caption() != QStringLiteral("Invalid Reference"); ++s)
        run(1000);
    ASSERT_EQ(datalogger->Panel15->caption(), QStringLiteral("Invalid Reference"));

    // No scan is due: the request alone makes the next tick a scan, and only that one.
    const qsizetype before = storeLines();
    datalogger->BitBtn3Click();
    datalogger->Timer1Timer();
    EXPECT_EQ(datalogger->Panel17->caption(), QStringLiteral("Point 2 of 2"));
    EXPECT_EQ(resultFiles().size(), 4) << "the point left is written for every channel of the test";
    datalogger->Timer1Timer();
    datalogger->Timer1Timer();
    EXPECT_EQ(storeLines(), before + 1);
    EXPECT_FALSE(datalogger->ForwardRequested);

    datalogger->BitBtn2Click();
    datalogger->Timer1Timer();
    EXPECT_EQ(datalogger->Panel17->caption(), QStringLiteral("Point 1 of 2"));
    EXPECT_EQ(storeLines(), before + 2);

    // Stop drops a request not yet taken.
    datalogger->BitBtn3Click();
    datalogger->SpeedButton1->click();
    EXPECT_FALSE(datalogger->ForwardRequested);
    EXPECT_FALSE(datalogger->BackRequested);
}

TEST_F(CalibrationRunChannelsTest, OnlyTheDataloggersOwnBoxesHoldTheRunLoop)
{
    TJulaboBathWindow* other = startWithTwoBaths(1, 2);
    ASSERT_NE(other, nullptr);

    struct Case {
        const char* name;
        std::function<void()> openBox;
        bool scansWhileOpen;
    };
    const Case cases[] = {
        // The other bath refuses a setpoint too long for its command, in a box of its own.
        {"an instrument window's box",
         [&] {
             other->Edit1->setText(QString(60, u'1'));
             for (int second = 0; second < 20 && scriptedDialogs().shown.empty(); ++second)
                 run(1000);
         },
         true},
        {"the datalogger's own box",
         [&] {
             datalogger->Edit4->setText(QStringLiteral("x"));
             datalogger->Button3Click();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scriptedDialogs().clear();
        std::optional<bool> scanned;
        scriptedDialogs().onShow = [&](const ScriptedDialogs::Shown&) {
            // The run loop's timer fires while the box waits, with a scan due.
            Clock::advanceMs(15000);
            const qsizetype before = storeLines();
            datalogger->Timer1Timer();
            scanned = storeLines() > before;
        };
        c.openBox();
        scriptedDialogs().onShow = nullptr;
        ASSERT_TRUE(scanned.has_value()) << "no box was shown";
        EXPECT_EQ(*scanned, c.scansWhileOpen);
        EXPECT_TRUE(datalogger->Timer1->enabled());
        run(15000);
    }
}

TEST_F(CalibrationRunChannelsTest, CallendarVanDusenGivesTheFailureValueForNoResistance)
{
    datalogger->RadioButton5->setChecked(true);
    datalogger->Edit110->setText(QStringLiteral("3.9083E-3"));
    datalogger->Edit111->setText(QStringLiteral("-5.775E-7"));
    datalogger->Edit112->setText(QStringLiteral("-4.183E-12"));
    datalogger->Edit108->setText(QStringLiteral("100"));
    datalogger->Button1Click();   // OK
    for (const char* raw : {"-1000", "0", "-0.001"}) {
        datalogger->Edit21->setText(QString::fromLatin1(raw));
        datalogger->Button7Click();
        EXPECT_EQ(datalogger->Label73->caption(), QStringLiteral("-6000")) << raw;
    }
    datalogger->Edit21->setText(QStringLiteral("100"));
    datalogger->Button7Click();
    EXPECT_EQ(datalogger->Label73->caption(), QStringLiteral("0"));
}

// A chosen channel whose instrument never reported (its port never opened): the program
// names it and asks before anything of the test is made; started anyway, it shows no
// value for it, logs the missing-reading mark instead of a value nobody took, judges no
// point on it and says on the status line that there is no reference reading.
struct SilentChannelCase {
    const char* name;
    int setpointChannel;
    int referenceChannel;
    const char* named;   // the channel the start names
    QString shown;       // what its panel shows: no value
};

class SilentChannelTest : public CalibrationRunChannelsTest, public ::testing::WithParamInterface<SilentChannelCase> {
protected:
    // Both baths placed, the one on COM7 without a device; the test prepared with the
    // case's channels. The name of the silent channel.
    QString prepareWithSilentChannel()
    {
        const SilentChannelCase& c = GetParam();
        sims[QStringLiteral("COM5")]->setTemperature(30.0);
        sims[QStringLiteral("COM5")]->setDriftStep(0);
        // COM7 is listed, but its device is not there: its bath cannot open it.
        mapComNameForTest(QStringLiteral("COM7"), QStringLiteral("/nonexistent-kelmar/ttyUSB7"));
        dynamic_cast<TInterfaceWindow*>(MainForm->interfaceWindow())->RefreshPortTree();
        if (!placeBath(QStringLiteral("COM5")) || !placeBath(QStringLiteral("COM7")))
            return {};
        EXPECT_EQ(scriptedDialogs().texts(),
                  QStringList{MessageTexts[14].current + "\n\nCOM7 (/nonexistent-kelmar/ttyUSB7): no such device"});
        run(5000);
        if (datalogger->liveChannelCount() != 4)
            return {};
        prepareTest(c.setpointChannel, c.referenceChannel);
        scriptedDialogs().clear();
        return datalogger->DataGrid->cells(0, c.setpointChannel == 3 ? 3 : 4);
    }

    static QStringList askings()
    {
        return scriptedDialogs().texts(QStringLiteral("question")).filter(QStringLiteral("No reading has come yet"));
    }

    // What the datalogger holds at the moment the question is shown, to compare with
    // what it held before Start.
    struct Held {
        QString storeFileBase;
        bool storeFileExists;
        bool running;
        std::size_t records;
        QStringList status;   // spread, offset, spread tolerance and offset limit
        QString point;
        QString firstRunDataRow;
        bool folderAsked;
        bool operator==(const Held&) const = default;
    };
    Held held() const
    {
        return {datalogger->StoreFileBase,
                QFile::exists(base() + QStringLiteral(".txt")),
                datalogger->Timer1->enabled(),
                datalogger->ChannelRecords.size(),
                {datalogger->Label34->caption(), datalogger->Label36->caption(), datalogger->Label38->caption(),
                 datalogger->Label40->caption()},
                datalogger->Panel17->caption(),
                datalogger->InfoGrid->cells(0, 1),
                scriptedDialogs().texts(QStringLiteral("information")).contains(MessageTexts[25].current)};
    }
};

TEST_P(SilentChannelTest, IsAskedAboutBeforeTheBlockIsMadeAndLoggedAsMissing)
{
    const SilentChannelCase& c = GetParam();
    const QString silentName = prepareWithSilentChannel();
    ASSERT_TRUE(silentName.contains(QStringLiteral("COM7"))) << silentName.toStdString();
    const Held before = held();
    std::optional<Held> whenAsked;
    scriptedDialogs().onShow = [&](const ScriptedDialogs::Shown& box) {
        if (box.kind == QStringLiteral("question") && box.text.contains(QStringLiteral("No reading has come yet")))
            whenAsked = held();
    };
    scriptedDialogs().answerQuestion(DialogButton::Yes);
    datalogger->SpeedButton2->click();
    scriptedDialogs().onShow = nullptr;

    const QStringList asked = askings();
    ASSERT_EQ(asked.size(), 1) << scriptedDialogs().texts().join(u'|').toStdString();
    EXPECT_TRUE(asked[0].contains(QStringLiteral("the ") + QString::fromLatin1(c.named) + QStringLiteral(" channel ")
                                  + silentName))
        << asked[0].toStdString();
    EXPECT_TRUE(asked[0].contains(QStringLiteral("-1000")));
    EXPECT_TRUE(asked[0].endsWith(QStringLiteral("start the test anyway?"))) << asked[0].toStdString();
    // Asked while nothing of the test was made or reset: no folder asked for, no store
    // file, no records, no run loop.
    ASSERT_TRUE(whenAsked.has_value());
    EXPECT_TRUE(*whenAsked == before);
    EXPECT_TRUE(scriptedDialogs().texts(QStringLiteral("information")).filter(QStringLiteral("No reading")).isEmpty());

    // Yes starts the test as without the question.
    ASSERT_EQ(datalogger->StoreFileBase, base());
    EXPECT_TRUE(datalogger->Timer1->enabled());
    EXPECT_EQ(datalogger->Panel17->caption(), QStringLiteral("Point 1 of 2"));
    const bool reference = QByteArrayView(c.named) == "reference";
    const auto panelShown = [&] { return (reference ? datalogger->Panel15 : datalogger->Panel14)->caption(); };
    EXPECT_EQ(panelShown(), c.shown);
    if (reference) {
        // From the start, not only from the first scan on, the status line says why no
        // error is shown.
        EXPECT_EQ(datalogger->Label34->caption(), QStringLiteral("no ref. reading"));
        EXPECT_EQ(datalogger->Label36->caption(), QStringLiteral("no ref. reading"));
    }
    // Asked once, not at every scan.
    for (int scan = 0; scan < 6; ++scan)
        run(15000);
    EXPECT_EQ(askings().size(), 1);
    EXPECT_EQ(panelShown(), c.shown);

    // Every store line after the header carries the mark for both silent rows, never 0:
    // time, date, then name, value, units and time of each row.
    const QStringList lines =
        QString::fromLatin1(readFile(base() + QStringLiteral(".txt"))).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_GT(lines.size(), 2);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList cells = lines[i].split(u'\t');
        ASSERT_GT(cells.size(), 15) << lines[i].toStdString();
        for (int row : {3, 4})
            EXPECT_TRUE(cells[2 + (row - 1) * 4 + 1].trimmed().startsWith(QStringLiteral("-1000")))
                << "row " << row << ": " << lines[i].toStdString();
    }
    for (int row : {3, 4})
        EXPECT_TRUE(datalogger->DataGrid->cells(1, row).startsWith(QStringLiteral("-1000"))) << row;
    // The scans go on: the status line shows when the next one is due.
    EXPECT_NE(datalogger->Label5->caption(), dynamicCaption(13));
    if (reference) {
        // Nothing to judge: no point completes, and the status line says what is missing.
        EXPECT_EQ(datalogger->Panel17->caption(), QStringLiteral("Point 1 of 2"));
        EXPECT_TRUE(resultFiles().isEmpty()) << resultFiles().join(u' ').toStdString();
        EXPECT_EQ(datalogger->Label34->caption(), QStringLiteral("no ref. reading"));
        EXPECT_EQ(datalogger->Label36->caption(), QStringLiteral("no ref. reading"));
    } else {
        // The reference reads 30 at the setpoint 30: both errors are judged.
        EXPECT_EQ(datalogger->Label34->caption(), QStringLiteral("0.0000"));
        EXPECT_EQ(datalogger->Label36->caption(), QStringLiteral("0.0000"));
    }
}

TEST_P(SilentChannelTest, AnsweredNoMakesAndStartsNothing)
{
    const SilentChannelCase& c = GetParam();
    const QString silentName = prepareWithSilentChannel();
    ASSERT_TRUE(silentName.contains(QStringLiteral("COM7"))) << silentName.toStdString();
    const Held before = held();
    const double setpointBefore = sims[QStringLiteral("COM5")]->setpoint();
    scriptedDialogs().answerQuestion(DialogButton::No);
    datalogger->SpeedButton2->click();

    ASSERT_EQ(askings().size(), 1) << scriptedDialogs().texts().join(u'|').toStdString();
    EXPECT_EQ(scriptedDialogs().texts().size(), 1) << scriptedDialogs().texts().join(u'|').toStdString();
    EXPECT_TRUE(held() == before);
    EXPECT_TRUE(datalogger->SpeedButton1->down());
    EXPECT_FALSE(datalogger->SpeedButton2->down());
    EXPECT_FALSE(datalogger->SendSetpoint);
    // Time passes: no scan, no file, no setpoint sent to the bath.
    for (int scan = 0; scan < 3; ++scan)
        run(15000);
    EXPECT_TRUE(held() == before);
    EXPECT_TRUE(QDir(testExecutableFolder()).entryList({QStringLiteral("Run 1*")}).isEmpty());
    EXPECT_EQ(sims[QStringLiteral("COM5")]->setpoint(), setpointBefore) << c.name;
}

// Enter, pressed as a box comes up, must not start a test that judges nothing or steps
// no bath: the box the user is shown answers it No.
TEST_P(SilentChannelTest, EnterOnTheQuestionStartsNothing)
{
    const QString silentName = prepareWithSilentChannel();
    ASSERT_TRUE(silentName.contains(QStringLiteral("COM7"))) << silentName.toStdString();
    const Held before = held();
    scriptedDialogs().enterAnswersQuestions = true;
    datalogger->SpeedButton2->click();
    scriptedDialogs().enterAnswersQuestions = false;

    ASSERT_EQ(askings().size(), 1) << scriptedDialogs().texts().join(u'|').toStdString();
    EXPECT_TRUE(held() == before);
    EXPECT_TRUE(datalogger->SpeedButton1->down());
    EXPECT_FALSE(datalogger->SpeedButton2->down());
    EXPECT_FALSE(datalogger->Timer1->enabled());
}

INSTANTIATE_TEST_SUITE_P(
    ProgramPath, SilentChannelTest,
    ::testing::Values(SilentChannelCase{"Reference", 1, 4, "reference", QStringLiteral("Invalid Reference")},
                      SilentChannelCase{"Setpoint", 3, 2, "setpoint", QStringLiteral("Setpoint = ")}),
    [](const ::testing::TestParamInfo<SilentChannelCase>& info) { return std::string(info.param.name); });

} // namespace
