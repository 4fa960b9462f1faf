#include "devices/readouts/hart1529_window.h"

#include "devices/common/engine/command_chain.h"
#include "devices/common/codecs/reply_values.h"
#include "devices/window_class_registration.h"
#include "forms/label.h"
#include "forms/panel.h"
#include "forms/string_grid.h"
#include "forms/timer.h"
#include "platform/number_text.h"

namespace {

constexpr int channels = 4;
constexpr int probeOutput = 3;
constexpr int commandGapMs = 50;

QStringList channelNames()
{
    QStringList names;
    for (int n = 1; n <= channels; ++n)
        names << QStringLiteral("CH %1").arg(n);
    return names;
}

// The comma-separated fields of a reading; a comma at the end adds no empty field.
QStringList fieldsOf(const QString& reply)
{
    QStringList fields = reply.split(QLatin1Char(','));
    if (reply.endsWith(QLatin1Char(',')))
        fields.removeLast();
    return fields;
}

const QString measureQuery = QStringLiteral("MEAS? ");
const QString probeQuery = QStringLiteral("SENS");

// A probe-output query asks for the raw value alone.
bool asksProbeOutput(const QString& query)
{
    return query.startsWith(probeQuery);
}

}

THART1529Window::THART1529Window()
    : ReadoutWindow(QStringLiteral("THART1529Window"), QStringLiteral("HART 1529"), ReadoutNames::hart())
{
    serialSetup_.line = {2400, 8, 'N', 1};
    talkHartLines();
    cycle_.startKeepsStep = true;
    readingRows_ = channels;
    trendEvery_ = 0;
    handOverEveryReply_ = false;
    logStyle_.commands = TrafficLogStyle::Commands::None;
    watchHartIdentification();
    Timer1->setInterval(2000);

    Panel* answers = addAnswerStrip(64);
    Label16 = addAnswerLabel(answers, QStringLiteral("Label16"), 8, 4);
    Label1 = addAnswerLabel(answers, QStringLiteral("Label1"), 8, 24);
    Label2 = addAnswerLabel(answers, QStringLiteral("Label2"), 8, 44);
    Label2->setCaption(QStringLiteral("Reading Channel: "));
    Label196->setParent(answers);
    Label196->setBounds(120, 44, 40, 16);
    Label196->show();
    StringGrid2 = new StringGrid(answers, QStringLiteral("StringGrid2"));
    StringGrid2->setColCount(2);
    StringGrid2->setRowCount(11);
    StringGrid2->setBounds(200, 2, 200, 60);
    FormCreate();
}

void THART1529Window::unitsApplied()
{
    bool channelOk = false;
    bool codeOk = false;
    const int channel = ChannelLabel->caption().toInt(&channelOk);
    const int code = UnitLabel->caption().toInt(&codeOk);
    // -1 (Cancel) stops the channel's unit commands.
    if (channelOk && codeOk && channel >= 0 && channel < channels && code >= -1 && code <= probeOutput)
        ChannelUnits[std::size_t(channel)] = code;
}

void THART1529Window::prepareStart()
{
    ReadoutWindow::prepareStart();
    ChannelUnits.assign(channels, 0);
    showChannelRows(channelNames(), channels);
}

void THART1529Window::startCycle()
{
    CommandChain start;
    start.send(QStringLiteral("FORM:STAM ON")).wait(commandGapMs);
    start.send(QStringLiteral("ROUT:SCAN 1,2,3,4")).wait(commandGapMs);
    start.request(QStringLiteral("*IDN?")).call([this] { Timer1->setEnabled(true); }).run(session());
}

void THART1529Window::query(bool probeOutputAsData)
{
    static const char* const unitCommands[] = {"UNIT:TEMP C", "UNIT:TEMP F", "UNIT:TEMP K"};
    const int code = ChannelUnits[std::size_t(pollStep_)];
    const QString n = QString::number(pollStep_ + 1);
    CommandChain next;
    if (code >= 0 && code < probeOutput)
        next.send(QString::fromLatin1(unitCommands[code])).wait(commandGapMs);
    next.request(code == probeOutput && probeOutputAsData ? probeQuery + n + QStringLiteral(":DATA?") : measureQuery + n);
    next.run(session());
}

