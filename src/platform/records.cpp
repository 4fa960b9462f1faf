#include "platform/records.h"

#include <QtEndian>
#include <bit>
#include <cstring>

namespace {

// Characters of bytes 80h to 9Fh. The five bytes Windows-1252 leaves undefined
// map to the control characters of the same number, as Windows does, so any
// byte survives a trip through a QString.
const char16_t highControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char byteOf(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return char(c);
    for (int i = 0; i < 32; ++i)
        if (highControls[i] == c)
            return char(0x80 + i);
    return '?';
}

template <class T>
void appendLittleEndian(QByteArray& data, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    data.append(bytes, sizeof(T));
}

} // namespace

QByteArray toWindows1252(const QString& text)
{
    QByteArray bytes;
    const QList<uint> codePoints = text.toUcs4(); // a pair of surrogates is one character
    bytes.reserve(codePoints.size());
    for (uint c : codePoints)
        bytes += byteOf(c);
    return bytes;
}

QString fromWindows1252(const QByteArray& bytes)
{
    // Every line to and from an instrument passes here: written in place, not appended.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        *out++ = (u >= 0x80 && u < 0xA0) ? QChar(highControls[u - 0x80]) : QChar(u);
    }
    return text;
}

// ---------------------------------------------------------------------------

void RecordWriter::int32(qint32 v)
{
    appendLittleEndian(data_, v);
}

void RecordWriter::real4(float v)
{
    appendLittleEndian(data_, std::bit_cast<quint32>(v));
}

void RecordWriter::real8(double v)
{
    appendLittleEndian(data_, std::bit_cast<quint64>(v));
}

void RecordWriter::boolean(bool v)
{
    data_.append(char(v ? 1 : 0));
}

void RecordWriter::shortString(const QString& text, int capacity)
{
    capacity = qMax(0, capacity);
    const QByteArray bytes = toWindows1252(text).left(qMin(capacity, 255)); // the length fits its byte
    data_.append(char(bytes.size()));
    data_.append(bytes);
    zeros(capacity - int(bytes.size()));
}

void RecordWriter::bytes(const QByteArray& b)
{
    data_.append(b);
}

void RecordWriter::zeros(int count)
{
    if (count > 0)
        data_.append(count, '\0');
}

// ---------------------------------------------------------------------------

RecordReader::RecordReader(const QByteArray& data) : data_(data) {}

const char* RecordReader::take(int count)
{
    if (!ok_ || count < 0 || count > data_.size() - position_) {
        ok_ = false;
        return nullptr;
    }
    const char* start = data_.constData() + position_;
    position_ += count;
    return start;
}

qint32 RecordReader::int32()
{
    const char* p = take(4);
    return p ? qFromLittleEndian<qint32>(p) : 0;
}

float RecordReader::real4()
{
    const char* p = take(4);
    return p ? std::bit_cast<float>(qFromLittleEndian<quint32>(p)) : 0.0f;
}

double RecordReader::real8()
{
    const char* p = take(8);
    return p ? std::bit_cast<double>(qFromLittleEndian<quint64>(p)) : 0.0;
}

bool RecordReader::boolean()
{
    const char* p = take(1);
    return p && *p != 0;
}

QString RecordReader::shortString(int capacity)
{
    capacity = qMax(0, capacity);
    const char* p = take(1 + capacity);
    if (!p)
        return {};
    const int length = qMin(int(static_cast<unsigned char>(p[0])), capacity);
    return fromWindows1252(QByteArray(p + 1, length));
}

QByteArray RecordReader::bytes(int count)
{
    const char* p = take(count);
    return p ? QByteArray(p, count) : QByteArray();
}

void RecordReader::skip(int count)
{
    take(count);
}
