#pragma once

#include "sim/pty_simulator.h"

#include <utility>

// A Jofra DTI-1000 on its one-byte requests: "h" is answered by its 33-byte
// identification, "a" by a byte "a" and the resistances of channels A and B, "b" by
// a byte "b" and their temperatures, each an IEEE single most significant byte first.
// Anything else goes unanswered.
class JofraDtiSimulator : public PtySimulator {
public:
    JofraDtiSimulator();
    ~JofraDtiSimulator() override;

    static const QByteArray defaultIdentification;

    void setIdentification(const QByteArray& reply);
    void setResistances(float a, float b);
    void setTemperatures(float a, float b);

    static QByteArray bigEndian(float value);

protected:
    qsizetype requestLength(const QByteArray& pending, const QByteArray& terminator) override;
    QByteArray answer(const QByteArray& request) override;

private:
    QByteArray identification_ = defaultIdentification;
    std::pair<float, float> resistances_{109.73f, 138.51f};
    std::pair<float, float> temperatures_{25.0f, 100.0f};
};
