/*
 * Adds lines to the display it owns and, when that is full, empties it whole instead of dropping
 * the oldest line. While no display is set, adding and clearing do nothing.
 */
#include "devices/common/widgets/traffic_log.h"

#include "platform/clock.h"
#include "platform/number_text.h"

#include <algorithm>

TrafficLog::TrafficLog(std::unique_ptr<Lines> lines, int limit, Placement placement)
    : lines_(std::move(lines)), placement_(placement)
{
    setLimit(limit);
}

void TrafficLog::setLines(std::unique_ptr<Lines> lines)
{
    lines_ = std::move(lines);
}

void TrafficLog::setLimit(int limit)
{
    limit_ = std::max(limit, 0);
}

void TrafficLog::add(const QString& line)
{
    if (!lines_)
        return;
    // The count is taken before adding: with a limit of 50 the 51st line still fits, and the next
    // one starts an empty log.
    if (lines_->count() > limit_)
        lines_->clear();
    if (placement_ == Placement::InsertFirst)
        lines_->insertFirst(line);
    else
        lines_->append(line);
}

void TrafficLog::addBeyondLimit(const QString& line)
{
    if (!lines_)
        return;
    // A limit above hardCap wins here. Lines added this way still count in add, which may then
    // empty the log.
    if (lines_->count() >= std::max(hardCap, limit_))
        lines_->clear();
    if (placement_ == Placement::InsertFirst)
        lines_->insertFirst(line);
    else
        lines_->append(line);
}

void TrafficLog::addStamped(const QString& text)
{
    add(stamped(text));
}

void TrafficLog::clear()
{
    if (lines_)
        lines_->clear();
}

QString TrafficLog::stamped(const QString& text)
{
    const QString time = timeText(Clock::now());
    QString line;
    line.reserve(text.size() + 12 + time.size());
    line += text;
    line += QLatin1String("            ");
    line += time;
    return line;
}
