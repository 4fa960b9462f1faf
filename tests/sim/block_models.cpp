/*
 * Plays the instrument side of several dry blocks. requestLength measures the first whole request
 * in the pending bytes, and answerRequest decodes it and returns the reply, empty for silence.
 * Queries read the shared setpoint and temperature, while set commands go through tookSetpoint or
 * takeSetpoint. The setpoint is taken before acknowledges is looked at, so a set that gets no
 * reply still counts.
 */
#include "sim/block_models.h"

#include "devices/blocks/jofra_protocol.h"
#include "devices/common/codecs/modbus_rtu.h"
#include "sim/stx_etx_requests.h"

#include <algorithm>
#include <cmath>
#include <optional>

// ---------------------------------------------------------------- Jofra ETC/CTC

qsizetype JofraInstrument::requestLength(const QByteArray& pending) const
{
    // With no EOT yet, indexOf gives -1 and the sum is 0: no whole request. An EOT at index 6
    // gives 7, the length with the EOT included.
    return pending.indexOf(JofraProtocol::Eot) + 1;
}

QByteArray JofraInstrument::reply(quint8 command, const QByteArray& data) const
{
    // The check is spoiled before stuffing, so a changed byte that needs an escape still gets one
    // and the frame still ends where it should.
    QByteArray frame = JofraProtocol::unstuffedFrame(command, data);
    if (corruptCrc)
        frame[frame.size() - 1] = char(frame.back() ^ 0x01);
    return JofraProtocol::stuffed(frame);
}

QByteArray JofraInstrument::answerRequest(const QByteArray& request)
{
    using namespace JofraProtocol;
    const Frame frame = parseFrame(request);
    if (frame.verdict != Frame::Verdict::Accepted) {
        ++refused;
        return {};
    }
    switch (frame.command) {
    case Poll:
        // The counted answers are tested first, and while they last polls_ does not advance, so
        // the alternation later resumes where it stood. Alternation starts with both values, at
        // polls_ 0.
        if (oneValueAnswers > 0 || (oneValueInTurn && polls_++ % 2 == 1)) {
            // The floor of 0 matters when the turn, not the counter, led here.
            oneValueAnswers = std::max(oneValueAnswers - 1, 0);
            return reply(SingleValue, ModbusRtu::floatBytes(float(temperature)));
        }
        return reply(Poll, ModbusRtu::floatBytes(float(setpoint)) + ModbusRtu::floatBytes(float(temperature)));
    case SetTemperature:
        // Data without a float leaves the setpoint as it was, but the frame is still acknowledged.
        if (const auto value = ModbusRtu::floatAt(frame.data, 0))
            tookSetpoint(*value);
        return acknowledges ? reply(SetTemperature, {}) : QByteArray();
    case Start:
        return acknowledges ? reply(Start, {}) : QByteArray();
    default:
        return {};
    }
}

// ---------------------------------------------------------------- Tecal 700

namespace {

QByteArray hundredths(double value)
{
    // Rounds to the nearest whole hundredth instead of cutting off: 25.5 becomes "2550".
    return QByteArray::number(std::llround(value * 100));
}

}

qsizetype Tecal700Instrument::requestLength(const QByteArray& pending) const
{
    return stxEtxRequestLength(pending);
}

QByteArray Tecal700Instrument::answerRequest(const QByteArray& request)
{
    const QByteArray text = stxEtxRequestText(request);
    // Queries are the letter and eight zeros, nine characters in full. Case matters: "s" reads the
    // setpoint, "S" sets it.
    if (text == "I00000000")
        return QByteArray(identification) + "\r\n";
    if (text == "s00000000")
        return "s=" + hundredths(setpoint) + "\r\n";
    if (text == "A00000000")
        return "A=" + hundredths(temperature) + "\r\n";
    if (text.size() != 9 || !text.startsWith('S'))
        return {};
    // Each pair of hexadecimal digits is one byte, the lowest first: "SC4090000" gives 0xC4 +
    // (0x09 << 8) = 196 + 2304 = 2500, so 25.0. A pair that is not hexadecimal drops the request
    // before the setpoint changes.
    quint32 n = 0;
    for (int byte = 0; byte < 4; ++byte) {
        bool ok = false;
        n |= text.mid(1 + 2 * byte, 2).toUInt(&ok, 16) << (8 * byte);
        if (!ok)
            return {};
    }
    tookSetpoint(n / 100.0);
    return acknowledges ? "S=" + QByteArray::number(n) + "\r\n" : QByteArray();
}

// ---------------------------------------------------------------- text blocks

