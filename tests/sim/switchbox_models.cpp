/*
 * Answers instrument commands from state held in memory: a request either changes that state or is
 * turned into reply text. The thermometer and the calibrator hold pointers to switchboxes and ask
 * for the selected relay while building a reading, so a new selection shows at the next
 * measurement. The box itself never replies.
 */
#include "sim/switchbox_models.h"

#include "sim/reading_units.h"

// ---------------------------------------------------------------- switchbox

QByteArray SwitchboxInstrument::answer(const QByteArray& request)
{
    bool ok = false;
    const int channel = request.mid(1, 2).toInt(&ok);
    // A request of another length gets bank 0, which matches neither letter below.
    const char bank = request.size() == 4 ? request.at(3) : 0;
    // The bank letter must fit the relay number: "C05R" selects relay 5, while "C05T" leaves the
    // former relay selected.
    if (request.startsWith('C') && ok
        && ((channel >= 1 && channel <= 8 && bank == 'R') || (channel >= 9 && channel <= 16 && bank == 'T')))
        relay_ = channel;
    return {};
}

// ---------------------------------------------------------------- Vexa-7 and Cropico 3001

Vexa7Instrument::Vexa7Instrument() : InstrumentModel("\n")
{
    configurations['A'] = "TEMP:RTD PT100,3,4,+I,0";
    configurations['B'] = "TEMP:RTD PT100,3,4,+I,0";
}

QByteArray Vexa7Instrument::valueText(const QByteArray& channel, bool probeOutput, bool resistance) const
{
    // The order decides which setting wins: a fixed text, then a switchbox, then a source, then
    // the default. The channel must not be empty unless it has a text, because its first character
    // is read below.
    if (texts.contains(channel))
        return texts.value(channel);
    double t = channel == "A0" ? 23.456 : 24.5;
    // Only channel names ending in 0 are behind the box. With a box on 'A' at relay 5 and no
    // reading function, "A0" gives 25.0, while "A1" still uses its own source or default.
    if (const SwitchboxInstrument* box = boxes.value(channel.at(0)); box && channel.endsWith('0')) {
        const std::function<double(int)> reading = boxReadings.value(channel.at(0));
        t = reading ? reading(box->selectedRelay()) : 20.0 + box->selectedRelay();
    } else if (sources.contains(channel)) {
        t = sources.value(channel)();
    }
    if (!probeOutput)
        return QByteArray::number(readingIn(unit_, t), 'f', 3);
    return QByteArray::number(readingIn(resistance ? ReadingUnit::Pt100Ohms : ReadingUnit::ThermocoupleMillivolts, t),
                              'f', 4);
}

QByteArray Vexa7Instrument::answer(const QByteArray& request)
{
    const QByteArray command = request.trimmed();
    const QByteArray reply = plainAnswer(command);
    // Whatever plainAnswer() left silent is acknowledged here, unknown commands included. Queries
    // and blank requests stay silent.
    if (reply.isEmpty() && acknowledging && !command.isEmpty() && !command.contains('?'))
        return "OK\r\n";
    return reply;
}

QByteArray Vexa7Instrument::plainAnswer(const QByteArray& command)
{
    if (command == "*IDN?")
        return "DRAVENOR,VEXA-7,70412,2.10\r\n";
    if (command.startsWith("CONF:CHAN ") && command.size() > 10) {
        // Only the input letter is kept, so "CONF:CHAN A1" selects 'A'.
        selectedInput_ = command.at(10);
        return {};
    }
    if (command == "CONF?")
        return configurations.value(selectedInput_) + "\r\n";
    if (command.startsWith("SENSE:TEMP:UNIT ")) {
        unit_ = unitNamed(command.mid(16), {"F", "K", {}, {}});
        return {};
    }
    if (command.startsWith("MEASURE:CHANNEL? ")) {
        // The command was trimmed, so a match on the prefix with its trailing space has at least
        // one character after it, as valueText() needs. The channel is kept for the FETCH queries,
        // which name none.
        lastMeasured_ = command.mid(17);
        return lastMeasured_ + ',' + valueText(lastMeasured_, false, false) + "\r\n";
    }
    if (command == "FETCH:FRES?" || command == "FETCH:VOLT?")
        return lastMeasured_ + ',' + valueText(lastMeasured_, true, command == "FETCH:FRES?") + "\r\n";
    return {};
}

