#pragma once

#include <QByteArray>
#include <QString>

// Every file the program writes or reads goes through here, so a full disk, a cut
// write or a special file in place of a data file never passes as success.

// Replaces a file whole: the bytes go to a temporary file in the same folder, which
// commit() flushes to the disk and closes, each step checked, and only then renames
// over the file. Until commit() succeeds the old file stays byte for byte; a failure
// at any step, or a writer that ends without commit(), removes the temporary. A
// symbolic link is followed, so the file it names is replaced, and the old file's
// permissions are kept. Only a regular file is replaced: a FIFO, a device or a folder
// by that name is refused.
class WholeFileWriter {
public:
    explicit WholeFileWriter(const QString& path);
    ~WholeFileWriter();
    WholeFileWriter(const WholeFileWriter&) = delete;
    WholeFileWriter& operator=(const WholeFileWriter&) = delete;

    bool open();
    bool write(const QByteArray& bytes);
    bool commit();
    QString error() const { return error_; } // the reason of the first failure

private:
    bool fail();
    void abandon();

    QByteArray target_;
    QByteArray temporary_;
    int fd_ = -1;
    qint64 written_ = 0;
    QString error_;
};

// The bytes as the whole file, through a WholeFileWriter; false with the reason in
// *error.
bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Appends `bytes` to the file, creating it with `headerWhenNew` first when it does
// not exist. With a recordSize, a partial record left at the end by something else
// is overwritten, so every record starts at a multiple of the size. A failure
// leaves the file as it was before the call (a file this call created is removed);
// false with the reason in *error. Only a regular file is appended to.
struct AppendOptions {
    QByteArray headerWhenNew;
    qint64 recordSize = 1;
};
bool appendToFile(const QString& path, const QByteArray& bytes, const AppendOptions& options = {},
                  QString* error = nullptr);

// Reads a whole regular file of at most maxBytes. A FIFO, a device, a directory or
// a larger file is refused without being opened for reading, so nothing here ever
// blocks or reads for ever.
struct FileContents {
    enum class Status { Read, Missing, Refused, Failed };
    Status status = Status::Failed;
    QByteArray bytes; // empty unless Read
    QString error;    // the reason, unless Read

    bool ok() const { return status == Status::Read; }
    bool missing() const { return status == Status::Missing; }
};
FileContents readRegularFile(const QString& path, qint64 maxBytes);

// The cap of a settings file of a few short lines beside the executable.
constexpr qint64 SettingsFileMaxSize = 64 * 1024;
