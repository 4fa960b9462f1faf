/*
 * Plays several dry blocks whose short text commands differ in framing, number format and
 * acknowledgement. The model fixed at construction picks the terminator, the way requestLength()
 * cuts the incoming bytes, and the function that answers. All of them share the temperature and
 * setpoint of the base class, and report a taken setpoint through takeSetpoint() or
 * tookSetpoint(), so that its extra answers work for each model.
 */
#include "sim/text_block_simulator.h"

#include "sim/stx_etx_requests.h"

#include <cmath>

namespace {

QByteArray terminatorOf(TextBlockSimulator::Model model)
{
    switch (model) {
    case TextBlockSimulator::Model::AslB:
        return "*";
    case TextBlockSimulator::Model::WikaCtd9300:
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
    // One decimal is kept while the tenths fit in four digits: 25.3 becomes "02531" and -25.3
    // becomes "02536". From 1000 up whole degrees are sent, so 1234.2 becomes "12340".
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
    // Any length but five gives code -1, which is refused below.
    const int code = digitsAndCode.size() == 5 ? digitsAndCode.at(4) - '0' : -1;
    // Codes 0 to 3 count the decimals of a positive value and 5 to 8 those of a negative one; 4
    // belongs to neither.
    if (!ok || code < 0 || code > 8 || code == 4)
        return std::nullopt;
    // "02536" has code 6: one decimal and a minus sign, so 253 becomes -25.3.
    const double value = digits / std::pow(10.0, code % 5);
    return code >= 5 ? -value : value;
}

}

TextBlockSimulator::TextBlockSimulator(Model model, double temperature, double setpoint)
    : SetpointSimulator(terminatorOf(model), temperature, setpoint), model_(model)
{
}

TextBlockSimulator::~TextBlockSimulator()
{
    stop();
}

void TextBlockSimulator::setAcknowledges(bool on)
{
    update([&] { acknowledges_ = on; });
}

qsizetype TextBlockSimulator::requestLength(const QByteArray& pending, const QByteArray& terminator)
{
    if (model_ == Model::WikaCtd9300)
        return stxEtxRequestLength(pending);
    // The temperature poll is a bare "T" with no line end. Waiting for the terminator would leave
    // it unanswered, or join it to the next command.
    if (model_ == Model::Techne && pending.startsWith('T'))
        return 1;
    return PtySimulator::requestLength(pending, terminator);
}

QByteArray TextBlockSimulator::answerRequest(const QByteArray& request)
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

QByteArray TextBlockSimulator::selbryn(const QByteArray& request)
{
    // Pads to nine characters with a leading space: 25 becomes " 25.000" and two spaces.
    const auto value = [](double v) { return (" " + QByteArray::number(v, 'f', 3)).leftJustified(9, ' '); };
    if (request == "\x02GT")
        return "GT = " + value(temperature_) + "\r\n";
    if (request == "\x02PG")
        return "PG " + value(setpoint_) + "\r\n";
    // takeSetpoint() stands first so that the setpoint is taken even when acknowledgements are
    // off; the other models that use this test rely on the same order.
    if (takeSetpoint(request, "\x02ST0") && acknowledges_)
        return "OK\r\n";
    return {};
}

QByteArray TextBlockSimulator::aslB(const QByteArray& request)
{
    // A reply ends in "*"; the line end after it is left for the next reply to begin with.
    if (request == "L01S?")
        return "L01S:" + aslValue(setpoint_) + "0*\r\n";
    if (request == "L01M?")
        return "L01M:" + aslValue(temperature_) + "0*\r\n";
    if (request.startsWith("L01S#")) {
        // Five characters are expected after the prefix: "L01S#02531" sets 25.3. A malformed value
        // changes nothing and gets no answer.
        const auto value = aslSetpoint(request.mid(5));
        if (value)
            tookSetpoint(*value);
        return value && acknowledges_ ? request + "*" : QByteArray();
    }
    // Acknowledged by an echo, but no state changes.
    if (request == "L01SI" && acknowledges_)
        return request + "*";
    return {};
}

QByteArray TextBlockSimulator::techne(const QByteArray& request)
{
    if (request == "T")
        return "TB" + twoDecimals(temperature_) + "\r\n";
    // Either letter sets the setpoint and serves as its own prefix. The echo does not depend on
    // acknowledges_.
    if ((request.startsWith('o') || request.startsWith('S')) && takeSetpoint(request, request.left(1)))
        return request + "\r\n";
    return {};
}

QByteArray TextBlockSimulator::druck(const QByteArray& request)
{
    if (request == "*00SN?")
        return "*00SN=" + QByteArray(druckSerialNumber) + "\n\r";
    if (request == "*00OP?")
        return "*00OP=" + twoDecimals(setpoint_) + "\n\r";
    if (request == "*00OR?")
        return "*00OR=" + twoDecimals(temperature_) + "\n\r";
    if (takeSetpoint(request, "*00OP=") && acknowledges_)
        return request + "\n\r";
    return {};
}

QByteArray TextBlockSimulator::wika(const QByteArray& request)
{
    const QByteArray text = stxEtxRequestText(request);
    const auto framed = [](const QByteArray& reply) { return '\x02' + reply + '\x03'; };
    if (text == "O1")
        return framed(text);
    // The same poll gives setpoint and temperature in turn, so a reader needs two polls to get
    // both and must tell them apart by the "s" or "mB " in front.
    if (text == "s")
        return framed(wikaPolls_++ % 2 == 0 ? "s" + twoDecimals(setpoint_) : "mB " + twoDecimals(temperature_));
    if (takeSetpoint(text, "S") && acknowledges_)
        return framed(text);
    return {};
}
