#pragma once

#include <QString>

// The folder of the executable: translation files, interface files, coefficient
// files and help pages live beside it. Tests point it at a temporary folder.
QString executableFolder();
void setExecutableFolder(const QString& folder);

// Full path of a file beside the executable.
QString besideExecutable(const QString& name);
