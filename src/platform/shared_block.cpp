#include "platform/shared_block.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Only the owner may read and write the block.
constexpr mode_t OwnerOnly = S_IRUSR | S_IWUSR;

bool ownedByUserOnly(const struct stat& st)
{
    return st.st_uid == getuid() && S_ISREG(st.st_mode) && (st.st_mode & 0777) == OwnerOnly;
}

}

SharedBlock::SharedBlock(const QString& name, int size)
    : systemName_(QStringLiteral("/") + name), size_(size)
{
    open();
}

SharedBlock::~SharedBlock()
{
    release();
}

void SharedBlock::open()
{
    const QByteArray name = QFile::encodeName(systemName_);
    // Every holder keeps a shared lock on the block; the one that can turn it into an
    // exclusive lock is the last and removes the name. A copy that opened the block
    // just before it was removed sees that its block is no longer the named one, and
    // opens again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        int fd = shm_open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, OwnerOnly);
        const bool created = fd >= 0;
        if (!created && errno == EEXIST)
            fd = shm_open(name.constData(), O_RDWR | O_CLOEXEC, 0);
        if (fd < 0)
            return;
        struct stat st {};
        // A new block is made owner-only whatever the process's file mask holds.
        if ((created && fchmod(fd, OwnerOnly) != 0) || fstat(fd, &st) != 0 || !ownedByUserOnly(st)
            || flock(fd, LOCK_SH) != 0) {
            ::close(fd);
            return;
        }
        struct stat named {};
        const int again = shm_open(name.constData(), O_RDONLY | O_CLOEXEC, 0);
        const bool current = again >= 0 && fstat(again, &named) == 0 && named.st_ino == st.st_ino;
        if (again >= 0)
            ::close(again);
        if (!current) {
            ::close(fd);
            continue;
        }
        if (st.st_size < size_ && ftruncate(fd, size_) != 0) {
            ::close(fd);
            return;
        }
        void* mapped = mmap(nullptr, std::size_t(size_), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (mapped == MAP_FAILED) {
            ::close(fd);
            return;
        }
        fd_ = fd;
        data_ = static_cast<char*>(mapped);
        return;
    }
}

void SharedBlock::release()
{
    if (data_)
        munmap(data_, std::size_t(size_));
    data_ = nullptr;
    if (fd_ < 0)
        return;
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0)
        shm_unlink(QFile::encodeName(systemName_).constData());
    ::close(fd_);
    fd_ = -1;
}

bool SharedBlock::write(const QByteArray& bytes)
{
    if (!data_)
        return false;
    std::memcpy(data_, bytes.constData(), std::size_t(std::min<qsizetype>(bytes.size(), size_)));
    return true;
}

QByteArray SharedBlock::read() const
{
    if (!data_)
        return {};
    return QByteArray(data_, size_);
}
