#pragma once

#include "sim/pty_simulator.h"

#include <QStringList>

// An Anville 4xx datalogger: "/0C1A8" or "/0C1A16" with CR LF is answered by one line
// "/A", each channel's field followed by "K", a closing character and CR. The
// channels read 20.1, 20.2, ... unless set; a line set by the test replaces the whole
// answer.
class AnvilleSimulator : public PtySimulator {
public:
    AnvilleSimulator();
    ~AnvilleSimulator() override;

    void setFields(const QStringList& fields);
    void setLine(const QByteArray& line);

protected:
    QByteArray answer(const QByteArray& request) override;

private:
    QStringList fields_;
    QByteArray line_;
};
