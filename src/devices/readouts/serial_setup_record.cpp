/*
 * Converts serial settings to and from a fixed-size binary record. Writer and reader walk the same
 * fields in the same order, filling or skipping up to absolute offsets, so a change to the layout
 * must be made in both. The reader returns a record only when the whole of it could be read.
 */
#include "devices/readouts/serial_setup_record.h"

#include "platform/records.h"

namespace {

constexpr int controlBlockSize = 28;
// Offsets count from the start of the record, not from the preceding field.
constexpr int baudRateOffset = 4;
constexpr int dataBitsOffset = 18;
constexpr int terminatorOffset = 100;
constexpr int reservedSize = 21;
constexpr int repeatDelayOffset = 4396;

// Gives 0 when no byte is left; readSerialSetupRecord relies on in.ok() at its end to tell that
// from a stored 0.
quint8 oneByte(RecordReader& in)
{
    const QByteArray b = in.bytes(1);
    return b.isEmpty() ? 0 : quint8(b.at(0));
}

} // namespace

QByteArray writeSerialSetupRecord(const SerialSetupRecord& setup)
{
    RecordWriter out;
    out.zeros(baudRateOffset);
    out.int32(setup.baudRate);
    // The baud rate fills bytes 4 to 7, so 18 - 8 = 10 zeros follow and the data bits land on byte
    // 18.
    out.zeros(dataBitsOffset - out.size());
    for (quint8 field : {setup.dataBits, setup.parity, setup.stopBits})
        out.bytes(QByteArray(1, char(field)));
    out.zeros(controlBlockSize - out.size());
    out.shortString(setup.name, SerialSetupRecord::nameLength);
    for (const auto* values : {&setup.beforeBytes, &setup.afterBytes})
        for (quint8 value : *values)
            out.bytes(QByteArray(1, char(value)));
    // The fields so far must end at or before byte 100, or the difference turns negative and the
    // terminator misses its place.
    out.zeros(terminatorOffset - out.size());
    out.int32(setup.terminator);
    out.boolean(setup.includeUpperE);
    out.boolean(setup.includeLowerE);
    out.boolean(setup.localDecimalSeparator);
    for (const auto* strings : {&setup.listStrings, &setup.singleStrings})
        for (const QString& text : *strings)
            out.shortString(text, SerialSetupRecord::stringLength);
    // These 42 bytes are not kept: the reader skips whatever a file holds there.
    out.zeros(2 * reservedSize);
    out.boolean(setup.repeat);
    out.boolean(setup.listener);
    out.zeros(repeatDelayOffset - out.size());
    out.int32(setup.repeatDelay);
    out.zeros(SerialSetupRecord::size - out.size());
    return out.data();
}

std::optional<SerialSetupRecord> readSerialSetupRecord(const QByteArray& fileBytes)
{
    // A longer file is accepted and cut to the record's size.
    if (fileBytes.size() < SerialSetupRecord::size)
        return std::nullopt;
    RecordReader in(fileBytes.left(SerialSetupRecord::size));
    SerialSetupRecord setup;
    in.skip(baudRateOffset);
    setup.baudRate = in.int32();
    in.skip(dataBitsOffset - in.position());
    for (quint8* field : {&setup.dataBits, &setup.parity, &setup.stopBits})
        *field = oneByte(in);
    in.skip(controlBlockSize - in.position());
    setup.name = in.shortString(SerialSetupRecord::nameLength);
    for (auto* values : {&setup.beforeBytes, &setup.afterBytes}) {
        for (quint8& value : *values)
            value = oneByte(in);
    }
    in.skip(terminatorOffset - in.position());
    setup.terminator = in.int32();
    setup.includeUpperE = in.boolean();
    setup.includeLowerE = in.boolean();
    setup.localDecimalSeparator = in.boolean();
    for (auto* strings : {&setup.listStrings, &setup.singleStrings})
        for (QString& text : *strings)
            text = in.shortString(SerialSetupRecord::stringLength);
    in.skip(2 * reservedSize);
    setup.repeat = in.boolean();
    setup.listener = in.boolean();
    in.skip(repeatDelayOffset - in.position());
    setup.repeatDelay = in.int32();
    if (!in.ok())
        return std::nullopt;
    return setup;
}
