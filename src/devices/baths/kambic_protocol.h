#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The Kambic bath's ASCII protocol: "TXD" asks for its temperatures, "SETTEMP=" and a
// value with two decimals and "." sets it; every command ends with LF.
namespace KambicProtocol {

const QByteArray poll = QByteArrayLiteral("TXD\n");

// The two reply formats of the bath's firmware: "T=37.02 Tset=37.00 PWR=..." (New)
// and "Tm=37.001 Ts=37.0" with CR LF (Old).
enum class ReplyFormat { New, Old };

struct Temperatures {
    QString measured;
    QString set;
};
// The two value texts cut from between the reply's markers, spaces removed and "."
// read as the locale's decimal separator. A marker that is missing leaves what its
// cut gives: nothing, or the reply up to the other marker.
Temperatures temperatures(const QString& reply, ReplyFormat format);

// "SETTEMP=" + the value with two decimals + LF; none when the text is no number.
std::optional<QByteArray> setpointCommand(const QString& text);

}
