#pragma once

#include "sim/instrument_model.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <utility>

// A Dostmann ATP4200 or DDM1000 on its byte commands: "b" (62h) is answered by a
// 16-byte serial number, "d" (64h) by the channel count, "w" channel 01 (channel on)
// and "u" unit by ACK, "h" channel by ACK and the channel's reading as an IEEE single
// least significant byte first. "w" channel 00 (channel off) and anything else go
// unanswered. Channel n reads 20 + n unless set.
class DostmannInstrument : public InstrumentModel {
public:
    int channelCount = 2;
    QHash<int, float> readings;
    // The next read is refused with a lone NAK.
    bool refuseRead = false;
    // The next `oddReads` reads are answered with `oddReadReply` (five bytes whose status
    // byte is neither ACK nor NAK: noise on the line, a reply out of step).
    int oddReads = 0;
    QByteArray oddReadReply;
    // The unit code last set; -1 before any.
    int unitCode = -1;

    static QByteArray littleEndian(float value);

    qsizetype requestLength(const QByteArray& pending) const override;
    QByteArray answer(const QByteArray& request) override;
};

// A Jofra DTI-1000 on its one-byte requests: "h" is answered by its 33-byte
// identification, "a" by a byte "a" and the resistances of channels A and B, "b" by
// a byte "b" and their temperatures, each an IEEE single most significant byte first.
// Anything else goes unanswered.
class JofraDtiInstrument : public InstrumentModel {
public:
    static const QByteArray defaultIdentification;

    QByteArray identification = defaultIdentification;
    std::pair<float, float> resistances{109.73f, 138.51f};
    std::pair<float, float> temperatures{25.0f, 100.0f};

    static QByteArray bigEndian(float value);

    qsizetype requestLength(const QByteArray& pending) const override { return pending.isEmpty() ? 0 : 1; }
    QByteArray answer(const QByteArray& request) override;
};

// An Anville 4xx datalogger: "/0C1A8" or "/0C1A16" with CR LF is answered by one line
// "/A", each channel's field followed by "K", a closing character and CR. The
// channels read 20.1, 20.2, ... unless set; a line set by the test replaces the whole
// answer.
class AnvilleInstrument : public InstrumentModel {
public:
    AnvilleInstrument() : InstrumentModel("\r\n") {}

    QStringList fields;
    QByteArray line;

    QByteArray answer(const QByteArray& request) override;
};

// A HART field device behind its modem. A request is heard when its frame is whole:
// preambles, delimiter (02 short, 82 long), address, command, byte count, data, parity.
// It is answered only when it has at least the preambles the device asks for (5 for a
// short frame, the identity's count for a long one), its parity is right and its
// address is this device's (polling address 0 in a short frame, the five identity bytes
// as they are in a long one). Command 0 answers the identity, 1 the primary variable
// with its unit code, 2 the loop current and its percent of range; the reply carries
// its own preambles, status bytes 00 00 and, when asked for, one byte after the parity.
class HartFieldDevice : public InstrumentModel {
public:
    struct Identity {
        quint8 manufacturer = 0x26;
        quint8 deviceType = 0x05;
        QByteArray deviceId = QByteArray("\x01\x02\x03", 3);
        int preambles = 5;   // asked of the master for long frames
    };

    Identity identity;
    float primaryVariable = 25.0f;
    quint8 unitCode = 32;
    float loopCurrent = 12.0f;
    int replyPreambles = 5;
    bool trailingByte = false;    // one byte after the parity
    bool corruptParity = false;   // replies with a wrong parity byte

    // Requests not answered for too few preambles, a bad parity or another address.
    int refused = 0;
    // The preambles of each request heard, in order.
    QList<int> preambleCounts;
    // The commands of the requests answered, in order.
    QList<int> commands;

    qsizetype requestLength(const QByteArray& pending) const override;
    QByteArray answer(const QByteArray& request) override;

private:
    QByteArray address() const;
    QByteArray reply(const QByteArray& addressField, quint8 command, const QByteArray& data) const;
};
