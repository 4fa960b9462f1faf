#include "platform/app_paths.h"
#include "platform/clock.h"
#include "support/link_peer.h"
#include "support/recording_shell.h"
#include "support/scripted_dialogs.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
ScriptedDialogs* g_dialogs = nullptr;
RecordingShell* g_shell = nullptr;
FakeMarkerFinder* g_markers = nullptr;
QTemporaryDir* g_folder = nullptr;
}

ScriptedDialogs& scriptedDialogs() { return *g_dialogs; }
RecordingShell& recordingShell() { return *g_shell; }
FakeMarkerFinder& fakeMarkers() { return *g_markers; }
QString testExecutableFolder() { return g_folder->path(); }

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A second copy of the program that a link test started: it shares the test's folder
    // of local sockets, so the two copies find each other.
    const bool linkPeer = isLinkPeerRun(argc, argv);
    if (!linkPeer)
        ::testing::InitGoogleTest(&argc, argv);

    // Local sockets (the program's running marker) live in the temporary folder; test
    // processes that run side by side each get their own, so one never takes over or
    // removes another's marker.
    QTemporaryDir sockets;
    if (!linkPeer)
        qputenv("TMPDIR", QFile::encodeName(sockets.path()));

    QTemporaryDir folder;
    g_folder = &folder;
    setExecutableFolder(folder.path());

    auto dialogs = std::make_unique<ScriptedDialogs>();
    g_dialogs = dialogs.get();
    setDialogs(std::move(dialogs));
    auto sh = std::make_unique<RecordingShell>();
    g_shell = sh.get();
    setShell(std::move(sh));
    // A link test's second copy finds the test's program by its real marker.
    if (linkPeer)
        return runLinkPeer();
    auto markers = std::make_unique<FakeMarkerFinder>();
    g_markers = markers.get();
    setMarkerFinder(std::move(markers));

    ::testing::AddGlobalTestEnvironment(new TestEnvironment);
    return RUN_ALL_TESTS();
}
