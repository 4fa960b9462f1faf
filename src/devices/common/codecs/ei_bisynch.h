#pragma once

#include <QByteArray>
#include <QString>

// EI-Bisynch: ASCII frames that read and write two-letter parameters of an
// instrument at a four-digit address (group digit twice, unit digit twice).
namespace EiBisynch {

constexpr char Stx = 0x02;
constexpr char Etx = 0x03;
constexpr char Eot = 0x04;
constexpr char Enq = 0x05;
constexpr char Ack = 0x06;
constexpr char Nak = 0x15;
// Group 0, unit 1.
inline constexpr char defaultAddress[] = "0011";

// The exclusive-or of the bytes.
char bcc(const QByteArray& bytes);
// EOT, address, mnemonic, ENQ.
QByteArray poll(const QByteArray& mnemonic, const QByteArray& address = defaultAddress);
// EOT, address, STX, mnemonic, value, ETX, and the BCC of everything after STX.
QByteArray write(const QByteArray& mnemonic, const QByteArray& value, const QByteArray& address = defaultAddress);

// Whether a reply STX, mnemonic, value, ETX, BCC carries the BCC of its bytes after STX.
bool bccMatches(const QByteArray& frame);
// The texts of a reply STX, mnemonic, value, ETX, BCC (the BCC is not checked).
struct ReplyTexts {
    QString mnemonicAndValue;
    QString value;
};
ReplyTexts replyTexts(const QByteArray& frame);

}
