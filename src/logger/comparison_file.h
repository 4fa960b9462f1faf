#pragma once

#include "logger/channel_result_record.h"

#include <QString>
#include <optional>
#include <vector>

// The multi-channel comparison file (".mpf"): one tab-separated line per completed
// point comparing every unit under test with the reference, Windows-1252, CR LF.

// Positions (0-based, in record order) of the compared channels: those whose name
// holds neither "setpoint" nor "proc var" (any letter case) and that are not the
// reference channel (a 1-based row number, 0 for none).
std::vector<int> comparedChannels(const std::vector<ChannelResultRecord>& records,
                                  int referenceChannel);

// The two header lines (CR LF included), one serial number per compared channel;
// a channel without a row in the units-under-test grid has nothing and shows "?".
QString comparisonHeader(const std::vector<std::optional<QString>>& comparedSerials);

// The point line (CR LF included) from the newest entries of the records; nothing
// when a setpoint or mean does not convert.
std::optional<QString> comparisonLine(const std::vector<ChannelResultRecord>& records,
                                      const std::vector<int>& compared);

// Appends the point line, writing the header first when the file does not exist.
// unitSerials holds, per record, the serial number of the channel's own row of the
// units-under-test grid (nothing, or a missing entry, when it has no row). A line
// that cannot be formed writes nothing, a failed write leaves the file as it was;
// both give false with the reason in `error`.
bool appendComparisonLine(const QString& comparisonFileName,
                          const std::vector<ChannelResultRecord>& records, int referenceChannel,
                          const std::vector<std::optional<QString>>& unitSerials,
                          QString* error = nullptr);
