// What a technician meets on the way to a first result, tried through the program as it
// starts: the datalogger's status strip on the screens labs have, Escape in the dialog
// that names the data block, and the folders the file dialogs open in.

#include "app/main_form.h"
#include "forms/forms.h"
#include "logger/datalogger_window.h"
#include "logger/results_folder_window.h"
#include "platform/app_paths.h"
#include "services/text_tables.h"
#include "support/scripted_dialogs.h"
#include "support/started_program.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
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
