/*
 * Runs a second copy of the program as a child process that a test steers with lines of text. In
 * the child, runLinkPeer() starts the program and gives each line from standard input to
 * carryOut(), which works the windows and returns the lines to print. In the test, LinkPeer starts
 * the copy, and ask() sends a command and gathers output up to the line "end". Each command must
 * get exactly one "end", or answers and questions fall out of step.
 */
#include "support/link_peer.h"

#include "app/main_form.h"
#include "app/program.h"
#include "app/test_switches.h"
#include "devices/link/garvolt_receiver_window.h"
#include "devices/link/garvolt_transmitter_window.h"
#include "forms/forms.h"
#include "interface/interface_window.h"
#include "logger/datalogger_window.h"
#include "support/scripted_dialogs.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// Null while no receiver window is open; the commands that need one then do nothing but still
// answer "end".
TGarvoltReceiverWindow* receiver()
{
    const QList<Form*> windows = MainForm->childrenOfClass(QStringLiteral("TGarvoltReceiverWindow"));
    return windows.isEmpty() ? nullptr : dynamic_cast<TGarvoltReceiverWindow*>(windows.first());
}

TInterfaceWindow* selector()
{
    return dynamic_cast<TInterfaceWindow*>(MainForm->interfaceWindow());
}

// Splits the line at its first space: "flag 2" becomes command "flag" and argument "2". An unknown
// command gets a bare "end", so the test is not left waiting. quit is only ever set to true here;
// the caller clears it first.
QStringList carryOut(const QString& line, bool& quit)
{
    const QString command = line.section(QLatin1Char(' '), 0, 0);
    const QString argument = line.section(QLatin1Char(' '), 1);
    QStringList answer;
    if (command == QLatin1String("client")) {
        selector()->Button2Click();
    } else if (command == QLatin1String("instance") && receiver()) {
        // Instances count from 1 and the list from 0, so "instance 2" picks item 1.
        receiver()->ComboBox1->setItemIndex(argument.toInt() - 1);
        receiver()->ComboBox1Change();
    } else if (command == QLatin1String("flag") && receiver()) {
        StringGrid* grid = receiver()->StringGrid1;
        // The argument is the grid row; the handler takes a position, so the click lands in the
        // middle of that row's cell.
        const QPoint at = grid->cellRect(5, argument.toInt()).center();
        receiver()->StringGrid1MouseUp(Qt::LeftButton, Qt::NoModifier, at.x(), at.y());
    } else if (command == QLatin1String("grid") && receiver()) {
        StringGrid* grid = receiver()->StringGrid1;
        for (int row = 0; row < grid->rowCount(); ++row) {
            QStringList cells;
            for (int col = 0; col < grid->colCount(); ++col)
                cells << grid->cells(col, row);
            answer << cells.join(QLatin1Char('\t'));
        }
    } else if (command == QLatin1String("logged")) {
        auto* datalogger = dynamic_cast<TDataloggerWindow*>(MainForm->findChildByCaption(QStringLiteral("Datalogger")));
        // Without a datalogger window the loop ends at once and the answer has no rows.
        for (int row = 1; datalogger && row <= datalogger->liveChannelCount(); ++row)
            answer << datalogger->DataGrid->cells(0, row) + QLatin1Char('\t') + datalogger->DataGrid->cells(1, row);
    } else if (command == QLatin1String("buttons")) {
        answer << QStringLiteral("Client %1").arg(selector()->Button2->visible() ? 1 : 0)
               << QStringLiteral("Server %1").arg(selector()->Button3->visible() ? 1 : 0);
    } else if (command == QLatin1String("caption")) {
        answer << MainForm->caption();
    } else if (command == QLatin1String("serve")) {
        // Queued before the click, so the answer is there if the click asks.
        scriptedDialogs().answerQuestion(DialogButton::Yes);
        selector()->Button3Click();
        const QList<Form*> servers = MainForm->childrenOfClass(QStringLiteral("TGarvoltTransmitterWindow"));
        if (auto* server = servers.isEmpty() ? nullptr : dynamic_cast<TGarvoltTransmitterWindow*>(servers.first())) {
            if (auto* button = server->component<RadioButton>(argument))
                button->setChecked(true);
            // Runs the timer's handler at once, without waiting for its interval.
            server->Timer2Timer();
        }
    } else if (command == QLatin1String("quit")) {
        quit = true;
    }
    answer << QStringLiteral("end");
    return answer;
}

}

