// What a technician meets on the way to a first result, tried through the program as it
// starts: the datalogger's status strip on the screens labs have and what it says before
// the first scan, the dialog that names the data block (Escape, the folder in view), and
// the folders and columns of the file dialogs.

#include "app/main_form.h"
#include "devices/baths/haake_bath_window.h"
#include "forms/forms.h"
#include "logger/datalogger_window.h"
#include "logger/results_folder_window.h"
#include "platform/app_paths.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "services/text_tables.h"
#include "sim/haake_simulator.h"
#include "support/calibration_run.h"
#include "support/scripted_dialogs.h"
#include "support/started_program.h"
#include "support/test_environment.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QStyle>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>
#include <optional>

namespace {

// ---------------------------------------------------------------- the status strip

class StatusStripTest : public StartedProgramTest {};

TEST_F(StatusStripTest, EveryPairIsReadWholeInsideTheWindowFrom1024To1920Wide)
{
    for (int screen : {1024, 1280, 1366, 1600, 1920}) {
        SCOPED_TRACE(QStringLiteral("a %1-pixel screen").arg(screen).toStdString());
        restartOnScreen(screen);
        // The frame as wide as the screen once the start's own events are handled, and
        // the datalogger brought up from the menu on it: it then fills the frame.
        QCoreApplication::processEvents();
        fitFrameToScreen();
        MainForm->Datalogger1Click();
        TDataloggerWindow* logger = datalogger();
        ASSERT_NE(logger, nullptr);
        logger->PageControl1->setActivePage(logger->TabSheet2);
        // The widest texts each value shows while a test runs.
        logger->Label5->setCaption(QStringLiteral("Logger Paused"));
        logger->Label7->setCaption(QStringLiteral("10:58:58 PM"));
        logger->Label10->setCaption(QStringLiteral("10:58:58 PM"));
        logger->Label34->setCaption(QStringLiteral("no ref. reading"));
        logger->Label36->setCaption(QStringLiteral("no ref. reading"));
        logger->Label38->setCaption(QStringLiteral("-000.0000"));
        logger->Label40->setCaption(QStringLiteral("-000.0000"));
        QCoreApplication::processEvents();

        const QRect window = logger->contentsRect();
        ASSERT_LE(logger->left() + logger->width(), MainForm->childAreaWidth());
        const QRect strip(logger->Panel4->mapTo(logger, QPoint(0, 0)), logger->Panel4->size());
        EXPECT_TRUE(window.contains(strip)) << strip.x() << "," << strip.y() << " " << strip.width() << "x"
                                            << strip.height() << " in " << window.width() << "x" << window.height();
        QList<QRect> shown;
        const Label* values[] = {logger->Label5,  logger->Label7,  logger->Label10, logger->Label34,
                                 logger->Label36, logger->Label38, logger->Label40};
        for (int pair = 0; pair < 7; ++pair) {
            const auto* caption = logger->component<Label>(QStringLiteral("StatusCaption%1").arg(pair + 1));
            ASSERT_NE(caption, nullptr);
            for (const Label* label : {caption, values[pair]}) {
                const QRect at(label->mapTo(logger, QPoint(0, 0)), label->size());
                SCOPED_TRACE(label->caption().toStdString());
                EXPECT_TRUE(label->isVisibleTo(logger));
                EXPECT_TRUE(strip.contains(at)) << at.x() << "," << at.y() << " " << at.width() << "x" << at.height();
                EXPECT_GE(at.width(), label->fontMetrics().horizontalAdvance(label->caption()));
                for (const QRect& other : shown)
                    EXPECT_FALSE(at.intersects(other));
                shown << at;
            }
        }
    }
}

// A test started with a live reference has nothing to judge until its first scan, a
// logging interval later: the strip says so, with the time that scan is due, and never
// "Logger Off" while the logger runs.
TEST_F(StatusStripTest, BeforeTheFirstScanItSaysWhenThatScanComes)
{
    HaakeSimulator sim(21.5, 30.0);
    ASSERT_TRUE(sim.isOpen());
    auto* bath = placeWindow<THaakeBathWindow>(QStringLiteral("Haake B7 Liquid Bath"), QStringLiteral("COM4"), &sim);
    ASSERT_NE(bath, nullptr);
    bath->Button1Click();
    for (int i = 0; i < 20 && sim.requestCount() < 3; ++i)
        runWindow(bath, 1000);
    TDataloggerWindow* logger = datalogger();
    ASSERT_EQ(logger->liveChannelCount(), 2);
    ASSERT_DOUBLE_EQ(parseNumberOr(logger->DataGrid->cells(1, 2), 0), 21.5);
    const Label* errors[] = {logger->Label34, logger->Label36};
    for (const Label* error : errors)
        EXPECT_EQ(error->caption(), dynamicCaption(13));

    clickLiveChannel(logger, 7, 1);
    clickLiveChannel(logger, 6, 2);
    startCalibrationRun(logger, {QStringLiteral("30"), QStringLiteral("35")}, QStringLiteral("25"),
                        QStringLiteral("Strip Run"));
    ASSERT_TRUE(logger->Timer1->enabled()) << scriptedDialogs().texts().join(u'|').toStdString();
    EXPECT_EQ(logger->Panel17->caption(), QStringLiteral("Point 1 of 2"));
    // A scan every 15 seconds: the first one is due then, as "Next Scan Due" says too.
    const QString due = timeText(logger->LastScanTime + 15.0 / 86400);
    EXPECT_EQ(logger->Label5->caption(), due);
    for (const Label* error : errors)
        EXPECT_EQ(error->caption(), QStringLiteral("first scan ") + due);

    // Ticks of the run loop inside the interval leave it so, while the bath is read; the
    // scan replaces it.
    const QString noScanYet = logger->Label10->caption();
    QStringList shownBeforeTheScan;
    for (int second = 0; second < 30 && logger->Label10->caption() == noScanYet; ++second) {
        for (const Label* error : errors)
            shownBeforeTheScan << error->caption();
        runWindow(bath, 1000);
        logger->Timer1Timer();
    }
    shownBeforeTheScan.removeDuplicates();
    EXPECT_EQ(shownBeforeTheScan, QStringList{QStringLiteral("first scan ") + due});
    ASSERT_NE(logger->Label10->caption(), noScanYet);
    for (const Label* error : errors) {
        double value = 0;
        EXPECT_TRUE(parseNumber(error->caption(), value)) << error->caption().toStdString();
    }

    // A run that only logs judges nothing at all; nor does it say the logger is off.
    logger->SpeedButton1->click();
    // A right click clears the setpoint and reference choice, once confirmed.
    scriptedDialogs().answerQuestion(DialogButton::Yes);
    const QPoint at = logger->DataGrid->cellRect(6, 2).center();
    logger->DataGridMouseUp(Qt::RightButton, Qt::NoModifier, at.x(), at.y());
    ResultsFolderWindow->modalRunner = [](TResultsFolderWindow& dialog) {
        dialog.Edit1->setText(QStringLiteral("Strip Log"));
        dialog.BitBtn2Click();
    };
    scriptedDialogs().answerQuestion(DialogButton::Yes);   // log only
    logger->SpeedButton2->click();
    ResultsFolderWindow->modalRunner = nullptr;
    ASSERT_TRUE(logger->Timer1->enabled()) << scriptedDialogs().texts().join(u'|').toStdString();
    for (const Label* error : errors)
        EXPECT_EQ(error->caption(), QStringLiteral("no test"));
}

// ---------------------------------------------------------------- Escape in Select Data Folder

class DataFolderDialogTest : public StartedProgramTest {};

TEST_F(DataFolderDialogTest, EscapeClosesItAsCancelWhereverTheKeyboardIs)
{
    TDataloggerWindow* logger = datalogger();
    ASSERT_NE(logger, nullptr);
    const QString folderBefore = ResultsFolderWindow->Label1->caption();
    const QString nameBefore = ResultsFolderWindow->Edit1->text();
    for (const char* focus : {"block name", "folder tree"}) {
        SCOPED_TRACE(focus);
        scriptedDialogs().clear();
        // No channel is chosen: Start asks whether to log only, and then for the data block.
        scriptedDialogs().answerQuestion(DialogButton::Yes);
        std::optional<bool> closedByEscape;
        ResultsFolderWindow->modalRunner = [&](TResultsFolderWindow& dialog) {
            dialog.Edit1->setText(QStringLiteral("Run 7"));
            QWidget* keyboard = QByteArrayView(focus) == "block name" ? static_cast<QWidget*>(dialog.Edit1)
                                                                       : static_cast<QWidget*>(dialog.DirectoryListBox1);
            keyboard->setFocus();
            QTest::keyClick(keyboard, Qt::Key_Escape);
            closedByEscape = !dialog.visible();
        };
        logger->SpeedButton2->click();
        ResultsFolderWindow->modalRunner = nullptr;

        ASSERT_TRUE(closedByEscape.has_value()) << scriptedDialogs().texts().join(u'|').toStdString();
        EXPECT_TRUE(*closedByEscape);
        EXPECT_FALSE(ResultsFolderWindow->FolderAccepted);
        EXPECT_EQ(ResultsFolderWindow->Edit1->text(), nameBefore);
        EXPECT_EQ(ResultsFolderWindow->Label1->caption(), folderBefore);
        EXPECT_TRUE(logger->StoreFileBase.isEmpty());
        EXPECT_FALSE(logger->Timer1->enabled());
        EXPECT_FALSE(logger->SpeedButton2->down());
    }
}

// The last run's folder deep in the file system, below many others: the tree opens with
// it in view once the folders above it are read, not at "/" with it scrolled far away.
class DataFolderTreeTest : public StartedProgramTest {
protected:
    void beforeStart() override
    {
        for (int i = 0; i < 40; ++i)
            ASSERT_TRUE(QDir().mkpath(QStringLiteral("%1/a%2").arg(parent()).arg(i, 2, 10, QLatin1Char('0'))));
        ASSERT_TRUE(QDir().mkpath(chosen()));
        QFile file(besideExecutable(QStringLiteral("savepath.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QFile::encodeName(chosen() + QLatin1Char('/')));
    }
    void TearDown() override
    {
        StartedProgramTest::TearDown();
        QFile::remove(besideExecutable(QStringLiteral("savepath.txt")));
    }
    static QString parent() { return QDir(testExecutableFolder()).filePath(QStringLiteral("many folders")); }
    static QString chosen() { return parent() + QStringLiteral("/zz results"); }
};

TEST_F(DataFolderTreeTest, TheTreeOpensShowingTheChosenFolder)
{
    TDataloggerWindow* logger = datalogger();
    ASSERT_NE(logger, nullptr);
    bool loaded = false;
    bool inView = false;
    ResultsFolderWindow->modalRunner = [&](TResultsFolderWindow& dialog) {
        DirectoryListBox* tree = dialog.DirectoryListBox1;
        auto* model = qobject_cast<QFileSystemModel*>(tree->model());
        ASSERT_NE(model, nullptr);
        // Every folder above the chosen one has been read, so nothing more comes before it.
        const auto everyFolderAboveRead = [&] {
            for (QDir above(chosen()); above.cdUp();) {
                const int folders = int(above.entryList(QDir::AllDirs | QDir::NoDotAndDotDot).size());
                if (model->rowCount(model->index(above.absolutePath())) < folders)
                    return false;
                if (above.isRoot())
                    break;
            }
            return true;
        };
        const auto chosenInView = [&] {
            const QModelIndex current = tree->currentIndex();
            return current.isValid() && model->filePath(current) == chosen()
                && tree->viewport()->rect().intersects(tree->visualRect(current));
        };
        loaded = processEventsUntil(everyFolderAboveRead);
        inView = processEventsUntil([&] { return everyFolderAboveRead() && chosenInView(); });
        dialog.BitBtn3Click();
    };
    // Nothing chosen in the live grid: Start asks whether to log only, then for the data block.
    scriptedDialogs().answerQuestion(DialogButton::Yes);
    logger->SpeedButton2->click();
    ResultsFolderWindow->modalRunner = nullptr;
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(inView);
    EXPECT_EQ(ResultsFolderWindow->Label1->caption(), chosen() + QLatin1Char('/'));
}

// ---------------------------------------------------------------- the columns of the file dialogs

// On a 1024-pixel screen a file's size, type and date are read whole, beside its name.
// (The test screen is narrower still: 800 pixels.)
class FileDialogColumnsTest : public StartedProgramTest {
protected:
    // Qt's file dialog keeps its column widths among the user's settings: the test reads
    // and leaves none there.
    void SetUp() override
    {
        StartedProgramTest::SetUp();
        for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope, QDir(testExecutableFolder()).filePath(QStringLiteral("settings")));
    }
    void TearDown() override
    {
        for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope,
                               QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
        StartedProgramTest::TearDown();
    }
};

TEST_F(FileDialogColumnsTest, SizeTypeAndDateAreShownWhole)
{
    restartOnScreen(1024);
    const QString folder = QDir(testExecutableFolder()).filePath(QStringLiteral("dialog files"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/results of December")));
    for (const QString& name : {QStringLiteral("Calibration bench 4.int"), QStringLiteral("default.int")}) {
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 976.56 KiB: wider than the "128.88 GB" the size column is made for.
        file.write(QByteArray(1000000, '\0'));
        file.close();
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2026, 12, 17), QTime(10, 44, 41)), QFileDevice::FileModificationTime));
    }
    const struct {
        const char* title;
        FileDialogKind kind;
        int rows;
    } cases[] = {
        {"Load Interface", FileDialogKind::Open, 3},
        {"Save Interface", FileDialogKind::Save, 3},
        {"Select Result Folder", FileDialogKind::Folder, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const std::unique_ptr<QFileDialog> dialog =
            fileDialog(c.kind, QString::fromLatin1(c.title), folder, QStringLiteral("Interface files (*.int)"));
        auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(view, nullptr);
        dialog->show();
        QStringList cut;
        const auto whole = [&] {
            cut.clear();
            const QModelIndex root = view->rootIndex();
            if (view->model()->rowCount(root) < c.rows)
                return false;
            const int margin = 2 * view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 2;
            for (int row = 0; row < view->model()->rowCount(root); ++row) {
                for (int column = 1; column < view->header()->count(); ++column) {
                    const QString text = view->model()->index(row, column, root).data().toString();
                    const int right = view->header()->sectionViewportPosition(column) + view->columnWidth(column);
                    if (view->fontMetrics().horizontalAdvance(text) + margin > view->columnWidth(column)
                        || right > view->viewport()->width())
                        cut << text;
                }
            }
            return cut.isEmpty();
        };
        EXPECT_TRUE(processEventsUntil(whole)) << cut.join(u'|').toStdString();
        EXPECT_LE(dialog->frameGeometry().width(), dialog->screen()->availableGeometry().width());
        // The names keep room beside them.
        EXPECT_GE(view->columnWidth(0), view->fontMetrics().horizontalAdvance(QStringLiteral("Calibration bench 4.int")));
        dialog->close();
    }
}

// ---------------------------------------------------------------- the folders file dialogs open in

// The program started from another folder than its own, its last run's results saved in a
// folder of their own.
class FileDialogFolderTest : public StartedProgramTest {
protected:
    void beforeStart() override
    {
        ASSERT_TRUE(QDir(testExecutableFolder()).mkpath(QStringLiteral("results")));
        QFile file(besideExecutable(QStringLiteral("savepath.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QFile::encodeName(resultsFolder() + QLatin1Char('/')));
    }
    void TearDown() override
    {
        StartedProgramTest::TearDown();
        QFile::remove(besideExecutable(QStringLiteral("savepath.txt")));
    }

    static QString resultsFolder() { return QDir(testExecutableFolder()).filePath(QStringLiteral("results")); }

    static std::optional<QString> folderOfTheLast(const QString& kind)
    {
        for (auto shown = scriptedDialogs().shown.rbegin(); shown != scriptedDialogs().shown.rend(); ++shown)
            if (shown->kind == kind)
                return shown->folder;
        return std::nullopt;
    }
};

TEST_F(FileDialogFolderTest, InterfaceFilesAreLookedForBesideTheProgramAndResultsWhereTheLastRunSaved)
{
    ASSERT_NE(QDir::current(), QDir(testExecutableFolder()));
    ASSERT_NE(QDir::current(), QDir(resultsFolder()));
    const struct {
        const char* command;
        void (TMainForm::*click)();
        const char* kind;
        QString folder;
    } cases[] = {
        {"Load Interface", &TMainForm::LoadInterface1Click, "open", testExecutableFolder()},
        {"Save Interface", &TMainForm::SaveInterface1Click, "save", testExecutableFolder()},
        {"Open Result File", &TMainForm::OpenResultFile1Click, "open", resultsFolder()},
    };
    MainForm->ToolButton7Click();   // the Viewer view, where Open Result File is offered
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        scriptedDialogs().clear();
        (MainForm->*c.click)();
        const std::optional<QString> folder = folderOfTheLast(QString::fromLatin1(c.kind));
        ASSERT_TRUE(folder.has_value()) << scriptedDialogs().texts().join(u'|').toStdString();
        EXPECT_FALSE(folder->isEmpty());
        EXPECT_EQ(QDir(*folder), QDir(c.folder)) << folder->toStdString();
    }
}

} // namespace
