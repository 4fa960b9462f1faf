#pragma once

#include <QString>
#include <optional>

class QObject;

// A window that takes setpoints: the live channel collection writes its Edit1 and then
// calls its "Send" handler, with the datalogger as sender.
class SetpointReceiver {
public:
    virtual ~SetpointReceiver() = default;
    virtual void Button8Click(QObject* sender = nullptr) = 0;
    // Why the instrument cannot be sent this setpoint (a plain decimal number) because its
    // command cannot carry it, or nothing when it can. The setpoint dialog asks before it
    // hands the text over, so a value it takes is not refused once it has closed; the
    // window still judges what it sends.
    virtual std::optional<QString> setpointRefusal(const QString& text) const
    {
        Q_UNUSED(text);
        return std::nullopt;
    }
};
