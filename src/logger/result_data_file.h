#pragma once

#include "logger/channel_result_record.h"

#include <QString>
#include <optional>

// Replaces every character a file name cannot hold on any system the files move
// to (\ / : * ? " < > | and control characters) by "_".
QString cleanFileNameText(const QString& text);

// storeFileBase-channelNumber-channelName-serial.qrx, channelNumber 1-based in
// the order of the channel records. channelName is the record's field (its first
// 20 characters are used); unitSerial is column 1 of the channel's own row of
// the units-under-test grid, or nothing when the channel has no row there (then
// " None"). Name and serial are both cleaned.
QString resultFileName(const QString& storeFileBase, int channelNumber, const QString& channelName,
                       const std::optional<QString>& unitSerial);

// Appends the record after the last whole record of the file, creating the file
// when it does not exist. A failed write leaves the file as it was; false with
// the reason in `error` when the file cannot be created, opened or written.
bool appendResultRecord(const QString& fileName, const ChannelResultRecord& record,
                        QString* error = nullptr);
