#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// A second copy of the program for the inter-program link tests. The test executable,
// started with "--link-peer --link-test=NAME", starts the program as main does, with the
// link switch, and then acts on one command per line of its standard input, answering
// on its standard output with lines ended by a line "end":
//   client          presses the interface window's "Client" button
//   instance N      chooses instance number N in the client window
//   flag R          clicks the log-flag cell of the client grid's row R
//   grid            the client grid's rows, cells separated by tabs
//   logged          the datalogger's live channels: name, tab, value
//   caption         the frame's caption
//   buttons         whether the "Client" and "Server" buttons are shown ("Client 1", "Server 1")
//   serve RADIO     presses "Server" (answering Yes), ticks the device radio button and
//                   publishes once, as a feeding window would
//   quit            ends the program
bool isLinkPeerRun(int argc, char** argv);
int runLinkPeer();

// The test's side: starts the peer with the link switch NAME and talks to it. Ending it
// (quit, else kill) never leaves the process behind.
class LinkPeer {
public:
    explicit LinkPeer(const QString& linkName);
    ~LinkPeer();
    LinkPeer(const LinkPeer&) = delete;
    LinkPeer& operator=(const LinkPeer&) = delete;

    bool started() const { return started_; }
    // The answer's lines; the events of this program run meanwhile.
    QStringList ask(const QString& command, int timeoutMs = 10000);
    qint64 pid() const { return process_.processId(); }
    // SIGSTOP and SIGCONT.
    void stop();
    void resume();

private:
    QProcess process_;
    QByteArray output_;
    bool started_ = false;
};
