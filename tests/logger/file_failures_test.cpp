// The program's files when the disk fills up part-way, and when something that
// is no file stands in their place: the user is told, nothing hangs, and the file
// already there stays as it was, byte for byte.

#include "app/frame_hooks.h"
#include "app/main_form.h"
#include "app/program.h"
#include "forms/forms.h"
#include "logger/channel_result_record.h"
#include "logger/datalogger_window.h"
#include "logger/results_folder_window.h"
#include "logger/screen_capture.h"
#include "platform/app_paths.h"
#include "platform/screen_grabber.h"
#include "services/screen_width.h"
#include "support/file_size_limit.h"
#include "support/scripted_dialogs.h"
#include "support/test_environment.h"
#include "support/test_files.h"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

namespace {

class FixedGrabber : public ScreenGrabber {
public:
    ScreenGrab grab() override
    {
        ScreenGrab result;
        result.image = QImage(320, 200, QImage::Format_RGB32);
        result.image.fill(Qt::darkCyan);
        return result;
    }
};

class FileFailuresTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        setScreenWidthOverride(1920);
        frameHooks() = defaultFrameHooks();
        savedGrabber = setScreenGrabber(std::make_unique<FixedGrabber>());
    }

    void TearDown() override
    {
        end();
        setScreenGrabber(std::move(savedGrabber));
        frameHooks() = defaultFrameHooks();
        setScreenWidthOverride(std::nullopt);
    }

    void start()
    {
        StartProgram();
        MainForm->Timer1Timer();
        datalogger = dynamic_cast<TDataloggerWindow*>(MainForm->findChildByCaption(QStringLiteral("Datalogger")));
        ASSERT_NE(datalogger, nullptr);
    }

    void end()
    {
        if (MainForm != nullptr)
            EndProgram();
        datalogger = nullptr;
    }

    // One channel whose point converts, so the comparison line can be formed.
    void completedPoint()
    {
        ChannelResultRecord record;
        record.channelName = QStringLiteral("1 Fake 1  A0 COM1");
        record.setpoints[0] = QStringLiteral("30.0");
        record.referenceMeans[0] = QStringLiteral("30.000");
        record.channelMeans[0] = QStringLiteral("30.012");
        datalogger->ChannelRecords = {record};
        datalogger->StoreFileBase = besideExecutable(QStringLiteral("Run 1"));
    }

    TDataloggerWindow* datalogger = nullptr;
    std::unique_ptr<ScreenGrabber> savedGrabber;
};

