#pragma once

#include "platform/instance_marker.h"
#include "platform/shell.h"

#include <QSet>
#include <QStringList>

// Records what the program asks of the desktop instead of doing it.
class RecordingShell : public Shell {
public:
    bool openDocument(const QString& pathOrUrl) override
    {
        opened << pathOrUrl;
        return openSucceeds;
    }
    bool startProgram(const QString& program, const QStringList& arguments) override
    {
        started << (arguments.isEmpty() ? program : program + " " + arguments.join(' '));
        return startSucceeds;
    }
    QStringList opened;
    QStringList started;
    bool openSucceeds = true;
    bool startSucceeds = true;
};

class FakeMarkerFinder : public MarkerFinder {
public:
    bool markerExists(const QString& className) override { return running.contains(className); }
    QSet<QString> running;
};

RecordingShell& recordingShell();
FakeMarkerFinder& fakeMarkers();
