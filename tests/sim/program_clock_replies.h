#pragma once

#include "sim/pty_simulator.h"

#include <QByteArray>
#include <QtGlobal>
#include <deque>
#include <functional>

// An instrument that takes its time on the program's clock: each request is answered a set
// time after the instrument heard it (by what it asked), and never before the answer to the
// request heard before it, as an instrument busy with one command answers nothing else
// meanwhile; the answer is whole once its last character has crossed the line at its rate. The simulator holds every reply; the test calls catchUp() whenever the
// program's clock is about to move on and before the program reads its port, so each
// request is stamped with the time it went out and each reply goes out once it is due.
class ProgramClockReplies {
public:
    // How late the answer to a request comes, in milliseconds of the program's clock; below
    // zero, the answer is lost on the line (dropped when it would have come at once).
    using Lateness = std::function<qint64(const QByteArray& request)>;
    static constexpr qint64 lost = -1;

    // baud: the line's rate, ten bits a character (0: the line takes no time).
    ProgramClockReplies(PtySimulator& sim, Lateness lateness, int baud = 0);
    ~ProgramClockReplies();
    ProgramClockReplies(const ProgramClockReplies&) = delete;
    ProgramClockReplies& operator=(const ProgramClockReplies&) = delete;

    // Waits until the instrument has heard the bytes the program wrote in all, stamps what it
    // heard since with the program's time now, and sends what is due; true once what was sent
    // has left the instrument (the caller waits for it at the port). False when the
    // instrument never heard or sent it.
    bool catchUp(qint64 bytesWritten);

private:
    PtySimulator& sim_;
    Lateness lateness_;
    int baud_;
    int stamped_;                   // requests stamped, as the simulator counts them in all
    int released_;                  // requests whose replies went out
    struct Due {
        qint64 ms;
        bool lost;
    };
    std::deque<Due> due_;           // when each stamped request not yet released is answered
    qint64 lastDueMs_ = 0;
};
