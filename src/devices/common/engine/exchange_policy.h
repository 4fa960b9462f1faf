#pragma once

// How a command goes out.
struct SendStyle {
    bool eachByte = false;        // one driver write per byte
    int pauseAfterByteMs = 0;     // blocking pause after each byte (with eachByte)
    bool purgeBefore = false;     // both driver queues purged first
    // Only the input queue purged first: what came unasked is dropped, while a command
    // written just before (still on its way out) is not.
    bool purgeInputBefore = false;
};

// How replies are matched to the requests that asked for them. Every window gets the
// safe rule: whatever an instrument says is taken only as the answer to the request that
// asked for it. A window that needs otherwise says so in its profile, with the reason.
struct ReplyMatching {
    // Once the window gave up on a request (a time-out, a quiet tick, a Start or a restart
    // while it was awaited), or once the wait after a setpoint the instrument may answer late
    // is over (SetpointPolicy::answeredLate), its answer stays owed as long again as it was
    // awaited, as long as this instrument has been seen to take, and this long more.
    // Meanwhile nothing goes out that its answer could be taken for, except the same
    // question asked again, which adopts it; an answer that comes is filed by its request's
    // late route when it has one, and otherwise logged and dropped: a slow instrument's
    // answer is never filed under the request after it. 0: a give-up ends the request, and
    // a setpoint is never answered late.
    int lateAnswerMs = 2000;
    // Every answer is one reply. Two replies read at once after one request cannot both
    // answer it: the instrument answers in order, so the first answers an earlier question
    // (one given up on and forgotten) and is dropped, and the last is the request's answer.
    bool oneReplyPerAnswer = false;
    // An answer does not say which question it answers (a Modbus read's frame names no
    // register), so a late one passes the check of any other question of the cycle. Once an
    // answer given up on is forgotten, the cycle asks that question again before any other,
    // and whatever comes, however late, is filed in its own row. An answer to copies asked
    // so that comes later than the instrument has been seen to take may be the first copy's:
    // the copy asked last is then owed as late after it was asked, and the late-answer time.
    bool answersNameNoQuestion = false;
};

// The exchange engine's part of a window's settings: how a request goes out and how its
// answer is matched.
struct ExchangePolicy {
    SendStyle send;
    ReplyMatching matching;
};
