/*
 * Holds the F250's command texts and its reading line as plain functions without state.
 * channelList gives the entries in grid order, each with the switch command that unitCommand and
 * inputSelection complete to a measurement, and parseReply cuts an answer by position from both
 * ends.
 */
#include "devices/readouts/f250_protocol.h"

#include "devices/common/codecs/reply_values.h"
#include "platform/number_text.h"

namespace F250Protocol {

namespace {

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

}

// A side without a box still has one entry, its channel 00. BoxOnA with 16 channels gives SA00 to
// SA15 and then SB00, 17 entries, with SA00 and SB00 logged.
std::vector<Channel> channelList(Configuration configuration, int boxA, int boxB)
{
    const bool onA = configuration == Configuration::BoxOnA || configuration == Configuration::BoxesOnAAndB;
    const bool onB = configuration == Configuration::BoxOnB || configuration == Configuration::BoxesOnAAndB;
    std::vector<Channel> list;
    auto side = [&list](const QString& input, int channels) {
        for (int channel = 0; channel < channels; ++channel)
            list.push_back({QStringLiteral("S") + input + twoDigits(channel), 3, channel == 0});
    };
    side(QStringLiteral("A"), onA ? boxA : 1);
    side(QStringLiteral("B"), onB ? boxB : 1);
    list.front().unitCode = 0;
    return list;
}

QString unitCommand(int unitCode)
{
    // The digits do not follow the codes: 1 goes out as U2 and 2 as U1.
    switch (unitCode) {
    case 0:
        return QStringLiteral("U0");
    case 1:
        return QStringLiteral("U2");
    case 2:
        return QStringLiteral("U1");
    case 3:
        return QStringLiteral("U3");
    default:
        return {};
    }
}

QString inputSelection(const QString& switchCommand)
{
    return switchCommand.contains(QLatin1Char('A')) ? QStringLiteral("MI") : QStringLiteral("MJ");
}

Reading parseReply(const QString& reply)
{
    Reading r;
    const qsizetype length = reply.size();
    r.input = reply.left(1);
    // Limited to what follows the input letter, so a one-character line gives an empty channel.
    // Below, "0:" becomes "10" and "0?" becomes "15".
    r.channel = reply.right(std::min<qsizetype>(2, std::max<qsizetype>(length - 1, 0)));
    // Box channels 10 to 15 come as "0" and the characters after "9".
    if (r.channel.size() == 2 && r.channel.at(0) == QLatin1Char('0') && r.channel.at(1) >= QLatin1Char(':')
        && r.channel.at(1) <= QLatin1Char('?'))
        r.channel = QStringLiteral("1") + QChar(r.channel.at(1).unicode() - ':' + '0');
    const bool errorValue = length > 1 && reply.at(1) == QLatin1Char('E');
    // The last three characters are the unit letter and the channel: "A+12.345C03" has 11, so 7
    // from position 1 give "+12.345".
    r.value = withLocaleDecimal(reply.mid(1, errorValue ? 3 : std::max<qsizetype>(length - 4, 0)));
    // Any "E" left in the value counts as an error, so a number in exponent form would be shown
    // missing too.
    if (r.value.contains(QLatin1Char('E')))
        r.value = formatGeneral(missingReading);
    if (length >= 4) {
        const QChar letter = reply.at(length - 3);
        switch (letter.unicode()) {
        case 'E':
            r.unitText = QStringLiteral("Error");
            break;
        case 'C':
            r.unitText = QStringLiteral("CEL");
            break;
        case 'F':
            r.unitText = QStringLiteral("FAR");
            break;
        case 'K':
            r.unitText = QStringLiteral("KEL");
            break;
        case 'R':
            r.unitText = QStringLiteral("OHM");
            break;
        default:
            r.unitText = letter;
            break;
        }
    }
    return r;
}

}
