#pragma once

#include <QByteArray>
#include <QString>

// Fixed records of the program's data files: little-endian 32-bit integers,
// IEEE 4- and 8-byte reals, one-byte booleans and short strings (a length byte
// followed by a fixed number of Windows-1252 bytes).

QByteArray toWindows1252(const QString& text); // characters outside Windows-1252 become '?'
QString fromWindows1252(const QByteArray& bytes);

class RecordWriter {
public:
    void int32(qint32 v);
    void real4(float v);
    void real8(double v);
    void boolean(bool v);
    // Length byte + capacity bytes; text truncated to capacity, unused bytes zero.
    void shortString(const QString& text, int capacity);
    void bytes(const QByteArray& b);
    void zeros(int count);

    const QByteArray& data() const { return data_; }
    int size() const { return int(data_.size()); }

private:
    QByteArray data_;
};

// Reads a record field by field. A read that would pass the end reads nothing,
// returns 0 or empty and makes ok() false; every later read does the same, since
// the fields after a missing one cannot be trusted.
class RecordReader {
public:
    explicit RecordReader(const QByteArray& data);

    qint32 int32();
    float real4();
    double real8();
    bool boolean(); // any nonzero byte is true
    QString shortString(int capacity); // a length byte larger than capacity is clamped
    QByteArray bytes(int count);
    void skip(int count);

    int position() const { return position_; }
    bool ok() const { return ok_; }

private:
    // Start of `count` bytes to read, or nullptr (and ok() false) when they are not there.
    const char* take(int count);

    QByteArray data_;
    int position_ = 0;
    bool ok_ = true;
};
