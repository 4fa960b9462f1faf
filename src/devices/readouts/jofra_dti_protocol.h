#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>

// The Jofra DTI-1000 reference thermometer: one request byte each, answered by a
// reply of fixed length. "h" brings the 33-byte identification; "a" and "b" bring
// 9 bytes, a first byte and the channel A and B values as IEEE singles, most
// significant byte first ("a" the resistances, "b" the temperatures).
namespace JofraDtiProtocol {

// The requests, numbered as the window steps through them.
enum Request { ChannelsA = 0, ChannelsB = 1, Identification = 3 };

QByteArray request(Request request);
int replyLength(Request request);

// The text of the identification reply from its second character on.
QString identification(const QByteArray& reply);
// The values of channels A and B in a 9-byte reply, formatted "0.00" with the locale
// separator; "-1000" for a value that cannot be shown as a number.
std::pair<QString, QString> channelTexts(const QByteArray& reply);

}
