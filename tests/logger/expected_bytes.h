#pragma once

#include <QByteArray>
#include <QtEndian>
#include <cstring>

// A record built by hand, field by field at the offsets of its layout, to hold
// the writers and readers to the layout rather than to each other.
class ExpectedBytes {
public:
    explicit ExpectedBytes(int size) : bytes(size, '\0') {}

    // A short string: length byte, then the (already single-byte) characters.
    void text(int offset, const QByteArray& characters)
    {
        bytes[offset] = char(characters.size());
        bytes.replace(offset + 1, characters.size(), characters);
    }
    void byte(int offset, quint8 value) { bytes[offset] = char(value); }
    void int32(int offset, qint32 value) { qToLittleEndian(value, bytes.data() + offset); }
    void real4(int offset, float value)
    {
        quint32 raw;
        std::memcpy(&raw, &value, sizeof raw);
        qToLittleEndian(raw, bytes.data() + offset);
    }
    void real8(int offset, double value)
    {
        quint64 raw;
        std::memcpy(&raw, &value, sizeof raw);
        qToLittleEndian(raw, bytes.data() + offset);
    }

    QByteArray bytes;
};
