#pragma once

#include <QString>
#include <memory>

// The traffic log of an instrument window. Every log is bounded: before a line
// is added, a log holding more than its limit is emptied, so at most limit + 1
// lines show.
class TrafficLog {
public:
    // Where the lines are shown (a memo on the window's "Interface" page).
    class Lines {
    public:
        virtual ~Lines() = default;
        virtual int count() const = 0;
        virtual void clear() = 0;
        virtual void append(const QString& line) = 0;
        virtual void insertFirst(const QString& line) = 0;
    };

    enum class Placement { Append, InsertFirst };
    static constexpr int defaultLimit = 50;

    TrafficLog() = default;
    explicit TrafficLog(std::unique_ptr<Lines> lines, int limit = defaultLimit,
                        Placement placement = Placement::Append);

    void setLines(std::unique_ptr<Lines> lines);
    void setLimit(int limit);
    void setPlacement(Placement placement) { placement_ = placement; }
    int limit() const { return limit_; }

    void add(const QString& line);
    // A line the instrument's own rule adds without the line limit (countdown lines,
    // setpoint notes). The log still never grows past a hard cap.
    void addBeyondLimit(const QString& line);
    static constexpr int hardCap = 1000;
    // text + 12 spaces + the current time in the locale's long time format.
    void addStamped(const QString& text);
    void clear();

    static QString stamped(const QString& text);

private:
    std::unique_ptr<Lines> lines_;
    int limit_ = defaultLimit;
    Placement placement_ = Placement::Append;
};
