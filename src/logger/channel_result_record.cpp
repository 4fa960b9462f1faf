#include "logger/channel_result_record.h"

#include "platform/records.h"

namespace {

constexpr int shortTextCapacity = 20;
constexpr int longTextCapacity = 255;
constexpr int testTextCapacity = 50;
constexpr int serialCapacity = 50;

template <std::size_t N>
void writeTexts(RecordWriter& out, const std::array<QString, N>& texts, int capacity)
{
    for (const QString& text : texts)
        out.shortString(text, capacity);
}

template <std::size_t N>
void readTexts(RecordReader& in, std::array<QString, N>& texts, int capacity)
{
    for (QString& text : texts)
        text = in.shortString(capacity);
}

template <std::size_t N>
void writeBytes(RecordWriter& out, const std::array<quint8, N>& values)
{
    for (quint8 value : values)
        out.bytes(QByteArray(1, char(value)));
}

template <std::size_t N>
void readBytes(RecordReader& in, std::array<quint8, N>& values)
{
    const QByteArray bytes = in.bytes(int(N));
    for (std::size_t i = 0; i < N && i < std::size_t(bytes.size()); ++i)
        values[i] = quint8(bytes[qsizetype(i)]);
}

// The fields both layouts share and keep at the same offsets (0 to 1379).
void readHistoriesHead(RecordReader& in, ChannelResultRecord& record)
{
    readTexts(in, record.referenceReadings, shortTextCapacity);
    readTexts(in, record.rawStandardReadings, shortTextCapacity);
    readBytes(in, record.offsetFlags);
    readBytes(in, record.spreadFlags);
    readTexts(in, record.channelReadings, shortTextCapacity);
    for (qint32& state : record.runStates)
        state = in.int32();
}

// The fields after the scan reals lie alike in both layouts.
void readTail(RecordReader& in, ChannelResultRecord& record)
{
    readTexts(in, record.longTexts, longTextCapacity);
    record.referenceSerialNumber = in.shortString(serialCapacity);
    record.unitSerialNumber = in.shortString(serialCapacity);
    in.skip(2);
    record.deviceType = in.int32();
    readTexts(in, record.testSettingsTexts, shortTextCapacity);
    in.skip(1);
    record.dateTime = in.real8();
    readTexts(in, record.referenceCoefficientTexts, shortTextCapacity);
    record.reservedInteger = in.int32();
}

void readCurrent(RecordReader& in, ChannelResultRecord& record)
{
    readHistoriesHead(in, record);
    readTexts(in, record.standardDeviations, shortTextCapacity);
    record.comparisonFileName = in.shortString(longTextCapacity);
    record.comments = in.shortString(longTextCapacity);
    record.testMemo = in.shortString(longTextCapacity);
    readTexts(in, record.reservedTexts, longTextCapacity);
    readTexts(in, record.referenceMeans, shortTextCapacity);
    readTexts(in, record.channelMeans, shortTextCapacity);
    readTexts(in, record.setpoints, shortTextCapacity);
    readTexts(in, record.testTexts, testTextCapacity);
    record.channelName = in.shortString(shortTextCapacity);
    record.readingCount = in.shortString(shortTextCapacity);
    record.reservedReal = in.real4();
    readTexts(in, record.coefficientTexts, shortTextCapacity);
    in.skip(1);
    for (float& value : record.scanReals)
        value = in.real4();
    readTail(in, record);
}

void readOlder(RecordReader& in, ChannelResultRecord& record)
{
    readHistoriesHead(in, record);
    readTexts(in, record.referenceMeans, shortTextCapacity);
    readTexts(in, record.channelMeans, shortTextCapacity);
    readTexts(in, record.setpoints, shortTextCapacity);
    record.channelName = in.shortString(shortTextCapacity);
    record.readingCount = in.shortString(shortTextCapacity);
    in.skip(2);
    record.reservedReal = in.real4();
    readTexts(in, record.coefficientTexts, shortTextCapacity);
    in.skip(1);
    // The older record's 21st real is not carried over.
    for (int i = 0; i < 21; ++i) {
        const float value = in.real4();
        if (i < 20)
            record.scanReals[std::size_t(i)] = value;
    }
    readTail(in, record);
}

} // namespace

QByteArray writeChannelResultRecord(const ChannelResultRecord& record)
{
    RecordWriter out;
    writeTexts(out, record.referenceReadings, shortTextCapacity);
    writeTexts(out, record.rawStandardReadings, shortTextCapacity);
    writeBytes(out, record.offsetFlags);
    writeBytes(out, record.spreadFlags);
    writeTexts(out, record.channelReadings, shortTextCapacity);
    for (qint32 state : record.runStates)
        out.int32(state);
    writeTexts(out, record.standardDeviations, shortTextCapacity);
    out.shortString(record.comparisonFileName, longTextCapacity);
    out.shortString(record.comments, longTextCapacity);
    out.shortString(record.testMemo, longTextCapacity);
    writeTexts(out, record.reservedTexts, longTextCapacity);
    writeTexts(out, record.referenceMeans, shortTextCapacity);
    writeTexts(out, record.channelMeans, shortTextCapacity);
    writeTexts(out, record.setpoints, shortTextCapacity);
    writeTexts(out, record.testTexts, testTextCapacity);
    out.shortString(record.channelName, shortTextCapacity);
    out.shortString(record.readingCount, shortTextCapacity);
    out.real4(record.reservedReal);
    writeTexts(out, record.coefficientTexts, shortTextCapacity);
    out.zeros(1);
    for (float value : record.scanReals)
        out.real4(value);
    writeTexts(out, record.longTexts, longTextCapacity);
    out.shortString(record.referenceSerialNumber, serialCapacity);
    out.shortString(record.unitSerialNumber, serialCapacity);
    out.zeros(2);
    out.int32(record.deviceType);
    writeTexts(out, record.testSettingsTexts, shortTextCapacity);
    out.zeros(1);
    out.real8(record.dateTime);
    writeTexts(out, record.referenceCoefficientTexts, shortTextCapacity);
    out.int32(record.reservedInteger);
    Q_ASSERT(out.size() == resultRecordSize(ResultRecordLayout::Current));
    return out.data();
}

std::optional<ChannelResultRecord> readChannelResultRecord(const QByteArray& bytes,
                                                           ResultRecordLayout layout)
{
    const int size = resultRecordSize(layout);
    if (bytes.size() < size)
        return std::nullopt;
    RecordReader in(bytes.left(size));
    ChannelResultRecord record;
    if (layout == ResultRecordLayout::Current)
        readCurrent(in, record);
    else
        readOlder(in, record);
    if (!in.ok() || in.position() != size)
        return std::nullopt;
    return record;
}

ChannelResultRecords readChannelResultRecords(const QByteArray& fileBytes,
                                              ResultRecordLayout layout)
{
    const qsizetype size = resultRecordSize(layout);
    ChannelResultRecords result;
    qsizetype position = 0;
    for (; position + size <= fileBytes.size(); position += size) {
        auto record = readChannelResultRecord(fileBytes.mid(position, size), layout);
        if (!record)
            break;
        result.records.push_back(std::move(*record));
    }
    result.truncated = position != fileBytes.size();
    return result;
}
