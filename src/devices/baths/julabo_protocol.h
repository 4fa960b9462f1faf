#pragma once

#include <QByteArray>
#include <QString>

// The Julabo bath's command cycle: five ASCII commands ending in CR, replies
// ending in CR LF.
class JulaboProtocol {
public:
    static constexpr int stepCount = 5;
    // The command is built in a buffer of this many bytes with a closing zero.
    static constexpr int commandBufferSize = 63;

    struct Command {
        QByteArray bytes;
        // The setpoint text did not fit the command; the step sends the
        // process-value query in its place.
        bool setpointRefused = false;
    };

    // The command of a poll step. The setpoint goes out with "." as decimal
    // point whatever the locale separator of the text.
    static Command command(int step, const QString& setpointText, bool circulatorOn);

    // The grid row a step's reply is stored in, 0 when it is not stored.
    static int rowOfStep(int step);
    // The diagnostic text of a stored reply: "PV: " or "SP: " + reply.
    static QString diagnosticText(int step, const QString& reply);
};
