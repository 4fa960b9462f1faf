#include "logger/results_folder_window.h"

#include "forms/button.h"
#include "forms/check_box.h"
#include "forms/edit.h"
#include "forms/label.h"
#include "platform/app_paths.h"
#include "services/text_tables.h"
#include "support/scripted_dialogs.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

class ResultsFolderWindowTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        InitTextTablesWithoutTranslations();
        results = makeFolder("Results");
        other = makeFolder("Other");
    }

    // A folder beside the executable, as the folder browser answers it (no separator).
    static QString makeFolder(const QString& name)
    {
        const QString path = QDir(testExecutableFolder()).filePath(name);
        QDir().mkpath(path);
        return path;
    }

    static QString exeFolderText() { return testExecutableFolder() + "/"; }

    static void writeSavePath(const QByteArray& bytes)
    {
        QFile file(besideExecutable("savepath.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    static QByteArray savePathBytes()
    {
        QFile file(besideExecutable("savepath.txt"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Picks a folder with "New Folder", the way the user confirms the browser.
    static void chooseFolder(TResultsFolderWindow& dialog, const QString& folder)
    {
        scriptedDialogs().answerText(folder);
        dialog.BitBtn1->click();
    }

    // Prepares the dialog the way the datalogger's Start does, then runs it.
    static ModalResult runAsStart(TResultsFolderWindow& dialog,
                                  std::function<void(TResultsFolderWindow&)> user)
    {
        dialog.FolderAccepted = false;
        dialog.RememberedFolder = dialog.Label1->caption();
        dialog.RememberedBlockName = dialog.Edit1->text();
        dialog.modalRunner = std::move(user);
        return dialog.execute();
    }

    QString results;
    QString other;
};

TEST_F(ResultsFolderWindowTest, StartsWithItsDesignedControls)
{
    TResultsFolderWindow dialog;
    EXPECT_EQ(dialog.caption(), "Select Data Folder");
    EXPECT_EQ(dialog.clientWidth(), 617);
    EXPECT_EQ(dialog.clientHeight(), 451);
    EXPECT_FALSE(dialog.visible());
    EXPECT_EQ(dialog.Label2->caption(), "Current Folder:");
    EXPECT_EQ(dialog.Label4->caption(), "Data Block Name:");
    EXPECT_EQ(dialog.CheckBox1->caption(), "Create multi-channel comparison file");
    EXPECT_TRUE(dialog.CheckBox1->checked());
    EXPECT_EQ(dialog.BitBtn1->caption(), "New Folder");
    EXPECT_EQ(dialog.BitBtn2->caption(), "OK");
    EXPECT_EQ(dialog.BitBtn3->caption(), "Cancel");
    EXPECT_FALSE(dialog.FolderAccepted);
    for (const char* name : {"DirectoryListBox1", "Label1", "Label2", "Label4", "Edit1", "CheckBox1",
                             "BitBtn1", "BitBtn2", "BitBtn3"})
        EXPECT_NE(dialog.component(name), nullptr) << name;
}

TEST_F(ResultsFolderWindowTest, OkNamesTheDataBlockInTheChosenFolder)
{
    struct Case {
        bool comparison;
        QString expectedComparison;
    };
    for (const Case& c : {Case{true, results + "/Run 1.mpf"}, Case{false, QString()}}) {
        SCOPED_TRACE(c.comparison);
        TResultsFolderWindow dialog;
        const ModalResult result = runAsStart(dialog, [&](TResultsFolderWindow& d) {
            EXPECT_TRUE(d.visible());
            EXPECT_EQ(d.focusWidget(), d.Edit1);
            chooseFolder(d, results);
            EXPECT_EQ(d.Label1->caption(), results + "/");
            d.Edit1->setText("Run 1");
            d.CheckBox1->setChecked(c.comparison);
            d.BitBtn2->click();
        });
        EXPECT_EQ(result, ModalResult::Ok);
        EXPECT_FALSE(dialog.visible());
        EXPECT_TRUE(dialog.FolderAccepted);
        EXPECT_EQ(dialog.StoreFileBase, results + "/Run 1");
        EXPECT_EQ(dialog.ComparisonFileName, c.expectedComparison);
        EXPECT_EQ(dialog.RememberedFolder, results + "/");
        EXPECT_EQ(dialog.RememberedBlockName, "Run 1");
        EXPECT_EQ(savePathBytes(), (results + "/").toUtf8());
        EXPECT_TRUE(scriptedDialogs().texts("information").isEmpty());
    }
}

TEST_F(ResultsFolderWindowTest, NameValidity)
{
    const QStringList refused {"", "Run/1", "C:Run", "Run\"1", "Run*1", "Run<1", "Run>1",
                               "Run?1", "Run\\1", "Run|1", "/", ":"};
    for (const QString& name : refused) {
        SCOPED_TRACE(name.toStdString());
        scriptedDialogs().clear();
        TResultsFolderWindow dialog;
        bool stayedOpen = false;
        runAsStart(dialog, [&](TResultsFolderWindow& d) {
            d.Edit1->setText(name);
            d.BitBtn2->click();
            stayedOpen = d.visible();
        });
        EXPECT_TRUE(stayedOpen);
        EXPECT_FALSE(dialog.FolderAccepted);
        EXPECT_TRUE(dialog.StoreFileBase.isEmpty());
        EXPECT_EQ(scriptedDialogs().texts("information"), QStringList{"Please enter a valid Data Block name."});
    }

    const QStringList accepted {"Run 1", "run.1.final", " leading and trailing ", "..", "Lot 7 - 25.0 C"};
    for (const QString& name : accepted) {
        SCOPED_TRACE(name.toStdString());
        scriptedDialogs().clear();
        TResultsFolderWindow dialog;
        runAsStart(dialog, [&](TResultsFolderWindow& d) {
            d.Edit1->setText(name);
            d.BitBtn2->click();
        });
        EXPECT_TRUE(dialog.FolderAccepted);
        EXPECT_EQ(dialog.StoreFileBase, exeFolderText() + name);
        EXPECT_TRUE(scriptedDialogs().shown.empty());
    }
}

TEST_F(ResultsFolderWindowTest, RefusedNameCanBeCorrectedInTheSameDialog)
{
    TResultsFolderWindow dialog;
    const ModalResult result = runAsStart(dialog, [&](TResultsFolderWindow& d) {
        d.Edit1->setText("a:b");
        d.BitBtn2->click();
        d.Edit1->setText("a b");
        d.BitBtn2->click();
    });
    EXPECT_EQ(result, ModalResult::Ok);
    EXPECT_TRUE(dialog.FolderAccepted);
    EXPECT_EQ(dialog.StoreFileBase, exeFolderText() + "a b");
}

TEST_F(ResultsFolderWindowTest, EnterInTheNameIsOk)
{
    TResultsFolderWindow dialog;
    runAsStart(dialog, [&](TResultsFolderWindow& d) {
        d.Edit1->setText("Run 2");
        for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, "\r");
            QApplication::sendEvent(d.Edit1, &press);
        }
    });
    EXPECT_TRUE(dialog.FolderAccepted);
    EXPECT_EQ(dialog.StoreFileBase, exeFolderText() + "Run 2");
}

TEST_F(ResultsFolderWindowTest, ModalLoopWithoutRunnerEndsOnOk)
{
    TResultsFolderWindow dialog;
    dialog.Edit1->setText("Run 3");
    // Played from inside the modal loop; closing guarantees the loop ends whatever OK does.
    QMetaObject::invokeMethod(&dialog, [&dialog] {
        dialog.BitBtn2->click();
        if (dialog.visible())
            dialog.close();
    }, Qt::QueuedConnection);
    EXPECT_EQ(dialog.execute(), ModalResult::Ok);
    EXPECT_FALSE(dialog.visible());
    EXPECT_TRUE(dialog.FolderAccepted);
    EXPECT_EQ(dialog.StoreFileBase, exeFolderText() + "Run 3");
    EXPECT_EQ(savePathBytes(), exeFolderText().toUtf8());
}

TEST_F(ResultsFolderWindowTest, CancelRestoresFolderAndName)
{
    writeSavePath((results + "/").toUtf8());
    TResultsFolderWindow dialog;
    dialog.Edit1->setText("Run 0");
    const ModalResult result = runAsStart(dialog, [&](TResultsFolderWindow& d) {
        chooseFolder(d, other);
        d.Edit1->setText("Run 9");
        d.BitBtn3->click();
    });
    EXPECT_EQ(result, ModalResult::Cancel);
    EXPECT_FALSE(dialog.visible());
    EXPECT_FALSE(dialog.FolderAccepted);
    EXPECT_EQ(dialog.Label1->caption(), results + "/");
    EXPECT_EQ(dialog.Edit1->text(), "Run 0");
    EXPECT_EQ(dialog.DirectoryListBox1->directory(), results);
    EXPECT_TRUE(dialog.StoreFileBase.isEmpty());
    EXPECT_EQ(savePathBytes(), (results + "/").toUtf8());
}

TEST_F(ResultsFolderWindowTest, CancelAfterAnEarlierOkKeepsTheAcceptedBlock)
{
    TResultsFolderWindow dialog;
    runAsStart(dialog, [&](TResultsFolderWindow& d) {
        chooseFolder(d, results);
        d.Edit1->setText("Run 1");
        d.BitBtn2->click();
    });
    runAsStart(dialog, [&](TResultsFolderWindow& d) {
        chooseFolder(d, other);
        d.Edit1->setText("Run 2");
        d.BitBtn3->click();
    });
    EXPECT_FALSE(dialog.FolderAccepted);
    EXPECT_EQ(dialog.Label1->caption(), results + "/");
    EXPECT_EQ(dialog.Edit1->text(), "Run 1");
}

TEST_F(ResultsFolderWindowTest, CloseButtonIsNeitherOkNorCancel)
{
    TResultsFolderWindow dialog;
    const ModalResult result = runAsStart(dialog, [&](TResultsFolderWindow& d) {
        chooseFolder(d, other);
        d.Edit1->setText("Run 5");
        d.QWidget::close();
    });
    EXPECT_EQ(result, ModalResult::Cancel);
    EXPECT_FALSE(dialog.visible());
    EXPECT_FALSE(dialog.FolderAccepted);
    EXPECT_EQ(dialog.Label1->caption(), other + "/");
    EXPECT_EQ(dialog.Edit1->text(), "Run 5");
    EXPECT_EQ(savePathBytes(), (other + "/").toUtf8());
}

TEST_F(ResultsFolderWindowTest, RunnerThatLeavesTheDialogOpenClosesIt)
{
    TResultsFolderWindow dialog;
    const ModalResult result = runAsStart(dialog, [&](TResultsFolderWindow& d) { chooseFolder(d, other); });
    EXPECT_EQ(result, ModalResult::Cancel);
    EXPECT_FALSE(dialog.visible());
    EXPECT_EQ(savePathBytes(), (other + "/").toUtf8());
}

TEST_F(ResultsFolderWindowTest, FolderBrowser)
{
    TResultsFolderWindow dialog;
    chooseFolder(dialog, results);
    ASSERT_EQ(scriptedDialogs().shown.size(), 1u);
    EXPECT_EQ(scriptedDialogs().shown[0].kind, "folder");
    EXPECT_EQ(scriptedDialogs().shown[0].title, "Select Result Folder");
    EXPECT_EQ(scriptedDialogs().shown[0].text, exeFolderText());
    EXPECT_EQ(dialog.Label1->caption(), results + "/");
    EXPECT_EQ(dialog.DirectoryListBox1->directory(), results);

    // A cancelled browser changes nothing; it opens on the current folder.
    scriptedDialogs().clear();
    scriptedDialogs().answerText(std::nullopt);
    dialog.BitBtn1->click();
    EXPECT_EQ(scriptedDialogs().shown.at(0).text, results + "/");
    EXPECT_EQ(dialog.Label1->caption(), results + "/");
    EXPECT_EQ(dialog.DirectoryListBox1->directory(), results);
}

TEST_F(ResultsFolderWindowTest, SelectingInTheTreeSetsTheFolder)
{
    TResultsFolderWindow dialog;
    auto* model = qobject_cast<QFileSystemModel*>(dialog.DirectoryListBox1->model());
    ASSERT_NE(model, nullptr);
    dialog.DirectoryListBox1->setCurrentIndex(model->index(other));
    EXPECT_EQ(dialog.Label1->caption(), other + "/");
    // The root already ends in its separator and gets no second one.
    dialog.DirectoryListBox1->setCurrentIndex(model->index("/"));
    EXPECT_EQ(dialog.Label1->caption(), "/");
}

TEST_F(ResultsFolderWindowTest, SavedFolderIsTheFirstLineOfSavePath)
{
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const QByteArray folder = (results + "/").toUtf8();
    const Case cases[] = {
        {"without line end", folder},
        {"with LF", folder + "\n"},
        {"with CRLF", folder + "\r\n"},
        {"with further lines", folder + "\r\n" + other.toUtf8() + "/\r\n"},
        {"without separator", results.toUtf8() + "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeSavePath(c.bytes);
        TResultsFolderWindow dialog;
        EXPECT_EQ(dialog.Label1->caption(), results + "/");
        EXPECT_EQ(dialog.DirectoryListBox1->directory(), results);
        EXPECT_FALSE(dialog.FolderAccepted);
    }
}

TEST_F(ResultsFolderWindowTest, UnusableSavePathGivesTheExecutablesFolder)
{
    struct Case {
        const char* what;
        std::optional<QByteArray> bytes;
    };
    const Case cases[] = {
        {"missing file", std::nullopt},
        {"empty file", QByteArray()},
        {"removed folder", (testExecutableFolder() + "/Gone/").toUtf8()},
        {"a file, not a folder", besideExecutable("savepath.txt").toUtf8()},
        {"relative folder", QByteArray("Results/")},
        {"folder on the second line", "\r\n" + (results + "/").toUtf8()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(besideExecutable("savepath.txt"));
        if (c.bytes)
            writeSavePath(*c.bytes);
        TResultsFolderWindow dialog;
        EXPECT_EQ(dialog.Label1->caption(), exeFolderText());
        EXPECT_EQ(dialog.DirectoryListBox1->directory(), testExecutableFolder());
        EXPECT_TRUE(scriptedDialogs().shown.empty());
    }
}

TEST_F(ResultsFolderWindowTest, SavedFolderOutsideWindows1252SurvivesARestart)
{
    const QString folder = makeFolder(QString::fromUtf8("Результаты °C"));
    {
        TResultsFolderWindow dialog;
        runAsStart(dialog, [&](TResultsFolderWindow& d) {
            chooseFolder(d, folder);
            d.Edit1->setText("Run 1");
            d.BitBtn2->click();
        });
    }
    TResultsFolderWindow again;
    EXPECT_EQ(again.Label1->caption(), folder + "/");
}

TEST_F(ResultsFolderWindowTest, FolderRemovedBeforeOkIsRefused)
{
    const QString doomed = makeFolder("Doomed");
    TResultsFolderWindow dialog;
    bool stayedOpen = false;
    runAsStart(dialog, [&](TResultsFolderWindow& d) {
        chooseFolder(d, doomed);
        ASSERT_TRUE(QDir(doomed).removeRecursively());
        d.Edit1->setText("Run 1");
        d.BitBtn2->click();
        stayedOpen = d.visible();
        // Another folder is then accepted.
        chooseFolder(d, results);
        d.BitBtn2->click();
    });
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(scriptedDialogs().texts("information"),
              QStringList{QString("The folder \"%1/\" does not exist.").arg(doomed)});
    EXPECT_TRUE(dialog.FolderAccepted);
    EXPECT_EQ(dialog.StoreFileBase, results + "/Run 1");
}

TEST_F(ResultsFolderWindowTest, SavePathWriteFailureIsReported)
{
    // A folder in the file's place makes the rewrite fail, whoever runs the test.
    QDir().mkpath(besideExecutable("savepath.txt"));
    TResultsFolderWindow dialog;
    EXPECT_EQ(dialog.Label1->caption(), exeFolderText());
    runAsStart(dialog, [&](TResultsFolderWindow& d) {
        d.Edit1->setText("Run 1");
        d.BitBtn2->click();
    });
    EXPECT_TRUE(dialog.FolderAccepted);
    const QStringList errors = scriptedDialogs().texts("error");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(besideExecutable("savepath.txt"))) << errors[0].toStdString();
}

} // namespace
