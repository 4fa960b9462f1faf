#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

// A test setup file (".tsu", "default.tsu"): the test parameters and the chosen
// setpoint and reference channels, one fixed record. Older files hold a shorter
// record with room for fewer setpoints; both are read.
struct TestSetupRecord {
    static constexpr int currentSize = 2720;
    static constexpr int olderSize = 2608;
    static constexpr int minPoints = 2, maxPoints = 30;
    static constexpr int minReadings = 2, maxReadings = 20;

    qint32 pointCount = 0;             // N
    qint32 stabilityReadings = 0;      // S
    qint32 readingsAfterStability = 0; // R
    qint32 intervalIndex = 0;          // item of the logging interval list
    qint32 setpointChannel = 0;
    qint32 referenceChannel = 0;
    qint32 referenceStandardCode = 0;  // written for other programs, never read back
    qint32 referenceUnitsCode = 0;     // written for other programs, never read back
    QStringList setpointTexts;         // points 1 to N
    bool parkWhenFinished = false;
    bool manualSetpoints = false;
    bool useDefaultFormats = false;
    QString spreadTolerance;
    QString offsetLimit;
    QString parkingTemperature;

    friend bool operator==(const TestSetupRecord&, const TestSetupRecord&) = default;
};

// The current record; setpoint texts beyond the N points, or beyond the record's
// 31 slots, are not written, and texts are cut to their field length.
QByteArray writeTestSetupRecord(const TestSetupRecord& setup);

// Reads the current record, or the older one; nothing when the bytes are not
// exactly one of the two sizes (a cut or padded file is damaged, whatever it
// holds). N, S and R are limited to the ranges the window offers, and only the
// setpoint texts of those N points that the record holds are read. The reference
// codes are not read back (they stay 0).
std::optional<TestSetupRecord> readTestSetupRecord(const QByteArray& fileBytes);

// The record as the only contents of the file, replaced whole or not at all.
bool writeTestSetupFile(const QString& fileName, const TestSetupRecord& setup,
                        QString* error = nullptr);
// Nothing when the file is not a regular file of one of the two sizes, or cannot be read.
std::optional<TestSetupRecord> readTestSetupFile(const QString& fileName);
