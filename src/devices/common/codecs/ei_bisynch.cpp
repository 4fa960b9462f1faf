/*
 * Builds EI-Bisynch polls and writes, and checks and cuts up replies, with one bcc for both
 * directions.
 */
#include "devices/common/codecs/ei_bisynch.h"

#include <algorithm>

namespace EiBisynch {

char bcc(const QByteArray& bytes)
{
    char check = 0;
    for (char byte : bytes)
        check ^= byte;
    return check;
}

QByteArray poll(const QByteArray& mnemonic, const QByteArray& address)
{
    return Eot + address + mnemonic + Enq;
}

QByteArray write(const QByteArray& mnemonic, const QByteArray& value, const QByteArray& address)
{
    const QByteArray checked = mnemonic + value + Etx;
    return Eot + address + Stx + checked + bcc(checked);
}

bool bccMatches(const QByteArray& frame)
{
    const qsizetype n = frame.size();
    // The n - 2 bytes from index 1 leave out STX and the BCC itself.
    return n >= 3 && bcc(frame.mid(1, n - 2)) == frame.at(n - 1);
}

ReplyTexts replyTexts(const QByteArray& frame)
{
    const qsizetype n = frame.size();
    // STX, ETX and BCC take three bytes, the mnemonic two more. The clamp matters because mid()
    // with a negative length runs to the end.
    return {QString::fromLatin1(frame.mid(1, std::max<qsizetype>(n - 3, 0))),
            QString::fromLatin1(frame.mid(3, std::max<qsizetype>(n - 5, 0)))};
}

}
