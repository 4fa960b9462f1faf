#include "interface/interface_file_record.h"

#include "platform/records.h"

namespace {

constexpr int ReservedAfterFlags = 1;
constexpr int ReservedAfterValues = 44;

} // namespace

QByteArray InterfaceFileRecord::toBytes() const
{
    RecordWriter writer;
    writer.shortString(port, TextCapacity);
    writer.shortString(device, TextCapacity);
    for (bool flag : flags)
        writer.boolean(flag);
    writer.zeros(ReservedAfterFlags);
    for (qint32 value : values)
        writer.int32(value);
    writer.zeros(ReservedAfterValues);
    for (const QString& text : texts)
        writer.shortString(text, TextCapacity);
    Q_ASSERT(writer.size() == Size);
    return writer.data();
}

std::optional<InterfaceFileRecord> InterfaceFileRecord::fromBytes(const QByteArray& bytes)
{
    if (bytes.size() != Size)
        return std::nullopt;
    RecordReader reader(bytes);
    InterfaceFileRecord record;
    record.port = reader.shortString(TextCapacity);
    record.device = reader.shortString(TextCapacity);
    for (bool& flag : record.flags)
        flag = reader.boolean();
    reader.skip(ReservedAfterFlags);
    for (qint32& value : record.values)
        value = reader.int32();
    reader.skip(ReservedAfterValues);
    for (QString& text : record.texts)
        text = reader.shortString(TextCapacity);
    if (!reader.ok() || reader.position() != Size)
        return std::nullopt;
    return record;
}
