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
// For a reply cut out of the line byte by byte: its length once its first bytes have come,
// 0 while that cannot be told, or -n when the first n bytes begin no reply and are dropped.
// A reply to "a" or "b" begins with that letter: a byte before it is line noise, and the
// letter met twice is the request's echo ahead of its reply (no value the instrument shows
// begins with that byte).
int framedLength(Request request, const QByteArray& sofar);

// The text of the identification reply from its second character on.
QString identification(const QByteArray& reply);
// The values of channels A and B in a 9-byte reply, formatted "0.00" with the locale
// separator; "-1000" for a value that cannot be shown as a number.
std::pair<QString, QString> channelTexts(const QByteArray& reply);

}
