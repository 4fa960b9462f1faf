#pragma once

#include "devices/common/transports/instrument_connection.h"
#include "devices/common/widgets/traffic_log.h"

#include <QList>
#include <QStringList>
#include <functional>

// An instrument line held in memory: what the session wrote, and what the instrument
// has answered so far (given by hand, or by `answer` as each write goes out).
class MemoryLine : public InstrumentConnection {
public:
    bool open(const QString&) override
    {
        ++opens;
        return opened = openable;
    }
    void close() override { opened = false; }
    bool isOpen() const override { return opened; }
    int bytesWaiting() const override { return int(incoming.size()); }
    QByteArray read(int maxBytes) override
    {
        const QByteArray bytes = incoming.left(maxBytes);
        incoming.remove(0, bytes.size());
        return bytes;
    }
    bool write(const QByteArray& bytes) override
    {
        written << bytes;
        if (answer)
            incoming += answer(bytes);
        return opened;
    }
    bool writeEachByte(const QByteArray& bytes) override { return write(bytes); }
    void purge(bool input, bool) override
    {
        if (input)
            incoming.clear();
    }

    std::function<QByteArray(const QByteArray& written)> answer;
    bool openable = true;
    bool opened = false;
    int opens = 0;
    QByteArray incoming;
    QList<QByteArray> written;
};

// A traffic log's lines kept in a list a test reads.
class ListLines : public TrafficLog::Lines {
public:
    explicit ListLines(QStringList& lines) : lines_(lines) {}
    int count() const override { return int(lines_.size()); }
    void clear() override { lines_.clear(); }
    void append(const QString& line) override { lines_.append(line); }
    void insertFirst(const QString& line) override { lines_.prepend(line); }

private:
    QStringList& lines_;
};
