#pragma once

#include "sim/loopback_tcp_peer.h"

#include <QMap>

// An Additel 875 dry block on the loopback address (see LoopbackTcpPeer for its
// misbehaviour): it takes commands ended CR LF (or a bare LF) and answers each query
// with one line of comma-separated fields ended CR LF. The setpoint command changes the
// setpoint and is not answered; an unknown command gets nothing.
//
//   "*IDN?"         identification
//   "TEMP:TARG?"    setpoint,unit
//   "MEAS:CONT?"    "PV",process value,unit
//   "MEAS:CH? PV"   "CH1",channel 1,"CH2",channel 2,unit
//   "MEAS:TEMP?"    "REF",unit,external reference
class Additel875Simulator : public LoopbackTcpPeer {
public:
    // The block's values as it sends them ("nan", "-INFINITY" and the like included).
    QByteArray identification = "Additel,ADT875-660,875A12345,1.02";
    QByteArray setpoint = "25.00";
    QByteArray processValue = "24.98";
    QByteArray channel1 = "25.01";
    QByteArray channel2 = "25.02";
    QByteArray externalReference = "24.997";
    QByteArray unitCode = "1001";
    // A query answered with this line (without its CR LF) instead.
    QMap<QByteArray, QByteArray> overrides;
    // The line the setpoint command gets (without its CR LF, "OK" as some firmware sends);
    // empty: none.
    QByteArray setpointAnswer;

    // The setpoint texts received since the start or the last clear; the commands
    // heard are the requests, without their CR LF.
    QList<QByteArray> setpoints;
    void clear()
    {
        LoopbackTcpPeer::clear();
        setpoints.clear();
    }

    // The line a command gets (without CR LF); empty for one it does not answer.
    QByteArray lineFor(const QByteArray& command);

protected:
    QList<QByteArray> answer(QByteArray& pending) override;
};
