#pragma once

#include "sim/pty_simulator.h"

// A Vexa-10 indicator: every poll byte 0xFC is answered by one line, two
// seven-character fields with a separator, then CR LF.
class Vexa10Simulator : public PtySimulator {
public:
    Vexa10Simulator();
    ~Vexa10Simulator() override;

    // The line sent for each poll (its LF included).
    void setLine(const QByteArray& line);

protected:
    qsizetype requestLength(const QByteArray& pending, const QByteArray& terminator) override;
    QByteArray answer(const QByteArray& request) override;

private:
    QByteArray line_ = " 12.345, -5.678\r\n";
};
