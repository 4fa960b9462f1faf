#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

// One placed instrument in an interface file: its port and device node texts and the
// options its window keeps. A file is a headerless run of these records, each exactly
// Size bytes, so files move between this program and others that share the format.
//
// Layout (little-endian): port at 0 and device at 256 (a length byte and 255 Windows-1252
// bytes each), 11 one-byte flags at 512, a zero byte, 40 signed 32-bit values at 524,
// 44 zero bytes, 11 texts of 256 bytes at 728.
struct InterfaceFileRecord {
    static constexpr int Size = 3544;
    static constexpr int FlagCount = 11;
    static constexpr int ValueCount = 40;
    static constexpr int TextCount = 11;
    static constexpr int TextCapacity = 255;   // texts are cut to this many characters

    QString port;     // "COM1", "Ethernet", "Webcam Video"
    QString device;   // a device name; may be empty in the webcam record
    std::array<bool, FlagCount> flags{};
    std::array<qint32, ValueCount> values{};
    std::array<QString, TextCount> texts;

    QByteArray toBytes() const;
    // None when bytes is not exactly one record.
    static std::optional<InterfaceFileRecord> fromBytes(const QByteArray& bytes);

    bool operator==(const InterfaceFileRecord&) const = default;
};