QByteArray Cropico3001Instrument::answer(const QByteArray& request)
{
    const QByteArray command = request.trimmed();
    if (command == "*IDN?")
        return "CROPICO,3001,12345,1.04\r\n";
    // Both commands are only noted here and still go to the base class, which does its own
    // selecting and acknowledging. The whole channel name is the key here, whereas the base keeps
    // its first letter. A later configuration for the same channel replaces the earlier one.
    if (command.startsWith("CONF:CHAN "))
        selected_ = command.mid(10);
    else if (command.startsWith("CONF:TEMP:"))
        channelConfigurations[selected_] = command;
    return Vexa7Instrument::answer(request);
}

// ---------------------------------------------------------------- Martel 3001

QByteArray Martel3001Instrument::answer(const QByteArray& request)
{
    if (request == "*IDN?")
        return "MARTEL,3001,2841057,1.10\r";
    if (request != "VAL?") {
        // Filed under the word before the space, so "TC_TYPE Z" replaces an earlier "TC_TYPE"
        // command and leaves the other kinds alone.
        last[request.left(request.indexOf(' '))] = request;
        return {};
    }
    // The RTD input is the default: it applies until exactly "TSENS_TYPE TC" has been sent.
    const bool rtd = last.value("TSENS_TYPE") != "TSENS_TYPE TC";
    QByteArray value = rtd ? "21.5" : "24.5";
    QByteArray unit = "CEL";
    if (rtd && last.value("RTD_TYPE").startsWith("RTD_TYPE OHMS")) {
        value = "108.3";
        unit = "OHM";
    } else if (!rtd && last.value("TC_TYPE") == "TC_TYPE Z") {
        value = "1.234";
        unit = "MV";
    }
    // The box replaces the value but not the unit chosen above: relay 3 gives "23.000" in
    // whichever unit is set.
    if (const SwitchboxInstrument* box = boxes.value(rtd ? 'R' : 'T'))
        value = QByteArray::number(20.0 + box->selectedRelay(), 'f', 3);
    return "5.0001,V," + value + "," + unit + "\r";
}

// ---------------------------------------------------------------- Tempmaster

TempmasterInstrument::TempmasterInstrument() : InstrumentModel("\n\r")
{
    temperatures['A'] = 23.45;
    temperatures['B'] = 24.5;
    units['A'] = units['B'] = "C";
    sensors['A'] = sensors['B'] = "PRT";
}

QByteArray TempmasterInstrument::reading(char of) const
{
    // Temperatures stay in Celsius and are converted at each reading, so changing the units never
    // alters the stored value.
    const ReadingUnit shown = unitNamed(units.value(of), {"F", "K", "OHMS", "mV"});
    return signedReading(readingIn(shown, temperatures.value(of)));
}

QByteArray TempmasterInstrument::answer(const QByteArray& request)
{
    // The chosen input stays in force for the UNITS, SE and MEASURE commands that follow, so INPUT
    // has to come before them.
    if (request == "INPUT A" || request == "INPUT B")
        input = request.back();
    else if (request.startsWith("UNITS "))
        units[input] = request.mid(6);
    else if (request.startsWith("SE "))
        sensors[input] = request.mid(3);
    else if (request == "MEASURE")
        return measureReply.value_or("0" + reading(input)) + '\r';
    else if (request == "LOCAL")
        return {};
    else
        return "4\r";
    return "0\r";
}
