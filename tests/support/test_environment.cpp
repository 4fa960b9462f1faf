#include "support/test_environment.h"

#include "platform/clock.h"
#include "platform/manual_wait_hook.h"
#include "platform/port_names.h"
#include "sim/pty_simulator.h"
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
    // A wait of the program lasts, on its clock, long enough for the simulators' lines to
    // carry what it wrote and for their immediate answers; a test may ask for more.
    setManualWaitHook([] { PtySimulator::waitUntilEveryLineHeard(); });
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
