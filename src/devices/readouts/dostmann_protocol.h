#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

// The byte commands of the Dostmann ATP4200 and DDM1000 thermometers. Each command
// but "channel off" is answered by a reply of a length known from the command: the
// serial number (16 bytes), the channel count (1 byte), an acknowledgement (1 byte)
// or a reading (a status byte, then an IEEE single least significant byte first).
namespace DostmannProtocol {

constexpr char ack = 0x06;
constexpr char nak = 0x15;

// The commands in the order a start sends them; after a reading the cycle goes on
// with the next channel's ChannelOn.
enum Step { SerialNumber, ChannelCount, ChannelOn, SetUnit, ReadChannel, stepCount };

QByteArray serialNumberRequest();
QByteArray channelCountRequest();
QByteArray channelOn(int channel);
// Not answered.
QByteArray channelOff(int channel);
QByteArray setUnit(int unitCode);
QByteArray readChannel(int channel);

// The whole length of the reply to a step's command, judged from its first bytes:
// a read refused with a lone NAK is 1 byte, any other read 5.
int replyLength(Step step, const QByteArray& sofar);
// The poll timer's interval while the reply to a step's command is awaited.
int intervalMs(Step step);

// A reading reply that is a lone NAK: the instrument refused the read.
bool refusedRead(const QByteArray& reply);
// Whether a complete reply answers a read: a refusal, or ACK with the value. Any other
// status byte (noise, a reply out of step) carries no reading.
bool answersRead(const QByteArray& reply);
// The value text of a 5-byte reading reply: the single formatted "0.0000" with the
// locale separator; `belowRange` for a value below -274 or NaN; "-1000" for a value
// that cannot be shown as a number (an infinity) or a reply too short to hold one.
QString readingText(const QByteArray& reply, const QString& belowRange);

// The instrument's unit codes: 0 ohms, 1 Celsius, 2 Kelvin, 3 Fahrenheit.
QString unitText(int unitCode);
// The instrument's code of a units-dialog choice (0 Celsius, 1 Fahrenheit, 2 Kelvin,
// 3 probe output); -1 for no choice.
int unitCodeOfChoice(int choice);

// The ATP4200's channel rows after its channel-count reply: "Ch A" and "Ch B" on
// channels 0 and 1 without a multiplexer (a count of 2 or less), else "Ch A" on
// channel 0 and "MUX 1" to "MUX count-1" on channels 2 to count.
struct ChannelRows {
    QStringList names;
    std::vector<int> channels;   // the channel byte of each row, from row 1
    bool multiplexer = false;
};
ChannelRows channelRows(int count);

}
