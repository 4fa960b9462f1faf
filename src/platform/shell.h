#pragma once

#include <QString>
#include <QStringList>
#include <memory>

// Opening documents and addresses, and starting other programs.
class Shell {
public:
    virtual ~Shell() = default;
    // Opens a document (a PDF handbook, a help page) or an address with the desktop's handler.
    virtual bool openDocument(const QString& pathOrUrl) = 0;
    // Starts a program by its full path, detached; false when it cannot be started.
    virtual bool startProgram(const QString& program, const QStringList& arguments = {}) = 0;
};

Shell& shell();
void setShell(std::unique_ptr<Shell> implementation);

class DesktopShell : public Shell {
public:
    bool openDocument(const QString& pathOrUrl) override;
    bool startProgram(const QString& program, const QStringList& arguments) override;
};