TEST_F(FileFailuresTest, EveryWriterOnAFullDiskReportsAndKeepsTheFileAsItWas)
{
    start();
    const QString resultFile = besideExecutable(QStringLiteral("Run 1-1-1 Fake 1  A0 COM1- None.qrx"));
    const QString captureFile = screenCaptureFileName(besideExecutable(QStringLiteral("Run 1")), 45000.5);
    struct Writer {
        const char* name;
        QString file;
        QByteArray before;                 // the file as it was
        qint64 full;                       // the file size at which the disk is full
        std::function<void()> write;
        QString box;                       // the kind of box that tells the user
    };
    const Writer writers[] = {
        {"default interface", besideExecutable(QStringLiteral("default.int")), "an earlier interface", 8,
         [] {
             scriptedDialogs().answerQuestion(DialogButton::Yes);
             MainForm->SaveAs1->click();
         },
         "information"},
        {"interface", besideExecutable(QStringLiteral("bench.int")), "an earlier interface", 8,
         [] {
             scriptedDialogs().answerText(besideExecutable(QStringLiteral("bench.int")));
             MainForm->SaveInterface1->click();
         },
         "information"},
        {"default test setup", besideExecutable(QStringLiteral("default.tsu")), "an earlier setup", 8,
         [] {
             scriptedDialogs().answerQuestion(DialogButton::Yes);
             MainForm->SaveDefaultSetup1->click();
         },
         "error"},
        {"test setup", besideExecutable(QStringLiteral("bench.tsu")), "an earlier setup", 8,
         [] {
             scriptedDialogs().answerText(besideExecutable(QStringLiteral("bench.tsu")));
             MainForm->SaveTestSetup1->click();
         },
         "error"},
        {"reference standard", besideExecutable(QStringLiteral("ReferenceCoeffs.txt")),
         "1\r\n2\r\n3\r\n4\r\n0\r\n0\r\n1\r\n1\r\nSN 1\r\n0\r\n0\r\n0\r\n0\r\n", 8,
         [this] { datalogger->Button1->click(); },
         "error"},
        {"display formats", besideExecutable(QStringLiteral("dps.txt")), "0.00\r\n0.0000\r\n1\r\n", 8,
         [this] {
             datalogger->ComboBox5->setText(QStringLiteral("0.000000"));
             datalogger->Button4->click();
         },
         "error"},
        {"results folder", besideExecutable(QStringLiteral("savepath.txt")), "/", 8,
         [] {
             ResultsFolderWindow->modalRunner = [](TResultsFolderWindow& dialog) {
                 dialog.Edit1->setText(QStringLiteral("Run 1"));
                 dialog.BitBtn2Click();
             };
             ResultsFolderWindow->execute();
         },
         "error"},
        {"screen capture", captureFile, "an earlier picture", 8,
         [this] {
             datalogger->StoreFileBase = besideExecutable(QStringLiteral("Run 1"));
             datalogger->LastPointTime = 45000.5;
             datalogger->CaptureScreen();
         },
         "error"},
        // Appends: the disk fills in the middle of the line or record. The other
        // writers' files are all longer than 8 bytes.
        {"store file line", besideExecutable(QStringLiteral("Run 1.txt")), "header\r\nline 1\r\n", 16 + 10,
         [this] {
             datalogger->StoreFileBase = besideExecutable(QStringLiteral("Run 1"));
             datalogger->AppendStoreFileLine();
         },
         "error"},
        {"result record", resultFile, writeChannelResultRecord(ChannelResultRecord{}),
         resultRecordSize(ResultRecordLayout::Current) + 1000,
         [this] {
             completedPoint();
             datalogger->CompletePoint();
         },
         "error"},
        {"comparison line", besideExecutable(QStringLiteral("Run 1.mpf")), "header 1\r\nheader 2\r\n", 20 + 10,
         [this] {
             completedPoint();
             datalogger->ComparisonFileName = besideExecutable(QStringLiteral("Run 1.mpf"));
             datalogger->CompletePoint();
             datalogger->ComparisonFileName.clear();
         },
         "error"},
    };

    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.name);
        writeFile(writer.file, writer.before);
        const QStringList filesBefore = QDir(testExecutableFolder()).entryList(QDir::Files);
        scriptedDialogs().clear();
        {
            FileSizeLimit limit(rlim_t(writer.full));
            writer.write();
        }
        EXPECT_EQ(readFile(writer.file), writer.before);
        EXPECT_EQ(QDir(testExecutableFolder()).entryList(QDir::Files), filesBefore);
        // Told once, in the box the program uses for that file, naming the file
        // when the box has room for a name.
        const QStringList boxes = scriptedDialogs().texts(writer.box);
        ASSERT_FALSE(boxes.isEmpty());
        EXPECT_TRUE(boxes.last().contains(writer.file) || boxes.last().contains(QStringLiteral("problem saving")))
            << boxes.last().toStdString();
    }
}

TEST_F(FileFailuresTest, WhatIsNoRegularFileInPlaceOfAFileIsRefusedAndNeverRead)
{
    // Every file the program reads at start, with the datalogger, and for the
    // default interface and test setup.
    const QStringList names{"interface-p.trn", "interface-prop.trn", "interface-m.trn", "interface-b.trn",
                            "interface-c.trn", "comports.txt",       "savepath.txt",    "dps.txt",
                            "ReferenceCoeffs.txt", "default.int",    "default.tsu"};
    const QString translation = QStringLiteral("Cannot load translation file, using English captions.");
    // The table files at start, then again when the datalogger opens.
    const QStringList expected = QStringList(5, translation)
                                 << QStringLiteral("Cannot open file \"%1\". Not a regular file")
                                        .arg(besideExecutable(QStringLiteral("ReferenceCoeffs.txt")))
                                 << QStringList(4, translation)
                                 << QStringLiteral("Sorry, there was a problem opening this file.")
                                 << QStringLiteral("There is a problem with setup, please try another.");
    for (const SpecialFile& kind : specialFiles) {
        SCOPED_TRACE(kind.kind);
        for (const QString& name : names)
            ASSERT_TRUE(kind.make(besideExecutable(name))) << name.toStdString();
        scriptedDialogs().clear();

        start();
        MainForm->LoadDefaultInterface1->click();
        MainForm->LoadDefaultTestSetup1->click();

        EXPECT_EQ(scriptedDialogs().texts(), expected);
        // What could not be read counts as missing or keeps its default.
        EXPECT_EQ(ResultsFolderWindow->Label1->caption(), executableFolder() + u'/');
        EXPECT_EQ(datalogger->DefaultTemperatureFormat, QStringLiteral("0.0"));
        EXPECT_EQ(datalogger->TrackBar3->position(), 4);
        end();
        for (const QString& name : names) {
            removeSpecialFile(besideExecutable(name));
        }
    }
}

} // namespace
