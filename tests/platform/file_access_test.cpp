/*
 * Checks whole-file writes, appends and capped reads against real files in a temporary folder.
 * Failures are provoked with a file size limit, a missing folder, or a target that is not a
 * regular file. After each operation the tests look at what is on disk, meaning contents,
 * permissions and folder listing, because a failed write must leave the old state and no stray
 * files behind.
 */
#include "platform/file_access.h"
#include "support/file_size_limit.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class FileAccessTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return QDir(folder.path()).filePath(name); }
    // Hidden and system entries are included so that a leftover temporary with a dotted name, or a
    // FIFO, shows up in the comparison.
    QStringList files() const
    {
        return QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    // Opening a FIFO normally blocks until the other end is opened too, so code that opened one
    // without care would hang the test rather than fail it.
    QString fifoAt(const QString& name) const
    {
        const QString fifo = path(name);
        EXPECT_TRUE(makeFifo(fifo));
        return fifo;
    }

    // Removed with its contents when the test ends, so each test starts from an empty folder.
    QTemporaryDir folder;
};

TEST_F(FileAccessTest, AWholeFileReplacesTheOldOneKeepingItsPermissions)
{
    const QString file = path("settings.txt");
    writeFile(file, "old contents that are longer");
    // 0640 differs from the modes a newly created file usually gets, 0644 or 0600, so a
    // replacement that did not take over the old mode would be noticed.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);

    QString error;
    ASSERT_TRUE(writeWholeFile(file, "new", &error)) << error.toStdString();

    EXPECT_EQ(readFile(file), QByteArray("new"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
    // The mask drops the file type bits and keeps the permissions together with the set-id and
    // sticky bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(files(), QStringList{"settings.txt"});
}

TEST_F(FileAccessTest, AWholeFileWriteFollowsALinkToTheFileItNames)
{
    const QString real = path("real.txt");
    writeFile(real, "old");
    ASSERT_TRUE(QFile::link(real, path("link.txt")));

    ASSERT_TRUE(writeWholeFile(path("link.txt"), "new"));

    // Renaming a new file over the path as given would replace the link itself and leave real.txt
    // with its old contents.
    EXPECT_TRUE(QFileInfo(path("link.txt")).isSymLink());
    EXPECT_EQ(readFile(real), QByteArray("new"));
}

TEST_F(FileAccessTest, AWholeFileWriteReplacesOnlyARegularFile)
{
    ASSERT_TRUE(QDir(folder.path()).mkpath("elsewhere/folder"));
    const QString fifo = fifoAt("elsewhere/fifo");
    // Through a link, the writer would work in the folder of what the link names.
    ASSERT_TRUE(QFile::link(fifo, path("link.txt")));
    for (const QString& target : {fifo, path("elsewhere/folder"), path("link.txt")}) {
        SCOPED_TRACE(target.toStdString());
        QString error;
        EXPECT_FALSE(writeWholeFile(target, "new", &error));
        EXPECT_EQ(error, QStringLiteral("Not a regular file"));
    }
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &info), 0);
    // The target must still be a FIFO: a rename would have put a regular file in its place without
    // ever opening it.
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    // A temporary would be created beside the target, which here is "elsewhere" and not the top
    // folder.
    EXPECT_EQ(QDir(path("elsewhere")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              (QStringList{"fifo", "folder"}));
}

TEST_F(FileAccessTest, AFailedWholeFileWriteLeavesTheOldFileAndNoTemporary)
{
    // 300 and 5000 bytes lie on either side of the 1000-byte limit below: the old file fits, while
    // the new one fails part way through.
    const QByteArray old(300, 'o');
    const QByteArray longer(5000, 'n');
    struct Case {
        const char* name;
        QString target;
        std::function<bool(QString*)> write;
    };
    const Case cases[] = {
        {"full disk", path("full.txt"),
         [&](QString* error) {
             // The limit lasts as long as this object, so it is lifted when the lambda returns and
             // does not touch the other cases.
             FileSizeLimit limit(1000);
             return writeWholeFile(path("full.txt"), longer, error);
         }},
        {"no such folder", path("gone/x.txt"), [&](QString* error) { return writeWholeFile(path("gone/x.txt"), longer, error); }},
        {"a folder in the way", path("folder"), [&](QString* error) { return writeWholeFile(path("folder"), longer, error); }},
    };
    writeFile(path("full.txt"), old);
    ASSERT_TRUE(QDir(folder.path()).mkdir("folder"));
    // Taken after the old file and the folder are made, so any difference later comes from a
    // failed write.
    const QStringList before = files();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_FALSE(c.write(&error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(files(), before);
    }
    EXPECT_EQ(readFile(path("full.txt")), old);
    EXPECT_TRUE(QFileInfo(path("folder")).isDir());
}

TEST_F(FileAccessTest, AppendsCreateWithTheHeaderThenAddOnly)
{
    const QString file = path("store.txt");
    // The second value is the record size. With 1, any file length is a whole number of records
    // and nothing at the end is overwritten.
    const AppendOptions options{"header\r\n", 1};
    ASSERT_TRUE(appendToFile(file, "line 1\r\n", options));
    ASSERT_TRUE(appendToFile(file, "line 2\r\n", options));
    EXPECT_EQ(readFile(file), QByteArray("header\r\nline 1\r\nline 2\r\n"));
}

TEST_F(FileAccessTest, AFailedAppendLeavesTheFileAsItWas)
{
    const QString existing = path("store.txt");
    const QByteArray old = "header\r\nline 1\r\n";
    writeFile(existing, old);
    const QByteArray longLine(2000, 'x');
    QString error;
    {
        // The old file has 16 bytes, so the limit is 116. An append of 2000 bytes can get 100 of
        // them onto the disk before it fails, and those have to be taken off again.
        FileSizeLimit limit(old.size() + 100);
        EXPECT_FALSE(appendToFile(existing, longLine, {}, &error));
        EXPECT_FALSE(error.isEmpty());
        // A new file whose header fits but whose line does not is not left behind.
        EXPECT_FALSE(appendToFile(path("new.txt"), longLine, {"header\r\n", 1}));
    }
    EXPECT_EQ(readFile(existing), old);
    EXPECT_EQ(files(), QStringList{"store.txt"});

    // The next append goes on from where the file ended, not after fragments.
    ASSERT_TRUE(appendToFile(existing, "line 2\r\n"));
    EXPECT_EQ(readFile(existing), old + "line 2\r\n");
}

TEST_F(FileAccessTest, RecordsOverwriteAPartialRecordButAFailurePutsItBack)
{
    const QString file = path("results.qrx");
    const QByteArray damaged = QByteArray(8, 'a') + "ppp"; // one whole record and a cut one
    writeFile(file, damaged);
    {
        // The file has 11 bytes and records are 8 long, so the new record starts at offset 8 and
        // would end at 16. A limit of 12 lets up to four bytes through, enough to overwrite "ppp",
        // which must then be restored.
        FileSizeLimit limit(12);
        EXPECT_FALSE(appendToFile(file, QByteArray(8, 'b'), {{}, 8}));
    }
    EXPECT_EQ(readFile(file), damaged);

    // With the limit gone the same append succeeds: the cut record is replaced and the file ends
    // at 16 bytes, two whole records.
    ASSERT_TRUE(appendToFile(file, QByteArray(8, 'b'), {{}, 8}));
    EXPECT_EQ(readFile(file), QByteArray(8, 'a') + QByteArray(8, 'b'));
}

TEST_F(FileAccessTest, OnlyRegularFilesAreAppendedTo)
{
    const QString fifo = fifoAt("fifo.txt");
    ASSERT_TRUE(QDir(folder.path()).mkdir("folder"));
    // /dev/null accepts every write, so without a check of the file type the append would report
    // success and the line would be lost.
    for (const QString& target : {fifo, path("folder"), QStringLiteral("/dev/null")}) {
        SCOPED_TRACE(target.toStdString());
        QString error;
        EXPECT_FALSE(appendToFile(target, "line\r\n", {}, &error));
        EXPECT_EQ(error, QStringLiteral("Not a regular file"));
    }
}

TEST_F(FileAccessTest, ReadsOnlyRegularFilesWithinTheirCap)
{
    writeFile(path("small.txt"), "0123456789");
    writeFile(path("empty.txt"), "");
    ASSERT_TRUE(QFile::link(path("small.txt"), path("link.txt")));
    ASSERT_TRUE(QDir(folder.path()).mkdir("folder"));
    const QString fifo = fifoAt("fifo");
    using Status = FileContents::Status;
    struct Case {
        QString path;
        qint64 cap;
        Status status;
        QByteArray bytes;
    };
    // The cap is inclusive: ten bytes pass with a cap of 10 and are refused with 9. /dev/zero
    // reports no size yet never ends, so comparing the size with the cap would not stop it. A
    // missing parent folder counts as Missing, like a missing file.
    const Case cases[] = {
        {path("small.txt"), 10, Status::Read, "0123456789"},
        {path("link.txt"), 10, Status::Read, "0123456789"},
        {path("empty.txt"), 10, Status::Read, ""},
        {path("small.txt"), 9, Status::Refused, {}},
        {path("missing.txt"), 10, Status::Missing, {}},
        {path("folder/missing/deeper.txt"), 10, Status::Missing, {}},
        {fifo, 10, Status::Refused, {}},
        {QStringLiteral("/dev/zero"), 10, Status::Refused, {}},
        {path("folder"), 10, Status::Refused, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString() + " cap " + std::to_string(c.cap));
        const FileContents read = readRegularFile(c.path, c.cap);
        EXPECT_EQ(read.status, c.status);
        // A refused file yields no bytes at all, not the part that fits the cap. An empty file
        // looks the same here and is told apart by its status.
        EXPECT_EQ(read.bytes, c.bytes);
        EXPECT_EQ(read.error.isEmpty(), c.status == Status::Read);
    }
}

} // namespace
