#pragma once

#include "sim/loopback_tcp_peer.h"
#include "sim/ombrel_simulator.h"

// An Ombrel on the loopback address (see LoopbackTcpPeer): it answers each CR-ended
// request as the instrument does.
class OmbrelTcpSimulator : public LoopbackTcpPeer {
public:
    OmbrelInstrument instrument;

protected:
    QList<QByteArray> answer(QByteArray& pending) override;
};
