#pragma once

#include <QByteArray>
#include <QString>

// A block of memory shared by the program's copies on this PC, named so that every copy
// opens the same one. It is readable and writable by its user only: a block of that
// name owned by someone else, or open to others, is refused, so no other user reads
// the readings or writes the text the copies show. The block lives while a copy holds
// it; the last holder to let go removes it.
class SharedBlock {
public:
    // Creates the block with that name and size, or opens it when it exists.
    SharedBlock(const QString& name, int size);
    ~SharedBlock();
    SharedBlock(const SharedBlock&) = delete;
    SharedBlock& operator=(const SharedBlock&) = delete;

    // False when the block could be neither created nor opened (or was refused).
    bool isOpen() const { return data_ != nullptr; }
    int size() const { return size_; }
    // The system name under which the block is found ("/..." in the shared-memory names).
    QString systemName() const { return systemName_; }

    // Copies bytes to the start of the block, cut to its size; false when it is not open.
    bool write(const QByteArray& bytes);
    // The whole block, or an empty array when it is not open.
    QByteArray read() const;

private:
    void open();
    void release();

    QString systemName_;
    int size_ = 0;
    int fd_ = -1;
    char* data_ = nullptr;
};
