#pragma once

#include "sim/pty_simulator.h"

// A HART field device behind its modem. A request is heard when its frame is whole:
// preambles, delimiter (02 short, 82 long), address, command, byte count, data, parity.
// It is answered only when it has at least the preambles the device asks for (5 for a
// short frame, the identity's count for a long one), its parity is right and its
// address is this device's (polling address 0 in a short frame, the five identity bytes
// as they are in a long one). Command 0 answers the identity, 1 the primary variable
// with its unit code, 2 the loop current and its percent of range; the reply carries
// its own preambles, status bytes 00 00 and, when asked for, one byte after the parity.
class HartSimulator : public PtySimulator {
public:
    struct Identity {
        quint8 manufacturer = 0x26;
        quint8 deviceType = 0x05;
        QByteArray deviceId = QByteArray("\x01\x02\x03", 3);
        int preambles = 5;   // asked of the master for long frames
    };

    HartSimulator();
    ~HartSimulator() override;

    void setIdentity(const Identity& identity);
    void setPrimaryVariable(float value, quint8 unitCode);
    void setLoopCurrent(float milliamperes);
    void setReplyPreambles(int count);
    void setTrailingByte(bool on);     // one byte after the parity
    void setCorruptParity(bool on);    // replies with a wrong parity byte

    // Requests not answered for too few preambles, a bad parity or another address.
    int refused();
    // The preambles of each request heard, in order.
    QList<int> preambleCounts();
    // The commands of the requests answered, in order.
    QList<int> commands();

protected:
    qsizetype requestLength(const QByteArray& pending, const QByteArray& terminator) override;
    QByteArray answer(const QByteArray& request) override;

private:
    QByteArray address() const;
    QByteArray reply(const QByteArray& addressField, quint8 command, const QByteArray& data) const;

    Identity identity_;
    float primaryVariable_ = 25.0f;
    quint8 unitCode_ = 32;
    float loopCurrent_ = 12.0f;
    int replyPreambles_ = 5;
    bool trailingByte_ = false;
    bool corruptParity_ = false;
    int refused_ = 0;
    QList<int> preambleCounts_;
    QList<int> commands_;
};
