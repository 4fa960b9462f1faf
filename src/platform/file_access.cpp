#include "platform/file_access.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

QString lastSystemError() { return qt_error_string(errno); }

const QString NotRegularFile = QStringLiteral("Not a regular file");

// Writes every byte at `offset`, resuming after short writes; a write that fails
// part-way reports the failure even though some bytes went out.
bool writeAllAt(int fd, const QByteArray& bytes, off_t offset)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::pwrite(fd, data, size_t(left), offset);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0) {
            errno = EIO;
            return false;
        }
        data += written;
        left -= written;
        offset += written;
    }
    return true;
}

bool closeChecked(int fd)
{
    // Linux frees the descriptor even when close reports an error, so it is never retried.
    return ::close(fd) == 0 || errno == EINTR;
}

// The file the name stands for: a symbolic link is replaced through, not over.
QString resolvedTarget(const QString& path)
{
    const QFileInfo info(path);
    return info.isSymLink() ? info.symLinkTarget() : path;
}

mode_t newFileMode(const QByteArray& target)
{
    struct stat existing {};
    if (::stat(target.constData(), &existing) == 0 && S_ISREG(existing.st_mode))
        return existing.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Best effort: the rename is already done, so the new file stands whatever this says.
void syncFolder(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Reads to the end, but never more than one byte past maxBytes: that byte tells a
// file that grew beyond the cap after it was checked.
bool readAll(int fd, qint64 maxBytes, QByteArray& out)
{
    constexpr qsizetype chunk = 64 * 1024;
    qsizetype total = 0;
    while (total <= maxBytes) {
        out.resize(qMin<qsizetype>(total + chunk, qsizetype(maxBytes) + 1));
        const ssize_t got = ::read(fd, out.data() + total, size_t(out.size() - total));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            break;
        total += got;
    }
    out.resize(total);
    return true;
}

// A descriptor that fstat cannot describe, or one that is not a regular file.
std::optional<QString> notRegular(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return lastSystemError();
    if (!S_ISREG(info.st_mode))
        return NotRegularFile;
    return std::nullopt;
}

} // namespace

WholeFileWriter::WholeFileWriter(const QString& path) : target_(QFile::encodeName(resolvedTarget(path))) {}

WholeFileWriter::~WholeFileWriter() { abandon(); }

bool WholeFileWriter::open()
{
    abandon();
    error_.clear();
    written_ = 0;
    // Only a regular file is replaced: a name that stands for a device or a FIFO (through
    // a link above all) would have it replaced, and its folder written into.
    struct stat existing {};
    if (::stat(target_.constData(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        error_ = NotRegularFile;
        return false;
    }
    temporary_ = target_ + ".XXXXXX";
    fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        temporary_.clear();
        return fail();
    }
    return ::fchmod(fd_, newFileMode(target_)) == 0 || fail();
}

bool WholeFileWriter::write(const QByteArray& bytes)
{
    if (fd_ < 0)
        return false;
    if (!writeAllAt(fd_, bytes, off_t(written_)))
        return fail();
    written_ += bytes.size();
    return true;
}

bool WholeFileWriter::commit()
{
    if (fd_ < 0)
        return false;
    if (::fsync(fd_) != 0)
        return fail();
    const int fd = std::exchange(fd_, -1);
    if (!closeChecked(fd) || ::rename(temporary_.constData(), target_.constData()) != 0)
        return fail();
    temporary_.clear();
    syncFolder(QFile::encodeName(QFileInfo(QFile::decodeName(target_)).absolutePath()));
    return true;
}

// Keeps the reason of the call that failed, then removes what was written.
bool WholeFileWriter::fail()
{
    if (error_.isEmpty())
        error_ = lastSystemError();
    abandon();
    return false;
}

void WholeFileWriter::abandon()
{
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
    if (!temporary_.isEmpty())
        ::unlink(std::exchange(temporary_, {}).constData());
}

bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    WholeFileWriter file(path);
    if (file.open() && file.write(bytes) && file.commit())
        return true;
    return fail(error, file.error());
}

bool appendToFile(const QString& path, const QByteArray& bytes, const AppendOptions& options, QString* error)
{
    const QByteArray name = QFile::encodeName(path);
    // Checked before opening: opening a device or a FIFO can block or act on it.
    struct stat before {};
    const bool existed = ::stat(name.constData(), &before) == 0;
    if (existed && !S_ISREG(before.st_mode))
        return fail(error, NotRegularFile);
    // Read as well: a partial record to be overwritten is kept to put back.
    const int flags = O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    const int fd = existed ? ::open(name.constData(), flags) : ::open(name.constData(), flags | O_CREAT | O_EXCL, 0666);
    if (fd < 0)
        return fail(error, lastSystemError());

    if (const std::optional<QString> reason = notRegular(fd)) {
        ::close(fd);
        return fail(error, *reason);
    }
    const off_t oldSize = existed ? ::lseek(fd, 0, SEEK_END) : 0;
    if (oldSize < 0) {
        const QString reason = lastSystemError();
        ::close(fd);
        return fail(error, reason);
    }
    const qint64 recordSize = qMax<qint64>(1, options.recordSize);
    const off_t position = oldSize - oldSize % off_t(recordSize);

    // The partial record about to be overwritten, to put back when the write fails.
    QByteArray tail(qsizetype(oldSize - position), '\0');
    if (!tail.isEmpty() && ::pread(fd, tail.data(), size_t(tail.size()), position) != ssize_t(tail.size())) {
        const QString reason = lastSystemError();
        ::close(fd);
        return fail(error, reason);
    }

    const QByteArray data = existed ? bytes : options.headerWhenNew + bytes;
    bool written = writeAllAt(fd, data, position) && ::fdatasync(fd) == 0;
    QString reason = written ? QString() : lastSystemError();
    if (!closeChecked(fd) && written) {
        written = false;
        reason = lastSystemError();
    }
    if (written)
        return true;
    if (!existed) {
        ::unlink(name.constData());
        return fail(error, reason);
    }
    // Through a new descriptor: the one that failed is closed.
    const int undo = ::open(name.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (undo >= 0) {
        if (!tail.isEmpty())
            writeAllAt(undo, tail, position);
        if (::ftruncate(undo, oldSize) == 0)
            ::fdatasync(undo);
        ::close(undo);
    }
    return fail(error, reason);
}

FileContents readRegularFile(const QString& path, qint64 maxBytes)
{
    FileContents result;
    const auto refuse = [&result](FileContents::Status status, const QString& reason) {
        result.status = status;
        result.error = reason;
        return result;
    };
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0) {
        const bool missing = errno == ENOENT || errno == ENOTDIR;
        return refuse(missing ? FileContents::Status::Missing : FileContents::Status::Failed, lastSystemError());
    }
    const QString tooLarge = QStringLiteral("The file is larger than %1 bytes").arg(maxBytes);
    if (!S_ISREG(info.st_mode))
        return refuse(FileContents::Status::Refused, NotRegularFile);
    if (info.st_size > maxBytes)
        return refuse(FileContents::Status::Refused, tooLarge);

    // Non-blocking, in case the name was swapped for a FIFO since the check.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return refuse(FileContents::Status::Failed, lastSystemError());
    if (const std::optional<QString> reason = notRegular(fd)) {
        ::close(fd);
        return refuse(FileContents::Status::Refused, *reason);
    }
    QByteArray bytes;
    const bool read = readAll(fd, maxBytes, bytes);
    const QString reason = lastSystemError();
    ::close(fd);
    if (!read)
        return refuse(FileContents::Status::Failed, reason);
    if (bytes.size() > maxBytes)
        return refuse(FileContents::Status::Refused, tooLarge);
    result.status = FileContents::Status::Read;
    result.bytes = std::move(bytes);
    return result;
}
