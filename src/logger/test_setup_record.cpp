#include "logger/test_setup_record.h"

#include "platform/file_access.h"
#include "platform/records.h"

namespace {

constexpr int setpointCapacity = 10;
constexpr int textCapacity = 100;
constexpr int currentSetpointSlots = 31;
constexpr int olderSetpointSlots = 21;
constexpr int setpointsOffset = 204;

struct SetupLayout {
    int size;
    int setpointSlots;
    int textsOffset; // spread tolerance, offset limit, parking temperature
};

constexpr SetupLayout currentLayout {TestSetupRecord::currentSize, currentSetpointSlots, 697};
constexpr SetupLayout olderLayout {TestSetupRecord::olderSize, olderSetpointSlots, 587};

std::optional<TestSetupRecord> readLayout(const QByteArray& fileBytes, const SetupLayout& layout)
{
    if (fileBytes.size() != layout.size)
        return std::nullopt;
    RecordReader in(fileBytes);
    TestSetupRecord setup;
    setup.pointCount = qBound(TestSetupRecord::minPoints, in.int32(), TestSetupRecord::maxPoints);
    setup.stabilityReadings =
        qBound(TestSetupRecord::minReadings, in.int32(), TestSetupRecord::maxReadings);
    setup.readingsAfterStability =
        qBound(TestSetupRecord::minReadings, in.int32(), TestSetupRecord::maxReadings);
    setup.intervalIndex = in.int32();
    setup.setpointChannel = in.int32();
    setup.referenceChannel = in.int32();
    in.skip(setpointsOffset - in.position());
    for (int slot = 0; slot < layout.setpointSlots; ++slot) {
        const QString text = in.shortString(setpointCapacity);
        if (slot < setup.pointCount)
            setup.setpointTexts.append(text);
    }
    in.skip(1);
    setup.parkWhenFinished = in.boolean();
    setup.manualSetpoints = in.boolean();
    setup.useDefaultFormats = in.boolean();
    in.skip(layout.textsOffset - in.position());
    setup.spreadTolerance = in.shortString(textCapacity);
    setup.offsetLimit = in.shortString(textCapacity);
    setup.parkingTemperature = in.shortString(textCapacity);
    if (!in.ok())
        return std::nullopt;
    return setup;
}

} // namespace

QByteArray writeTestSetupRecord(const TestSetupRecord& setup)
{
    RecordWriter out;
    out.int32(setup.pointCount);
    out.int32(setup.stabilityReadings);
    out.int32(setup.readingsAfterStability);
    out.int32(setup.intervalIndex);
    out.int32(setup.setpointChannel);
    out.int32(setup.referenceChannel);
    out.int32(setup.referenceStandardCode);
    out.int32(0);
    out.int32(setup.referenceUnitsCode);
    out.zeros(setpointsOffset - out.size());
    const int written = qMin(qMin(int(setup.pointCount), int(setup.setpointTexts.size())),
                             currentSetpointSlots);
    for (int slot = 0; slot < currentSetpointSlots; ++slot)
        out.shortString(slot < written ? setup.setpointTexts[slot] : QString(), setpointCapacity);
    out.zeros(1);
    out.boolean(setup.parkWhenFinished);
    out.boolean(setup.manualSetpoints);
    out.boolean(setup.useDefaultFormats);
    out.zeros(currentLayout.textsOffset - out.size());
    out.shortString(setup.spreadTolerance, textCapacity);
    out.shortString(setup.offsetLimit, textCapacity);
    out.shortString(setup.parkingTemperature, textCapacity);
    out.zeros(TestSetupRecord::currentSize - out.size());
    Q_ASSERT(out.size() == TestSetupRecord::currentSize);
    return out.data();
}

std::optional<TestSetupRecord> readTestSetupRecord(const QByteArray& fileBytes)
{
    if (auto setup = readLayout(fileBytes, currentLayout))
        return setup;
    return readLayout(fileBytes, olderLayout);
}

bool writeTestSetupFile(const QString& fileName, const TestSetupRecord& setup, QString* error)
{
    return writeWholeFile(fileName, writeTestSetupRecord(setup), error);
}

std::optional<TestSetupRecord> readTestSetupFile(const QString& fileName)
{
    const FileContents file = readRegularFile(fileName, TestSetupRecord::currentSize);
    if (!file.ok())
        return std::nullopt;
    return readTestSetupRecord(file.bytes);
}
