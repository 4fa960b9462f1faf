#include "platform/app_paths.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString& overriddenFolder()
{
    static QString folder;
    return folder;
}
}

QString executableFolder()
{
    if (!overriddenFolder().isEmpty())
        return overriddenFolder();
    return QCoreApplication::applicationDirPath();
}

void setExecutableFolder(const QString& folder)
{
    overriddenFolder() = folder;
}

QString besideExecutable(const QString& name)
{
    return QDir(executableFolder()).filePath(name);
}
