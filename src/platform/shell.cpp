#include "platform/shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace {
std::unique_ptr<Shell>& current()
{
    static std::unique_ptr<Shell> s = std::make_unique<DesktopShell>();
    return s;
}
}

Shell& shell()
{
    return *current();
}

void setShell(std::unique_ptr<Shell> implementation)
{
    current() = std::move(implementation);
}

bool DesktopShell::openDocument(const QString& pathOrUrl)
{
    const QUrl url = QFileInfo::exists(pathOrUrl) ? QUrl::fromLocalFile(pathOrUrl)
                                                  : QUrl::fromUserInput(pathOrUrl);
    return QDesktopServices::openUrl(url);
}

bool DesktopShell::startProgram(const QString& program, const QStringList& arguments)
{
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable())
        return false;
    return QProcess::startDetached(program, arguments);
}
