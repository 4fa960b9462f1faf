#pragma once

class QObject;

// A window that takes setpoints: the live channel collection writes its Edit1 and then
// calls its "Send" handler, with the datalogger as sender.
class SetpointReceiver {
public:
    virtual ~SetpointReceiver() = default;
    virtual void Button8Click(QObject* sender = nullptr) = 0;
};
