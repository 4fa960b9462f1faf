#include "interface/interface_file_commands.h"

#include "interface/interface_file.h"
#include "platform/app_paths.h"
#include "platform/dialogs.h"

#include <QFileInfo>

namespace {

const QString Filter = QStringLiteral("Quorvel Interface File (*.int)");
const QString Extension = QStringLiteral("int");

} // namespace

QString defaultInterfacePath()
{
    return besideExecutable(DefaultInterfaceFileName);
}

void saveInterfaceWithDialog(InterfaceFileHost& host)
{
    // Interface files are kept beside the program, with the default one, not in the
    // folder it was started from.
    const std::optional<QString> path =
        dialogs().saveFile(QStringLiteral("Save Interface File"), executableFolder(), Filter, Extension);
    if (path)
        SaveInterfaceFile(*path, host);
}

void loadInterfaceWithDialog(InterfaceFileHost& host)
{
    const std::optional<QString> path =
        dialogs().openFile(QStringLiteral("Open Interface File"), executableFolder(), Filter);
    if (path)
        LoadInterfaceFile(*path, host);
}

void loadDefaultInterface(InterfaceFileHost& host)
{
    const QString path = defaultInterfacePath();
    if (QFileInfo::exists(path))
        LoadInterfaceFile(path, host);
    else
        dialogs().information(QStringLiteral("Cannot find default file: ") + path);
}

void saveDefaultInterface(InterfaceFileHost& host)
{
    const QString path = defaultInterfacePath();
    if (QFileInfo::exists(path)
        && !dialogs().confirm(QStringLiteral("Default File: ") + path
                              + QStringLiteral(" already exists, do you wish to replace it?")))
        return;
    SaveInterfaceFile(path, host);
}
