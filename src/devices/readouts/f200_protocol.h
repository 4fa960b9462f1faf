#pragma once

#include <QString>

// The ASL F200's measurement conversation: "MEASURE:CHANNEL? n" asks channel n, and the
// answer is a line "channel,value, units" ("2,+12.3456, CEL").
namespace F200Protocol {

QString measureCommand(int channel);
bool isMeasureCommand(const QString& command);

struct Reading {
    QString channel;   // the reply's first character
    QString rest;      // the reply after its first comma
    QString value;     // locale separator; "-1000" when it is no number
    QString units;     // three characters, one after the second comma
};
Reading parseReply(const QString& reply);

}
