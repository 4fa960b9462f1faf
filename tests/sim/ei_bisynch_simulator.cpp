/*
 * Plays the instrument side of EI-Bisynch: requestLength finds the end of a frame, and answer
 * serves it as a poll or a write on values_. writeAnswer decides how a good write ends, and a late
 * ACK is remembered in ackOwed_ until the next poll. EiBisynchSimulator puts one such instrument,
 * at defaultAddress, behind its own calls.
 */
#include "sim/ei_bisynch_simulator.h"

#include "devices/common/ei_bisynch.h"

using namespace EiBisynch;

void EiBisynchInstrument::setValue(const QByteArray& address, const QByteArray& mnemonic, const QByteArray& value)
{
    // Creates the address when it is new, and only addresses in this map are answered.
    values_[address][mnemonic] = value;
}

QByteArray EiBisynchInstrument::value(const QByteArray& address, const QByteArray& mnemonic) const
{
    // Looks up without creating entries; an unknown address or mnemonic gives an empty text.
    return values_.value(address).value(mnemonic);
}

QByteArray EiBisynchInstrument::reply(const QByteArray& mnemonic, const QByteArray& value)
{
    // The check covers mnemonic, value and ETX but not STX, the same span answer checks in a
    // write.
    const QByteArray checked = mnemonic + value + Etx;
    return Stx + checked + bcc(checked);
}

qsizetype EiBisynchInstrument::requestLength(const QByteArray& pending)
{
    if (pending.isEmpty())
        return 0;
    // Bytes before a frame start are passed on as one request that gets no answer.
    if (pending.at(0) != Eot) {
        const qsizetype next = pending.indexOf(Eot);
        return next < 0 ? pending.size() : next;
    }
    // STX after EOT and four address characters marks a write. It is whole only with the BCC
    // behind ETX: for "SL25.00" ETX is at 13, so 15 bytes are needed.
    if (pending.size() > 5 && pending.at(5) == Stx) {
        const qsizetype etx = pending.indexOf(Etx, 6);
        return etx < 0 || etx + 1 >= pending.size() ? 0 : etx + 2;
    }
    if (pending.size() < 8)
        return 0;
    // A poll has ENQ as its eighth byte. Otherwise only the EOT is dropped, and the search starts
    // again at the byte after it.
    return pending.at(7) == Enq ? 8 : 1;
}

QByteArray EiBisynchInstrument::answer(const QByteArray& request)
{
    const QByteArray address = request.mid(1, 4);
    if (request.size() < 8 || request.at(0) != Eot || !values_.contains(address))
        return {};
    QMap<QByteArray, QByteArray>& values = values_[address];
    if (request.size() == 8) {
        const QByteArray mnemonic = request.mid(5, 2);
        polls << address + mnemonic;
        // The owed ACK is paid once, even when the polled mnemonic is unknown.
        const QByteArray owed = ackOwed_ ? QByteArray(1, Ack) : QByteArray();
        ackOwed_ = false;
        if (!values.contains(mnemonic))
            return owed;
        QByteArray frame = reply(mnemonic, values.value(mnemonic));
        if (badCheck)
            frame.back() = char(frame.back() ^ 0x55);
        return owed + frame;
    }
    const QByteArray mnemonic = request.mid(6, 2);
    // In a 15-byte write this checks the 8 bytes from the mnemonic through ETX against the last
    // byte. A write refused here is not recorded in writes.
    if (!writable.contains(mnemonic) || bcc(request.mid(6, request.size() - 7)) != request.back())
        return QByteArray(1, Nak);
    const QByteArray value = request.mid(8, request.size() - 10);
    // Recorded before the answer is chosen, so writes also lists values that Nak and None leave
    // unstored.
    writes << value;
    switch (writeAnswer) {
    case WriteAnswer::Ack:
        values[mnemonic] = value;
        return QByteArray(1, Ack);
    case WriteAnswer::Nak:
        return QByteArray(1, Nak);
    case WriteAnswer::None:
        return {};
    case WriteAnswer::LateAck:
        // The value counts at once; only the ACK is late.
        values[mnemonic] = value;
        ackOwed_ = true;
        return {};
    case WriteAnswer::Text:
        values[mnemonic] = value;
        return writeAnswerText;
    }
    return {};
}

EiBisynchSimulator::EiBisynchSimulator(const QByteArray& processValue, const QByteArray& setpoint)
    : PtySimulator(QByteArray())
{
    instrument_.setValue(defaultAddress, "PV", processValue);
    instrument_.setValue(defaultAddress, "SL", setpoint);
}

EiBisynchSimulator::~EiBisynchSimulator()
{
    stop();
}

void EiBisynchSimulator::setValues(const QByteArray& processValue, const QByteArray& setpoint)
{
    update([&] {
        instrument_.setValue(defaultAddress, "PV", processValue);
        instrument_.setValue(defaultAddress, "SL", setpoint);
    });
}

void EiBisynchSimulator::setWriteAnswer(WriteAnswer answer, const QByteArray& text)
{
    update([&] {
        instrument_.writeAnswer = answer;
        instrument_.writeAnswerText = text;
    });
}

QByteArray EiBisynchSimulator::setpoint()
{
    QByteArray value;
    update([&] { value = instrument_.value(defaultAddress, "SL"); });
    return value;
}

QList<QByteArray> EiBisynchSimulator::polls()
{
    QList<QByteArray> list;
    update([&] {
        // Cuts off the four address characters: "0011PV" becomes "PV".
        for (const QByteArray& poll : instrument_.polls)
            list << poll.mid(4);
    });
    return list;
}

QList<QByteArray> EiBisynchSimulator::writes()
{
    QList<QByteArray> list;
    update([&] { list = instrument_.writes; });
    return list;
}

qsizetype EiBisynchSimulator::requestLength(const QByteArray& pending, const QByteArray&)
{
    return EiBisynchInstrument::requestLength(pending);
}

QByteArray EiBisynchSimulator::answer(const QByteArray& request)
{
    return instrument_.answer(request);
}
