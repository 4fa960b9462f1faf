#pragma once

#include "sim/vexa7_simulator.h"

#include <QHash>

// A Cropico 3001 thermometer: the Vexa-7's SCPI-style conversation, with its own
// identification. It keeps the last configuration ("CONF:TEMP:...") sent after each
// channel's "CONF:CHAN", so a test can see how every channel was configured.
class Cropico3001Simulator : public Vexa7Simulator {
public:
    ~Cropico3001Simulator() override;

    QByteArray configurationOf(const QByteArray& channel);

protected:
    QByteArray answer(const QByteArray& request) override;

private:
    QHash<QByteArray, QByteArray> configurations_;
    QByteArray selected_;
};
