#pragma once

#include "platform/serial_port.h"

class PollSession;
class TrafficLog;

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
