#include "devices/blocks/asl_b_protocol.h"

#include "devices/common/codecs/reply_values.h"
#include "platform/number_text.h"

#include <algorithm>
#include <cmath>

namespace AslBProtocol {

std::optional<QByteArray> setpointCommand(double x)
{
    auto digits = fixedPointSetpoint(QStringLiteral("000.0"), std::fabs(x));
    if (!digits)
        return std::nullopt;
    digits->replace(".", "");
    if (digits->size() > 4)
        return std::nullopt;
    return "L01S#" + *digits + (x > 0 ? "1" : "6") + "*";
}

QString decodeReply(const QString& reply)
{
    if (reply.contains(QLatin1Char('?')))
        return QStringLiteral("-1000");
    const qsizetype length = reply.size();
    if (length < 6)
        return QStringLiteral("error");
    const int code = reply.at(length - 2).digitValue();
    if (code < 0 || code == 4 || code > 8)
        return QStringLiteral("-1000");
    double value = 0;
    if (!parseNumber(withLocaleDecimal(reply.mid(length - 6, 4)), value))
        return QStringLiteral("-1000");
    value /= std::pow(10.0, code < 4 ? code : code - 5);
    if (code >= 5 && value != 0)
        value = -value;
    return formatGeneral(value);
}

QString replyText(const QString& reply)
{
    const QString text = reply.mid(reply.indexOf(QLatin1Char(':')) + 1);
    return text.chopped(std::min<qsizetype>(2, text.size()));
}

bool namesQuery(const QString& reply)
{
    const QString text = reply.trimmed();
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    for (const QByteArray* query : {&setpointQuery, &measureQuery})
        if (text.left(colon) == QString::fromLatin1(query->left(query->indexOf('?'))))
            return true;
    return false;
}

bool answers(const QString& reply, const QByteArray& query)
{
    const QString text = reply.trimmed();
    if (text.contains(QLatin1Char('#')) || text == QString::fromLatin1(confirmSetpoint.chopped(1)))
        return false;
    const QString name = QString::fromLatin1(query.left(query.indexOf('?')));
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon >= 0)
        return text.left(colon) == name;
    // Without a name: a query of ours coming back is no answer at all; a "?" is the block's
    // "no reading"; anything else must be a bare reading, the digits and code before the last
    // character. Taken for the answer, an empty or noise line would send the next query, and
    // the answer under way would be filed under it.
    if (text.startsWith(name.left(3)))
        return false;
    if (text.contains(QLatin1Char('?')))
        return true;
    if (text.size() < 6)
        return false;
    const QString code = text.right(6).left(5);
    return std::all_of(code.begin(), code.end(), [](QChar c) { return c.isDigit(); });
}

}
