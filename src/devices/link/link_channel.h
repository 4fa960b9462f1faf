#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;

// True while the link server window of this program has a feeding instrument window;
// written by the server window every 500 ms. A link client window of the same program
// then leaves its datalogger alone.
extern bool LinkServerFeeding;

// How the program's copies on one PC reach each other for the reading link. Every link
// window listens on one local socket named after the frame's title and the window's
// caption, so a copy finds another's window by its exact name ("GarvoltReceiver1" is
// never taken for "GarvoltReceiver10"). Only peers of the same user are answered or
// asked. The server tells a client that a new block is in the shared memory with a
// notice, which the client answers with an acknowledgement once it has read the block;
// the server waits for it only a short time, so a client that hangs never stalls it.
namespace LinkChannel {

// The number the link windows show for the link message.
inline constexpr int MessageNumber = 0xC1F4;
// How long the server waits for a client to take a block, and a window for any peer's answer.
inline constexpr int AnswerTimeoutMs = 250;
inline const QString BlockName = QStringLiteral("OrlendGarvoltMappingConstant");
inline const QString ServerCaption = QStringLiteral("GarvoltTransmitter");
inline const QString ClientCaption = QStringLiteral("GarvoltReceiver");
inline constexpr int MaxClients = 10;

// Keeps the shared names of programs started side by side apart (tests); empty in use.
void setNameSuffix(const QString& suffix);
QString nameSuffix();
// The shared block's name, per user.
QString blockName();
// The local socket of the link window with that caption.
QString socketName(const QString& caption);

// One link window's socket: answers notices (a client) and title questions (any window).
class Endpoint {
public:
    Endpoint();
    ~Endpoint();
    Endpoint(const Endpoint&) = delete;
    Endpoint& operator=(const Endpoint&) = delete;

    // Listens under the caption's name (giving up a name held before); false when a live
    // window of another copy holds it.
    bool listen(const QString& caption);
    void close();
    bool isListening() const;

    // A notice: the block is read; the acknowledgement goes out; then afterAcknowledged.
    std::function<void()> onNotice;
    std::function<void()> afterAcknowledged;
    // What a title question is answered with (the frame caption of the copy).
    std::function<QString()> title;

    // Carries out a notice of this program's own server, which cannot wait for its own answer.
    void takeNotice();

private:
    void accept();
    void serve(QLocalSocket* socket);

    std::unique_ptr<QLocalServer> server_;
    QString name_;
};

// The frame title of the copy whose link window has that caption; null when none answers
// within the time-out.
QString askTitle(const QString& caption);
// Whether a link window with that caption is there (this program's own included).
bool present(const QString& caption);

// The server's side: the clients 1 to 10 found at the last discovery, and their notices.
class ClientSlots {
public:
    ClientSlots();
    ~ClientSlots();
    ClientSlots(const ClientSlots&) = delete;
    ClientSlots& operator=(const ClientSlots&) = delete;

    // Looks for every client by its exact name: a connection kept is kept, a lost one
    // is dropped, a missing one is tried.
    void discover();
    // Tells every client found that a new block is there and waits, at most the time-out
    // for each, until it has taken it. A client that let a notice time out gets no other
    // until it answers that one.
    void notifyAll();
    // Stands for the client window of slot n (1 to 10): the id of the process that holds
    // it, 0 when none was found.
    qint64 handle(int n) const;
    bool found(int n) const { return handle(n) != 0; }

private:
    struct Slot;
    void connect(Slot& slot, int n);
    void notify(Slot& slot);
    std::array<std::unique_ptr<Slot>, MaxClients> slots_;
    quint32 sequence_ = 0;
};

}