namespace {

// The WIKA has no terminator because requestLength cuts its frames by STX and ETX instead.
QByteArray terminatorOf(TextBlockInstrument::Model model)
{
    switch (model) {
    case TextBlockInstrument::Model::AslB:
        return "*";
    case TextBlockInstrument::Model::WikaCtd9300:
        return {};
    default:
        return "\r\n";
    }
}

QByteArray twoDecimals(double value)
{
    return QByteArray::number(value, 'f', 2);
}

// Four digits and the code of the sign and decimals.
QByteArray aslValue(double value)
{
    // Rounding comes before the choice of format: 999.96 rounds to 10000 tenths, which no longer
    // fits four digits, so it goes out as "1000" with code 0. 25.1 gives "02511" and -25.1 gives
    // "02516".
    const double tenths = std::round(std::fabs(value) * 10);
    const bool oneDecimal = tenths < 10000;
    const auto digits = qint64(oneDecimal ? tenths : std::round(std::fabs(value)));
    const char code = char('0' + (oneDecimal ? 1 : 0) + (value > 0 ? 0 : 5));
    return QByteArray::number(digits).rightJustified(4, '0').right(4) + code;
}

// Four digits and a code back to the value; none for a malformed text.
std::optional<double> aslSetpoint(const QByteArray& digitsAndCode)
{
    bool ok = false;
    const int digits = digitsAndCode.left(4).toInt(&ok);
    const int code = digitsAndCode.size() == 5 ? digitsAndCode.at(4) - '0' : -1;
    // Codes 0 to 3 are the number of decimals, 5 to 8 the same for a negative value: "15001" is
    // 150.0 and "02506" is -25.0. A text that is not five characters long has code -1 and is
    // refused here.
    if (!ok || code < 0 || code > 8 || code == 4)
        return std::nullopt;
    const double value = digits / std::pow(10.0, code % 5);
    return code >= 5 ? -value : value;
}

}

// The base is built before model_, so the terminator has to come from the parameter.
TextBlockInstrument::TextBlockInstrument(Model model) : SetpointInstrument(terminatorOf(model)), model_(model) {}

qsizetype TextBlockInstrument::requestLength(const QByteArray& pending) const
{
    if (model_ == Model::WikaCtd9300)
        return stxEtxRequestLength(pending);
    // The bare "T" has no line end, so waiting for the terminator would leave it unanswered.
    if (model_ == Model::Techne && pending.startsWith('T'))
        return 1;
    return SetpointInstrument::requestLength(pending);
}

QByteArray TextBlockInstrument::answerRequest(const QByteArray& request)
{
    switch (model_) {
    case Model::Selbryn:
        return selbryn(request);
    case Model::AslB:
        return aslB(request);
    case Model::Techne:
        return techne(request);
    case Model::DruckDbc:
        return druck(request);
    case Model::WikaCtd9300:
        return wika(request);
    }
    return {};
}

QByteArray TextBlockInstrument::selbryn(const QByteArray& request)
{
    // Padding only lengthens: a text already longer than nine characters goes out whole.
    const auto value = [](double v) { return (" " + QByteArray::number(v, 'f', 3)).leftJustified(9, ' '); };
    if (request == "\x02GT")
        return "GT = " + value(temperature) + "\r\n";
    if (request == "\x02PG")
        return "PG " + value(setpoint) + "\r\n";
    // takeSetpoint stands first in the condition so that it runs even when acknowledging is off.
    // The prefix includes the "0", which leaves "+150.00000" as the number.
    if (takeSetpoint(request, "\x02ST0") && acknowledges)
        return "OK\r\n";
    return {};
}

QByteArray TextBlockInstrument::aslB(const QByteArray& request)
{
    // A reply ends in "*"; the line end after it is left for the next reply to begin with.
    if (request == "L01S?")
        return (bareReplies ? QByteArray() : QByteArray("L01S:")) + aslValue(setpoint) + "0*\r\n";
    if (request == "L01M?")
        return (bareReplies ? QByteArray() : QByteArray("L01M:")) + aslValue(temperature) + "0*\r\n";
    if (request.startsWith("L01S#")) {
        // A malformed value changes nothing and gets no echo. The request arrives here without its
        // "*", so the echo puts it back.
        const auto value = aslSetpoint(request.mid(5));
        if (value)
            tookSetpoint(*value);
        return value && acknowledges ? request + "*" : QByteArray();
    }
    // The confirmation changes nothing, as "L01S#" has already taken the setpoint.
    if (request == "L01SI" && acknowledges)
        return request + "*";
    return {};
}

QByteArray TextBlockInstrument::techne(const QByteArray& request)
{
    if (request == "T")
        return "TB" + twoDecimals(temperature) + "\r\n";
    // The first letter is itself the prefix, so both spellings share one path.
    if ((request.startsWith('o') || request.startsWith('S')) && takeSetpoint(request, request.left(1)))
        return request + "\r\n";
    return {};
}

QByteArray TextBlockInstrument::druck(const QByteArray& request)
{
    // Only replies lose the address; requests must carry "*00" in either mode.
    const QByteArray address = bareReplies ? QByteArray() : QByteArray("*00");
    if (request == "*00SN?")
        return address + "SN=" + QByteArray(druckSerialNumber) + "\n\r";
    if (request == "*00OP?")
        return address + "OP=" + twoDecimals(setpoint) + "\n\r";
    if (request == "*00OR?")
        return address + "OR=" + twoDecimals(temperature) + "\n\r";
    if (takeSetpoint(request, "*00OP=") && acknowledges)
        return (bareReplies ? request.mid(3) : request) + "\n\r";
    return {};
}

QByteArray TextBlockInstrument::wika(const QByteArray& request)
{
    const QByteArray text = stxEtxRequestText(request);
    const auto framed = [](const QByteArray& reply) { return '\x02' + reply + '\x03'; };
    if (text == "O1")
        return framed(text);
    // Only "s" polls advance the counter, so a client needs two of them to see both values,
    // whatever it sends in between.
    if (text == "s")
        return framed(wikaPolls_++ % 2 == 0 ? "s" + twoDecimals(setpoint) : "mB " + twoDecimals(temperature));
    if (takeSetpoint(text, "S") && acknowledges)
        return framed(text);
    return {};
}
