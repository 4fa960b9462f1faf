#include "devices/readouts/ctr3000_window.h"

#include "devices/common/engine/command_chain.h"
#include "devices/common/frames/instrument_window_host.h"
#include "devices/readouts/ctr3000_protocol.h"
#include "devices/window_class_registration.h"
#include "forms/button.h"
#include "forms/check_box.h"
#include "forms/label.h"
#include "forms/panel.h"
#include "forms/string_grid.h"
#include "forms/timer.h"
#include "platform/number_text.h"

using namespace Ctr3000Protocol;

namespace {

constexpr int beforeUnitMs = 100;
constexpr int measureDelayMs = 2500;
constexpr int readerMs = 4000;
// What an empty cell enters the trend with.
constexpr double emptyInTrend = -3500;

}

TCTR3000Window::TCTR3000Window() : RFormWindow(QStringLiteral("TCTR3000Window"), QStringLiteral("WIKA CTR3000"))
{
    serialSetup_.line = {9600, 8, 'N', 1};
    talkInTextLines();
    gridStyle_.unitsCell = true;
    // The reader runs from a measurement request until its answer.
    cycle_.timerWhileAwaiting = true;
    // Every channel is measured by the same request, and its answer does not name the
    // channel: a late one passes as the answer of whichever channel is selected since.
    matching_.answersNameNoQuestion = true;
    F200Timer->setInterval(readerMs);
    Timer1 = addOwnTimer(QStringLiteral("Timer1"), measureDelayMs, [this] { Timer1Timer(); });
    CheckBox1 = new CheckBox(bar, QStringLiteral("CheckBox1"));
    CheckBox1->setCaption(QStringLiteral("MUX"));
    CheckBox1->setBounds(160, 12, 60, 17);
    Button7 = addHiddenButton(QStringLiteral("Button7"), [this] { Button7Click(); });
    buildUnitsExchange();
    units_.assign(inputs, Celsius);
    RowLogFlags.assign(multiplexedInputs + 1, false);
    setTrendRows(inputs);
    FormCreate();
}

void TCTR3000Window::takeChannelCount()
{
    channels_ = CheckBox1->checked() ? multiplexedInputs : inputs;
    readingRows_ = channels_;
    units_.resize(std::size_t(channels_), Celsius);
    setTrendRows(channels_);
    // The first two inputs, and the multiplexer's first, are measured; other flags stay.
    RowLogFlags[1] = RowLogFlags[2] = true;
    if (channels_ > inputs)
        RowLogFlags[inputs + 1] = true;
    StringGrid1->setRowCount(channels_ + 1);
    for (int channel = 1; channel <= channels_; ++channel) {
        StringGrid1->setCell(0, channel, channelName(channel));
        StringGrid1->setCell(5, channel, rowLogged(channel) ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    }
    StringGrid1->invalidate();
}

void TCTR3000Window::startCycle()
{
    current_ = 1;
    takeChannelCount();
    session().watchdog().stamp();
    remoteModeThen([this] { selectChannel(1); });
}

void TCTR3000Window::selectChannel(int channel)
{
    measured_ = channel;
    setCurrentRow(channel);
    CommandChain chain;
    chain.send(selectCommand(channel)).wait(beforeUnitMs);
    // The instrument takes a unit only once it has answered since the window was made.
    if (const auto unit = unitCommand(units_[std::size_t(channel - 1)]); unit && replySeen())
        chain.send(*unit);
    chain.call([this] { Timer1->setEnabled(true); }).run(session());
}

void TCTR3000Window::Timer1Timer()
{
    Timer1->setEnabled(false);
    SendCommand(measureCommand);
}

bool TCTR3000Window::replyFitsStep(int, const QString& reply) const
{
    return isMeasurement(reply);
}

std::optional<bool> TCTR3000Window::acknowledgementForm(const QString& reply) const
{
    // A measurement is never what a selection or a unit command brought back: taken for
    // one, the answer awaited would be dropped, and the next selection's acknowledgement
    // owed in its place, cycle after cycle, though the instrument answers every question.
    if (isMeasurement(reply))
        return false;
    return std::nullopt;
}

void TCTR3000Window::lineReceived(const QString& reply)
{
    if (!lastCommand().contains(QStringLiteral("MEAS:")))
        return;
    const Reading reading = Ctr3000Protocol::parseReply(reply);
    Label197->setCaption(reply);
    Label198->setCaption(reading.probe);
    Label199->setCaption(reading.temperature);
    if (units_[std::size_t(measured_ - 1)] == ProbeOutput)
        storeReading(measured_, reading.probe, reading.probeUnits);
    else
        storeReading(measured_, reading.temperature, reading.temperatureUnits);
    handOverReadings();
}

void TCTR3000Window::continueAfterReply()
{
    int next = 0;
    for (int channel = current_ + 1; channel <= channels_ && next == 0; ++channel)
        if (rowLogged(channel))
            next = channel;
    for (int channel = 1; channel <= channels_ && next == 0; ++channel)
        if (rowLogged(channel))
            next = channel;
    current_ = next == 0 ? 1 : next;
    selectChannel(current_);
}

double TCTR3000Window::trendValue(int row) const
{
    return StringGrid1->cells(1, row).isEmpty() ? emptyInTrend : RFormWindow::trendValue(row);
}

void TCTR3000Window::unitsCellClicked(int row)
{
    ChannelLabel->setCaption(QString::number(row - 1));
    // The shared dialog opens on the unit whose letter the text it is given holds.
    static const QString letters[] = {QStringLiteral("C"), QStringLiteral("F"), QStringLiteral("K"),
                                      QStringLiteral("P")};
    const std::optional<int> shown = unitsShown(StringGrid1->cells(2, row));
    if (instrumentWindowHost().openUnitsDialog)
        instrumentWindowHost().openUnitsDialog(*this, StringGrid1->cells(0, row),
                                               shown ? letters[*shown] : QString());
}

void TCTR3000Window::Button7Click()
{
    bool channelOk = false;
    bool unitsOk = false;
    const int channel = ChannelLabel->caption().toInt(&channelOk);
    const int units = UnitLabel->caption().toInt(&unitsOk);
    if (channelOk && unitsOk && channel >= 0 && channel < int(units_.size()) && units >= Celsius
        && units <= ProbeOutput)
        units_[std::size_t(channel)] = units;
}

REGISTER_WINDOW_CLASS(TCTR3000Window)
