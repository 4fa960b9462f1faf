/*
 * Finds out which of two protocols an instrument speaks by opening the port with one line setting
 * after the other, sending a request and accepting any bytes that come back. The protocol found is
 * remembered, so later starts go straight to its action and only an unknown one is probed. The
 * session may end while the probe waits, so the code after each wait checks for that first.
 */
#include "devices/common/transports/protocol_detection.h"

#include "devices/common/codecs/ei_bisynch.h"
#include "devices/common/frames/ei_bisynch_setpoint_write.h"
#include "devices/common/codecs/modbus_rtu.h"
#include "devices/common/engine/poll_session.h"
#include "devices/common/widgets/traffic_log.h"

#include <utility>

namespace {

constexpr int probeWaitMs = 2000;
constexpr quint8 unit = 1;
constexpr quint16 setpointFloat = 0x8004;

}

const LineSettings ProtocolDetection::eiBisynchLine{9600, 7, 'E', 1};
const LineSettings ProtocolDetection::modbusLine{9600, 8, 'N', 1};

ProtocolDetection::Result ProtocolDetection::run()
{
    // Taken before the probe, because the session may be gone when it returns. The result is a
    // local, so it can be returned without touching a member.
    const PollSession::Guard guard = session_.guard();
    running_ = true;
    const Result result = probe();
    // Gone with its session otherwise.
    if (guard.sessionExists())
        running_ = false;
    return result;
}

ProtocolDetection::Result ProtocolDetection::probe()
{
    log_.addBeyondLimit(QStringLiteral("=> Checking for BiSync"));
    if (!session_.openWith({.line = eiBisynchLine, .raiseRts = true, .setQueueSizes = true}))
        return Result::PortFailed;
    InstrumentConnection& link = session_.connection();
    // Both directions are emptied before the request, so bytes left from earlier are not taken for
    // an answer.
    link.purge(false, true);
    link.purge(true, false);
    link.write(EiBisynch::poll("SL"));
    if (!session_.pump(probeWaitMs))
        return Result::Ended;
    QByteArray answer = takeWaiting(session_.connection(), 100);
    if (!answer.isEmpty()) {
        // Zero bytes are logged as "K". This changes answer itself, which is not read again on
        // this path.
        log_.addBeyondLimit(QString::fromLatin1(answer.replace('\0', 'K')));
        log_.addBeyondLimit(QStringLiteral("=> BiSync found - starting interface"));
        return Result::EiBisynch;
    }
    log_.addBeyondLimit(QStringLiteral("=> BiSync not found - checking for Modbus"));
    log_.addBeyondLimit(QStringLiteral("Checking protocols"));
    log_.addBeyondLimit(QStringLiteral("=> MODBUS"));
    // When this second opening fails, answer is still empty from the first probe, so the outcome
    // is NotFound and not PortFailed.
    if (session_.openWith({.line = modbusLine, .raiseRts = true, .setQueueSizes = true})) {
        session_.connection().writeEachByte(
            ModbusRtu::readRegisters(unit, ModbusRtu::ReadInputRegisters, setpointFloat, 2));
        if (!session_.pump(probeWaitMs))
            return Result::Ended;
        answer = takeWaiting(session_.connection(), 200);
    }
    if (answer.isEmpty()) {
        log_.addBeyondLimit(QStringLiteral("=> Modbus not found - interface start failed"));
        return Result::NotFound;
    }
    // Each byte is logged as an unsigned decimal: 0x84 gives "132", where a signed char would give
    // a negative number.
    for (char byte : answer)
        log_.addBeyondLimit(QString::number(quint8(byte)));
    log_.addBeyondLimit(QStringLiteral("=> Modbus found - starting interface"));
    return Result::ModbusRtu;
}

ProtocolStart::ProtocolStart(PollSession& session, TrafficLog& log, EiBisynchSetpointWrite& write, Actions actions)
    : detection_(session, log), write_(write), actions_(std::move(actions))
{
}

void ProtocolStart::setProtocol(DetectedProtocol protocol)
{
    protocol_ = protocol;
    actions_.use(protocol);
}

void ProtocolStart::start()
{
    // A start that comes during a probe or a write's pause is dropped, not queued.
    if (detection_.running() || write_.pausing())
        return;
    // A start ends a write whose answer was still awaited.
    write_.cancel();
    switch (protocol_) {
    case DetectedProtocol::EiBisynch:
        actions_.startEiBisynch();
        return;
    case DetectedProtocol::ModbusRtu:
        actions_.startModbus();
        return;
    case DetectedProtocol::Unknown:
        detect();
        return;
    }
}

void ProtocolStart::detect()
{
    // The protocol is set before its start action runs. After PortFailed or NotFound it stays
    // Unknown, so the next start probes again. After Ended this object may be gone with the
    // session, so nothing of it is touched.
    switch (detection_.run()) {
    case ProtocolDetection::Result::EiBisynch:
        setProtocol(DetectedProtocol::EiBisynch);
        actions_.startEiBisynch();
        return;
    case ProtocolDetection::Result::ModbusRtu:
        setProtocol(DetectedProtocol::ModbusRtu);
        actions_.startModbus();
        return;
    case ProtocolDetection::Result::PortFailed:
        actions_.openFailed();
        return;
    case ProtocolDetection::Result::NotFound:
    case ProtocolDetection::Result::Ended:
        return;
    }
}
