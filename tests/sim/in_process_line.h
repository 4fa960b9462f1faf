#pragma once

#include "devices/common/transports/instrument_connection.h"

class InstrumentModel;

// An instrument on a line inside the program: what the window writes is cut into
// requests and answered at once from the instrument's model, and the reply waits for
// the window's next read. No thread and no port, so what a run costs is the
// program's own time, and every run sees the same replies.
class InProcessLine : public InstrumentConnection {
public:
    explicit InProcessLine(InstrumentModel* model = nullptr) : model_(model) {}

    int replies = 0;   // replies given since the line was made

    // Opens when there is an instrument on the line.
    bool open(const QString& where) override;
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    int bytesWaiting() const override { return int(waiting_.size()); }
    QByteArray read(int maxBytes) override;
    // A closed line takes nothing, as a closed port does.
    bool write(const QByteArray& bytes) override;
    bool writeEachByte(const QByteArray& bytes) override { return write(bytes); }
    void purge(bool input, bool output) override;
    // Nothing comes but the answers to what was written: a wait for more sleeps it out.
    bool waitForBytes(int ms) override;

protected:
    // The instrument's reply to one request.
    virtual QByteArray answer(const QByteArray& request);
    void setModel(InstrumentModel* model) { model_ = model; }

private:
    InstrumentModel* model_;
    bool open_ = false;
    QByteArray pending_;   // heard, not yet a complete request
    QByteArray waiting_;   // answered, not yet read
};
