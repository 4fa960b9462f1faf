#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <array>
#include <optional>

// The setup file of the generic serial instrument ("Coms.cfg" and other ".cfg" files):
// one fixed little-endian record. Its first 28 bytes are the serial device-control
// block of the Windows communications interface, of which only the baud rate, data
// bits, parity and stop bits are kept; the rest of the block is written as zeros.
struct SerialSetupRecord {
    static constexpr int size = 6628;
    static constexpr int byteSlots = 10;     // "Before" and "After" values; 0 marks an unused slot
    static constexpr int stringSlots = 21;   // list lines and single strings; empty marks an unused slot
    static constexpr int stringLength = 100;
    static constexpr int nameLength = 50;

    // Codes of the control block.
    enum Parity : quint8 { NoParity = 0, OddParity = 1, EvenParity = 2 };
    enum StopBits : quint8 { OneStopBit = 0, OneAndHalfStopBits = 1, TwoStopBits = 2 };

    qint32 baudRate = 0;
    quint8 dataBits = 0;
    quint8 parity = NoParity;
    quint8 stopBits = OneStopBit;
    QString name;
    std::array<quint8, byteSlots> beforeBytes{};
    std::array<quint8, byteSlots> afterBytes{};
    qint32 terminator = 0;   // 0 "None", 1 "<CR>", 2 "<LF>", 3 "<CR><LF>", 4 "<LF><CR>"
    bool includeUpperE = false;
    bool includeLowerE = false;
    bool localDecimalSeparator = false;
    std::array<QString, stringSlots> listStrings;
    std::array<QString, stringSlots> singleStrings;
    bool repeat = false;
    bool listener = false;
    qint32 repeatDelay = 0;   // item of the repeat-delay choice

    friend bool operator==(const SerialSetupRecord&, const SerialSetupRecord&) = default;
};

// The record's bytes; the name and the strings are cut to their field lengths.
QByteArray writeSerialSetupRecord(const SerialSetupRecord& setup);

// The first record of a file's bytes; nothing when the bytes are fewer than one record.
std::optional<SerialSetupRecord> readSerialSetupRecord(const QByteArray& fileBytes);