bool isLinkPeerRun(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--link-peer")
            return true;
    }
    return false;
}

int runLinkPeer()
{
    StartProgram();
    applyTestSwitches(QCoreApplication::arguments());
    MainForm->Timer1Timer();

    QByteArray input;
    QSocketNotifier notifier(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        char bytes[512];
        const ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
        // Zero means the input was closed, a negative count an error. The notifier is switched off
        // because a closed pipe stays readable and would fire again.
        if (n <= 0) {
            // The test has gone: so does this copy.
            notifier.setEnabled(false);
            QCoreApplication::exit(0);
            return;
        }
        input.append(bytes, n);
        // One read may bring several lines or part of one: "grid\nfla" carries out "grid" and
        // keeps "fla" for the next read.
        for (qsizetype end = input.indexOf('\n'); end >= 0; end = input.indexOf('\n')) {
            const QString line = QString::fromUtf8(input.left(end)).trimmed();
            input.remove(0, end + 1);
            bool quit = false;
            for (const QString& answer : carryOut(line, quit))
                std::fprintf(stdout, "%s\n", answer.toUtf8().constData());
            // Output to a pipe is held in a buffer, so without the flush the test could wait for
            // an answer already printed.
            std::fflush(stdout);
            if (quit) {
                notifier.setEnabled(false);
                QCoreApplication::exit(0);
                return;
            }
        }
    });
    // Closed with "end" like any answer, so that ask() can read the greeting; sent only once the
    // program is up.
    std::fprintf(stdout, "ready\nend\n");
    std::fflush(stdout);
    const int result = QCoreApplication::exec();
    EndProgram();
    return result;
}

// ---------------------------------------------------------------- the test's side

LinkPeer::LinkPeer(const QString& linkName)
{
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--link-peer"), QStringLiteral("--link-test=") + linkName});
    // The empty command sends nothing and just collects the greeting, with up to a minute for the
    // program to start.
    started_ = process_.waitForStarted(10000) && ask(QString(), 60000).contains(QStringLiteral("ready"));
}

LinkPeer::~LinkPeer()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    // A copy frozen by stop() could not read "quit"; continuing one that runs does no harm.
    resume();
    process_.write("quit\n");
    // The copy gets 20 seconds to close by itself before it is killed.
    if (!processEventsUntil([this] { return process_.state() == QProcess::NotRunning; }, 20000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

QStringList LinkPeer::ask(const QString& command, int timeoutMs)
{
    if (!command.isEmpty()) {
        process_.write(command.toUtf8() + "\n");
        process_.waitForBytesWritten(1000);
    }
    QStringList lines;
    // Ends at "end", when the copy has exited or at the timeout; in the last two cases the lines
    // so far are returned.
    processEventsUntil(
        [&] {
            // Kept in a member, so a line that arrives in pieces is completed by a later read,
            // even in the next call.
            output_ += process_.readAllStandardOutput();
            for (qsizetype end = output_.indexOf('\n'); end >= 0; end = output_.indexOf('\n')) {
                const QString line = QString::fromUtf8(output_.left(end));
                output_.remove(0, end + 1);
                if (line == QLatin1String("end"))
                    return true;
                lines << line;
            }
            return process_.state() == QProcess::NotRunning;
        },
        timeoutMs);
    return lines;
}

// Freezes the copy without ending it: its connections stay open but it answers nothing, and ask()
// would run to its timeout until resume() is called.
void LinkPeer::stop()
{
    ::kill(pid_t(process_.processId()), SIGSTOP);
}

void LinkPeer::resume()
{
    ::kill(pid_t(process_.processId()), SIGCONT);
}
