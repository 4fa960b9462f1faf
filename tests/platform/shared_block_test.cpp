#include "platform/shared_block.h"

#include <QCoreApplication>
#include <QFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A name of this test process alone, so test runs side by side never meet.
QString uniqueName(const char* test)
{
    return QStringLiteral("KelmarSharedBlockTest-%1-%2").arg(QCoreApplication::applicationPid()).arg(QLatin1String(test));
}

bool segmentExists(const QString& name)
{
    struct stat st {};
    return stat(QFile::encodeName(QStringLiteral("/dev/shm/") + name).constData(), &st) == 0;
}

}

TEST(SharedBlock, OnlyItsUserReadsAndWritesItWhateverTheFileMask)
{
    const QString name = uniqueName("mode");
    const mode_t previous = umask(0);
    {
        SharedBlock block(name, 20000);
        umask(previous);
        ASSERT_TRUE(block.isOpen());
        struct stat st {};
        ASSERT_EQ(stat(QFile::encodeName(QStringLiteral("/dev/shm/") + name).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(st.st_uid, getuid());
        EXPECT_EQ(st.st_size, 20000);
    }
    umask(previous);
    EXPECT_FALSE(segmentExists(name));
}

TEST(SharedBlock, HoldersShareTheBytesAndTheLastOneRemovesIt)
{
    const QString name = uniqueName("holders");
    auto first = std::make_unique<SharedBlock>(name, 64);
    auto second = std::make_unique<SharedBlock>(name, 64);
    ASSERT_TRUE(first->isOpen() && second->isOpen());
    EXPECT_TRUE(first->write("readings"));
    EXPECT_TRUE(second->read().startsWith("readings"));
    EXPECT_EQ(second->read().size(), 64);
    // Writing more than the block holds is cut to its size.
    EXPECT_TRUE(second->write(QByteArray(100, 'x')));
    EXPECT_EQ(first->read(), QByteArray(64, 'x'));

    first.reset();
    EXPECT_TRUE(segmentExists(name));
    second.reset();
    EXPECT_FALSE(segmentExists(name));
}

TEST(SharedBlock, ABlockOpenToOthersIsRefused)
{
    const QString name = uniqueName("foreign");
    const QByteArray systemName = QFile::encodeName(QStringLiteral("/") + name);
    const int fd = shm_open(systemName.constData(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(fchmod(fd, 0666), 0);
    {
        SharedBlock block(name, 64);
        EXPECT_FALSE(block.isOpen());
        EXPECT_FALSE(block.write("x"));
        EXPECT_TRUE(block.read().isEmpty());
    }
    // The refused block is not the program's to remove.
    EXPECT_TRUE(segmentExists(name));
    ::close(fd);
    shm_unlink(systemName.constData());
}
