#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The text of a channel's reading as multi-channel instruments answer ("A0,23.456":
// the channel's name, then its value), and the walk through a window's channel list.
namespace ChannelReadingText {

// Channel units: 0 Celsius, 1 Fahrenheit, 2 Kelvin, 3 probe output.
constexpr int probeOutput = 3;
QString unitsText(int units);   // "C", "F", "K", "Probe"

// The value field of a reply ("A0,23.456" gives "23.456"; a reply without a comma is all value).
QString valueField(const QString& reply);
// The value as the grid shows it: locale decimal separator, "-1000" for a text that is
// no number or longer than 11 characters.
QString storedValue(const QString& valueField);
// The first channel, in list order, whose name occurs in the reply; otherwise `current`.
int channelNamedIn(const QStringList& names, const QString& reply, int current);
// The next logged channel after `current`, from the start again past the last; 0 when none is.
int nextLogged(int current, int count, const std::function<bool(int)>& logged);
int firstLogged(int count, const std::function<bool(int)>& logged);

}
