#include "support/test_environment.h"

#include "platform/clock.h"
#include "platform/port_names.h"
#include "support/recording_shell.h"
#include "support/scripted_dialogs.h"

#include <QDir>

void resetTestDoubles()
{
    scriptedDialogs().clear();
    recordingShell().opened.clear();
    recordingShell().started.clear();
    recordingShell().openSucceeds = true;
    recordingShell().startSucceeds = true;
    fakeMarkers().running.clear();
    clearTestComMappings();
    // 14 December 2026 10:00:00, a fixed moment so stamps in files are predictable.
    Clock::setManual(dayCountFromDateTime(2026, 12, 14, 10, 0, 0));
    QDir folder(testExecutableFolder());
    for (const QString& entry : folder.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFileInfo info(folder.filePath(entry));
        if (info.isDir())
            QDir(info.filePath()).removeRecursively();
        else
            folder.remove(entry);
    }
}
