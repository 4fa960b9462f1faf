#pragma once

#include <QByteArray>

// An instrument's side of its protocol, apart from the line it is on: how the bytes
// it hears are cut into requests and what it answers to each. A simulator on a
// pseudo-terminal and a line inside the program answer from the same model.
class InstrumentModel {
public:
    explicit InstrumentModel(const QByteArray& terminator = {}) : terminator_(terminator) {}
    virtual ~InstrumentModel() = default;

    // What ends a request; answer() gets each request without it.
    const QByteArray& terminator() const { return terminator_; }
    // Length of the first complete request at the start of pending (with its end), 0
    // while it is incomplete. Binary protocols, whose requests have no terminator,
    // override this.
    virtual qsizetype requestLength(const QByteArray& pending) const { return terminatedLength(pending, terminator_); }
    // The reply to one complete request; empty: the instrument says nothing.
    virtual QByteArray answer(const QByteArray& request) = 0;

    // Length of the first request ended by terminator, its end included; 0 while none
    // is complete, and always without a terminator.
    static qsizetype terminatedLength(const QByteArray& pending, const QByteArray& terminator);

private:
    QByteArray terminator_;
};