bool THART1529Window::replyFitsStep(int, const QString& reply) const
{
    // A reading names the channel asked in its first field; the raw value of a probe-output
    // query is one number. Anything else (an acknowledgement, a reading of another channel
    // that came late) answers another request.
    const QString asked = session().lastRequestText();
    if (asked.startsWith(measureQuery))
        return fieldsOf(reply).value(0) == asked.mid(measureQuery.size()).trimmed();
    if (asksProbeOutput(asked)) {
        double value = 0;
        return !reply.contains(QLatin1Char(',')) && parseNumber(withLocaleDecimal(reply), value);
    }
    return true;
}

void THART1529Window::parseReply(int, const QString& reply)
{
    identificationRead(reply);
    Label1->setCaption(reply);
    const QString asked = session().lastRequestText();
    if (asked.contains(measureQuery) || asked.contains(probeQuery)) {
        showReading(reply, asksProbeOutput(asked));
        return;
    }
    if (asked.contains(QLatin1String("*IDN?"))) {
        Label16->setCaption(reply);
        query(true);
    }
}

void THART1529Window::replyRefused(const QString& reply)
{
    // A reading of another channel that came late is still that channel's reading.
    const QStringList fields = fieldsOf(reply);
    bool named = false;
    const int channel = fields.value(0).trimmed().toInt(&named);
    double value = 0;
    if (!named || channel < 1 || channel > channels || fields.size() < 3
        || !parseNumber(withLocaleDecimal(fields[2]), value))
        return;
    trafficLog().add(reply);
    storeReading(channel, withLocaleDecimal(fields[2]), fields.value(3));
    handOverReadings();
}

int THART1529Window::lateAnswerMsFor(const QByteArray& request) const
{
    // A silent tick asks the next channel at once, as the instrument's cycle expects, with
    // no wait for a reading given up on: a reading names its channel, so one that comes
    // after its tick is filed under the channel it names (replyRefused) while the channel
    // asked is still awaited. Waiting instead would drop every answer of an instrument
    // slower than the tick. A probe output is a bare number that names nothing: nothing
    // else is asked until it has come or can no longer come.
    return asksProbeOutput(QString::fromLatin1(request)) ? -1 : 0;
}

std::optional<bool> THART1529Window::acknowledgementForm(const QString& reply) const
{
    const QStringList fields = fieldsOf(reply);
    bool named = false;
    fields.value(0).trimmed().toInt(&named);
    double value = 0;
    if ((named && fields.size() >= 3) || parseNumber(withLocaleDecimal(reply), value))
        return false;
    return std::nullopt;
}

void THART1529Window::lateReplyDropped(const QByteArray& bytes)
{
    // The bare number owed by a probe-output query is that channel's, nothing having been
    // asked since.
    const QString asked = session().lastRequestText();
    bool numbered = false;
    const int channel = asked.mid(probeQuery.size()).section(QLatin1Char(':'), 0, 0).toInt(&numbered);
    const QString reply = replyText(bytes);
    double value = 0;
    if (!asksProbeOutput(asked) || !numbered || channel < 1 || channel > channels
        || !parseNumber(withLocaleDecimal(reply), value)) {
        ReadoutWindow::lateReplyDropped(bytes);
        return;
    }
    trafficLog().add(reply);
    storeReading(channel, withLocaleDecimal(reply), QStringLiteral("Probe"));
    handOverReadings();
}

void THART1529Window::showReading(const QString& reply, bool rawValue)
{
    trafficLog().add(reply);
    const QStringList fields = fieldsOf(reply);
    for (int row = 1; row < StringGrid2->rowCount(); ++row)
        StringGrid2->setCell(1, row, row <= fields.size() ? withLocaleDecimal(fields[row - 1]) : QString());
    // Read as what was asked: after a silent tick a probe-output channel is asked for a
    // reading in its temperature form.
    const QString value = withLocaleDecimal(fields.value(rawValue ? 0 : 2));
    storeReading(pollStep_ + 1, value, rawValue ? QStringLiteral("Probe") : fields.value(3));
    const PollSession::Guard guard = session().guard();
    if (!handOverReadings() || !guard.valid())
        return;
    addTrendPoint();
    pollStep_ = (pollStep_ + 1) % channels;
    query(true);
}

void THART1529Window::silentTick()
{
    storeReading(pollStep_ + 1, formatGeneral(missingReading));
    const PollSession::Guard guard = session().guard();
    if (!handOverReadings() || !guard.valid())
        return;
    pollStep_ = (pollStep_ + 1) % channels;
    query(false);
}

REGISTER_WINDOW_CLASS(THART1529Window)
