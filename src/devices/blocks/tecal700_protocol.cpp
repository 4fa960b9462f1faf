#include "devices/blocks/tecal700_protocol.h"

#include "devices/common/codecs/reply_values.h"
#include "platform/number_text.h"

#include <cmath>

namespace Tecal700Protocol {

QByteArray startBytes()
{
    return QByteArray(6, Etx);
}

QByteArray queryFrame(int step)
{
    static const char letters[] = {'I', 's', 'A'};
    return Stx + QByteArray(1, letters[step == 1 || step == 2 ? step : 0]) + QByteArray(8, '0') + Etx;
}

int rowOfStep(int step)
{
    return step == 1 || step == 2 ? step : 0;
}

bool answers(const QString& line, int step)
{
    const QString text = line.trimmed();
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    return equals < 0 || text.left(equals) == QString::fromLatin1(queryFrame(step).mid(1, 1));
}

int nextStep(int step)
{
    return step == 1 ? 2 : 1;
}

qint64 setpointHundredths(double setpoint)
{
    // Truncate the decimal digits, not the binary product: 10.03 * 100 is 1002.999...
    // in binary. Rounded to millionths first, the cut falls where the text shows it.
    const qint64 millionths = std::llround(setpoint * 1e6);
    return millionths / 10000;
}

QByteArray setpointDigits(double setpoint)
{
    const auto n = quint32(setpointHundredths(setpoint));
    QByteArray digits;
    for (int byte = 0; byte < 4; ++byte)
        digits += QByteArray::number((n >> (8 * byte)) & 0xFF, 16).rightJustified(2, '0').toUpper();
    return digits;
}

QByteArray setpointFrame(const QByteArray& digits)
{
    return Stx + ("S" + digits) + Etx;
}

SetpointPreparation prepareSetpoint(const QString& edit1Text)
{
    double value = 0;
    if (!parseNumber(edit1Text, value))
        return {{}, invalidSetpointText};
    if (!(value >= lowestSetpoint && value <= highestSetpoint))
        return {{}, setpointRangeText};
    return {setpointDigits(value), {}};
}

int replyLength(const QByteArray& sofar)
{
    if (!sofar.endsWith('\n'))
        return 0;
    const qsizetype kept = sofar.size() - sofar.count('\0') - sofar.count('\r');
    return kept > 5 ? int(sofar.size()) : 0;
}

QByteArray replyLine(const QByteArray& reply)
{
    QByteArray line = reply;
    // 0xFF is a glitch on the line, never part of an answer: glued to the head of one (after
    // a short line the rule keeps), it would make the answer unreadable.
    line.removeIf([](char byte) { return byte == '\0' || byte == '\r' || byte == '\xFF'; });
    if (line.endsWith('\n'))
        line.chop(1);
    return line;
}

std::optional<double> lineValue(const QByteArray& line)
{
    const qsizetype equals = line.indexOf('=');
    double value = 0;
    if (!parseNumber(withLocaleDecimal(QString::fromLatin1(equals < 0 ? line : line.mid(equals + 1))), value))
        return std::nullopt;
    return value / 100;
}

}
