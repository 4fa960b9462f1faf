#include "sim/ei_bisynch_simulator.h"

#include "devices/common/ei_bisynch.h"

using namespace EiBisynch;

EiBisynchSimulator::EiBisynchSimulator(const QByteArray& processValue, const QByteArray& setpoint)
    : PtySimulator(QByteArray()), processValue_(processValue), setpoint_(setpoint)
{
}

EiBisynchSimulator::~EiBisynchSimulator()
{
    stop();
}

void EiBisynchSimulator::setValues(const QByteArray& processValue, const QByteArray& setpoint)
{
    update([&] {
        processValue_ = processValue;
        setpoint_ = setpoint;
    });
}

void EiBisynchSimulator::setWriteAnswer(WriteAnswer answer, const QByteArray& text)
{
    update([&] {
        writeAnswer_ = answer;
        writeAnswerText_ = text;
    });
}

QByteArray EiBisynchSimulator::setpoint()
{
    QByteArray value;
    update([&] { value = setpoint_; });
    return value;
}

QList<QByteArray> EiBisynchSimulator::polls()
{
    QList<QByteArray> list;
    update([&] { list = polls_; });
    return list;
}

QList<QByteArray> EiBisynchSimulator::writes()
{
    QList<QByteArray> list;
    update([&] { list = writes_; });
    return list;
}

QByteArray EiBisynchSimulator::reply(const QByteArray& mnemonic, const QByteArray& value)
{
    const QByteArray checked = mnemonic + value + Etx;
    return Stx + checked + bcc(checked);
}

qsizetype EiBisynchSimulator::requestLength(const QByteArray& pending, const QByteArray&)
{
    if (pending.isEmpty())
        return 0;
    // Bytes before a frame start are passed on as one request that gets no answer.
    if (pending.at(0) != Eot) {
        const qsizetype next = pending.indexOf(Eot);
        return next < 0 ? pending.size() : next;
    }
    if (pending.size() > 5 && pending.at(5) == Stx) {
        const qsizetype etx = pending.indexOf(Etx, 6);
        return etx < 0 || etx + 1 >= pending.size() ? 0 : etx + 2;
    }
    if (pending.size() < 8)
        return 0;
    return pending.at(7) == Enq ? 8 : 1;
}

QByteArray EiBisynchSimulator::answer(const QByteArray& request)
{
    if (!request.startsWith(Eot + QByteArray(defaultAddress)))
        return {};
    if (request.size() == 8) {
        const QByteArray mnemonic = request.mid(5, 2);
        polls_ << mnemonic;
        const QByteArray owed = ackOwed_ ? QByteArray(1, Ack) : QByteArray();
        ackOwed_ = false;
        if (mnemonic == "PV")
            return owed + reply(mnemonic, processValue_);
        if (mnemonic == "SL")
            return owed + reply(mnemonic, setpoint_);
        return owed;
    }
    if (request.mid(6, 2) != "SL" || bcc(request.mid(6, request.size() - 7)) != request.back())
        return QByteArray(1, Nak);
    const QByteArray value = request.mid(8, request.size() - 10);
    writes_ << value;
    switch (writeAnswer_) {
    case WriteAnswer::Ack:
        setpoint_ = value;
        return QByteArray(1, Ack);
    case WriteAnswer::Nak:
        return QByteArray(1, Nak);
    case WriteAnswer::None:
        return {};
    case WriteAnswer::LateAck:
        setpoint_ = value;
        ackOwed_ = true;
        return {};
    case WriteAnswer::Text:
        setpoint_ = value;
        return writeAnswerText_;
    }
    return {};
}
