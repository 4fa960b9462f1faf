#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The Druck DBC dry block: addressed ASCII commands "*00..." ended by CR LF; each
// reply carries its value after "=" and ends with LF followed by CR.
namespace DruckDbcProtocol {

// The query of a poll step: 0 serial number (once), 1 setpoint, 2 block temperature.
QByteArray query(int step);
// The grid row a step's reply is stored in, 0 for the serial number.
int rowOfStep(int step);
// The step after a reply: 0, then 1 and 2 in turn.
int nextStep(int step);

// The command is built in a 51-byte buffer with a closing zero.
constexpr int commandLimit = 50;
// "*00OP=" + Edit1's text with "." for the locale separator + CR LF ("37,5" under a
// comma locale gives *00OP=37.5); none when the text is no number or does not fit.
std::optional<QByteArray> setpointCommand(const QString& edit1Text);

// The window's reply rule: complete when the last two bytes kept are LF then CR
// (spaces are not kept); CR LF never completes. The length held so far, 0 while
// incomplete.
int replyLength(const QByteArray& sofar);
// The value of a reply: spaces removed, the text after the first "=" (from the start
// when there is none) up to the first LF, "." read as the locale separator.
QString replyValue(const QByteArray& reply);
// Whether a reply answers the query of a step: one that names a query before its "="
// names that step's by its two letters, with the address or without ("*00OR=31.25",
// "OR=31.25"); one that names none is read from its start. So the block's answer to a
// setpoint ("*00OP=37.5") never passes for the block temperature.
bool answers(const QString& reply, int step);

}
