#pragma once

#include "platform/serial_port.h"

#include <functional>

class EiBisynchSetpointWrite;
class PollSession;
class TrafficLog;

// The protocol a window has found its instrument speaking; none until a start finds it.
enum class DetectedProtocol { Unknown, EiBisynch, ModbusRtu };

// Finds out whether the instrument on a serial line speaks EI-Bisynch or Modbus RTU:
// an EI-Bisynch poll of unit 1's setpoint at 9600 7E1, then a Modbus RTU read of its
// setpoint float at 9600 8N1, each given 2 s in which other windows go on. Any answer
// at all counts, even a NAK. The log tells each step and shows what answered.
//
// Owned beside the session it probes on (by the same window), so while that session
// exists, so does the detection.
class ProtocolDetection {
public:
    enum class Result {
        EiBisynch,
        ModbusRtu,
        NotFound,     // neither probe was answered; the port stays open
        PortFailed,   // the port could not be opened: nothing was probed
        Ended,        // a close or a start ended the probing
    };

    static const LineSettings eiBisynchLine;
    static const LineSettings modbusLine;

    ProtocolDetection(PollSession& session, TrafficLog& log) : session_(session), log_(log) {}

    // About 4 s at most when nothing answers.
    Result run();
    bool running() const { return running_; }

private:
    Result probe();

    PollSession& session_;
    TrafficLog& log_;
    bool running_ = false;
};

// The start of a window whose instrument speaks EI-Bisynch or Modbus RTU: the start of
// the protocol found, or the detection while none is known. Once found, the protocol
// stays for the life of the window. A start is dropped while the detection probes or a
// setpoint write pauses before writing (both let other events run, the start button's
// among them); a write whose answer is still awaited ends with the start.
//
// Owned beside the session, the write and the log it uses (by the same window).
class ProtocolStart {
public:
    struct Actions {
        // The window takes the protocol's line settings, framing and timers.
        std::function<void(DetectedProtocol)> use;
        std::function<void()> startEiBisynch;
        std::function<void()> startModbus;
        // The port could not be opened for the detection.
        std::function<void()> openFailed;
    };

    ProtocolStart(PollSession& session, TrafficLog& log, EiBisynchSetpointWrite& write, Actions actions);

    DetectedProtocol protocol() const { return protocol_; }
    // A protocol known without detection (a window built for one).
    void setProtocol(DetectedProtocol protocol);
    bool detecting() const { return detection_.running(); }
    void start();

private:
    void detect();

    ProtocolDetection detection_;
    EiBisynchSetpointWrite& write_;
    Actions actions_;
    DetectedProtocol protocol_ = DetectedProtocol::Unknown;
};
