#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <array>
#include <optional>
#include <vector>

// One channel's results of one test point, as stored in a result data file
// (".qrx"): a headerless sequence of these records, one per completed point.
// Every 20-entry history holds the newest scan in entry 0. Texts are held as
// they are; the writer cuts them to their field length.
struct ChannelResultRecord {
    static constexpr int historyLength = 20;
    using TextHistory = std::array<QString, historyLength>;

    TextHistory referenceReadings;
    // The raw standard reading of every scan, newest in entry 0, like the other
    // histories (filled by the run loop at each scan).
    TextHistory rawStandardReadings;
    std::array<quint8, historyLength> offsetFlags {}; // 1 within the offset limit, else 0
    std::array<quint8, historyLength> spreadFlags {}; // 1 within the spread tolerance, else 0
    TextHistory channelReadings;
    std::array<qint32, historyLength> runStates {};
    TextHistory standardDeviations;
    QString comparisonFileName;
    QString comments;
    QString testMemo;
    std::array<QString, 3> reservedTexts;
    TextHistory referenceMeans;
    TextHistory channelMeans;
    TextHistory setpoints;
    std::array<QString, 50> testTexts;
    QString channelName;
    QString readingCount; // number of readings used for the means, as decimal text
    float reservedReal = 0;
    std::array<QString, 51> coefficientTexts;
    std::array<float, 21> scanReals {};
    std::array<QString, 5> longTexts;
    QString referenceSerialNumber;
    QString unitSerialNumber;
    qint32 deviceType = 0; // 0..11 the device types of the units-under-test grid, 100 none
    std::array<QString, 11> testSettingsTexts;
    double dateTime = 0; // day count of the last scan
    std::array<QString, 4> referenceCoefficientTexts;
    qint32 reservedInteger = 0;

    friend bool operator==(const ChannelResultRecord&, const ChannelResultRecord&) = default;
};

// The current record and the shorter one of older files, which lacks the
// standard deviations, comparison file name, comments, memo and test texts.
enum class ResultRecordLayout { Current, Older };

constexpr int resultRecordSize(ResultRecordLayout layout)
{
    return layout == ResultRecordLayout::Current ? 10064 : 5560;
}

// Always the current layout: files are only ever written in it.
QByteArray writeChannelResultRecord(const ChannelResultRecord& record);

// Reads one record from the start of `bytes`; nothing when fewer bytes than a
// whole record are given. Fields the older layout lacks stay empty.
std::optional<ChannelResultRecord> readChannelResultRecord(const QByteArray& bytes,
                                                           ResultRecordLayout layout);

struct ChannelResultRecords {
    std::vector<ChannelResultRecord> records;
    bool truncated = false; // bytes after the last whole record were left unread
};

// Every whole record of a result file's contents, in file order.
ChannelResultRecords readChannelResultRecords(const QByteArray& fileBytes,
                                              ResultRecordLayout layout);
