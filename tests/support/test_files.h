#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

// The whole contents of a file, or nothing when it cannot be read.
inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces a file's contents; the test fails when the file cannot be written.
inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A FIFO at the path: something in a file's place that, opened for reading, would
// wait for a writer for ever. False when it cannot be made.
inline bool makeFifo(const QString& path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// What can stand in a file's place without being a regular file, each made at a path
// (false when it cannot be): a FIFO without a writer never answers, a device never
// ends, a folder is no file.
struct SpecialFile {
    const char* kind;
    std::function<bool(const QString& path)> make;
};
inline const SpecialFile specialFiles[] = {
    {"FIFO", makeFifo},
    {"device", [](const QString& path) { return QFile::link(QStringLiteral("/dev/zero"), path); }},
    {"folder", [](const QString& path) { return QDir().mkdir(path); }},
};
// Removes whichever of them stands at the path.
inline void removeSpecialFile(const QString& path)
{
    QFile::remove(path);
    QDir().rmdir(path);
}
