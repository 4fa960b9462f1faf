#pragma once

#include "devices/common/instrument_connection.h"
#include "sim/julabo_bath_model.h"

// A Julabo bath on a line inside the program: each command is answered as it is
// written and the reply waits for the window's next poll tick, with no thread and no
// port, so a run is the same every time.
class JulaboLine : public InstrumentConnection {
public:
    JulaboBathModel bath;
    // Answers the setpoint and mode commands with "OK" too, so every poll tick handles a reply.
    bool answersEveryCommand = false;
    int replies = 0;

    bool open(const QString&) override { return open_ = true; }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    int bytesWaiting() const override { return int(waiting_.size()); }
    QByteArray read(int maxBytes) override;
    bool write(const QByteArray& bytes) override;
    bool writeEachByte(const QByteArray& bytes) override { return write(bytes); }
    void purge(bool input, bool output) override;

private:
    bool open_ = false;
    QByteArray request_;
    QByteArray waiting_;
};
