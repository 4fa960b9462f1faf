#pragma once

#include "interface/interface_file_record.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

class DeviceRegistry;
class InterfaceFileHost;

// The interface the user built, kept in ".int" files and "default.int" beside the
// executable: one record per instrument, in the order of the port tree.
inline const QString DefaultInterfaceFileName = QStringLiteral("default.int");

// The records of a file's contents; none when the contents are not whole records.
std::optional<std::vector<InterfaceFileRecord>> ParseInterfaceFile(const QByteArray& contents);

// Writes the host's interface to path. The file is written beside the target and put in
// its place only when complete, so a failure (MessageTexts entry 13) leaves any earlier
// file as it was. Shows a box per port with the number of its instruments.
bool SaveInterfaceFile(const QString& path, InterfaceFileHost& host);
bool SaveInterfaceFile(const QString& path, InterfaceFileHost& host, const DeviceRegistry& registry);

// Replaces the host's interface by the one in path. The file is read and checked whole
// first: a file that cannot be read (MessageTexts entry 12) replaces nothing. Records
// whose port this computer lacks, or without a device, are skipped.
bool LoadInterfaceFile(const QString& path, InterfaceFileHost& host);
bool LoadInterfaceFile(const QString& path, InterfaceFileHost& host, const DeviceRegistry& registry);
