#include "devices/readouts/hart1520_window.h"

#include "devices/common/codecs/reply_values.h"
#include "devices/window_class_registration.h"
#include "forms/label.h"
#include "forms/panel.h"
#include "forms/string_grid.h"
#include "forms/timer.h"
#include "platform/number_text.h"

#include <algorithm>
#include <utility>

namespace {

enum Step { Identification, Measure };

// The reply's signs, digits and points in order ("+2.3E-1 C" gives "+2.3-1"), the
// points as the locale writes them.
QString readingOf(const QString& reply)
{
    QString value;
    for (QChar c : reply)
        if (c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('.'))
            value += c;
    return withLocaleDecimal(value);
}

}

THART1520Window::THART1520Window()
    : ReadoutWindow(QStringLiteral("THART1520Window"), QStringLiteral("HART 1502 Readout"), ReadoutNames::hart())
{
    serialSetup_.line = {2400, 8, 'N', 1};
    talkHartLines();
    setStepCount(Measure + 1);
    readingRows_ = 1;
    trendEvery_ = 0;
    handOverEveryReply_ = false;
    logStyle_.commands = TrafficLogStyle::Commands::None;
    watchHartIdentification();
    Timer1->setInterval(2000);

    Panel* answers = addAnswerStrip(48);
    Label16 = addAnswerLabel(answers, QStringLiteral("Label16"), 8, 4);
    Label1 = addAnswerLabel(answers, QStringLiteral("Label1"), 8, 26);
    Label196->setParent(answers);
    Label196->setBounds(200, 26, 40, 16);
    Label196->show();
    StringGrid2 = new StringGrid(answers, QStringLiteral("StringGrid2"));
    StringGrid2->setColCount(2);
    StringGrid2->setRowCount(2);
    StringGrid2->setBounds(250, 2, 150, 44);
    FormCreate();
}

void THART1520Window::prepareStart()
{
    ReadoutWindow::prepareStart();
    showChannelRows({QStringLiteral("CH 1")}, 1);
}

QByteArray THART1520Window::pollCommand(int step)
{
    if (step == Identification)
        return QByteArrayLiteral("*IDN?\r");
    return std::exchange(askAgain_, false) ? QByteArrayLiteral("T1\r") : QByteArrayLiteral("T\r");
}

void THART1520Window::parseReply(int step, const QString& reply)
{
    identificationRead(reply);
    Label1->setCaption(reply);
    if (step == Identification) {
        Label16->setCaption(reply);
        return;
    }
    trafficLog().add(reply);
    const QString value = readingOf(reply);
    StringGrid2->setCell(1, 1, value);
    storeReading(1, value, QStringLiteral("Probe"));
    if (handOverReadings())
        addTrendPoint();
}

bool THART1520Window::replyFitsStep(int step, const QString& reply) const
{
    if (step == Identification)
        return !reply.trimmed().isEmpty();
    // A word in place of the number ("OVER") is the reading too, unless it is the echo of
    // the measure command.
    const QString text = reply.trimmed();
    const bool word = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
    return startsWithNumber(reply) || (word && text != QString::fromLatin1(lastRequest()).trimmed());
}

void THART1520Window::continueAfterReply()
{
    resetStep(Measure);
    SendNextPollCommand();
}

bool THART1520Window::asksTheSame(const QByteArray& givenUp, const QByteArray& next) const
{
    // The measure command with or without its channel number asks for the one reading.
    const auto measures = [](const QByteArray& command) { return command == "T\r" || command == "T1\r"; };
    return givenUp == next || (measures(givenUp) && measures(next));
}

void THART1520Window::silentTick()
{
    // The answer awaited is given up: the reading is missing and "T1" asks again.
    storeReading(1, formatGeneral(missingReading));
    if (!handOverReadings())
        return;
    resetStep(Measure);
    askAgain_ = true;
    SendNextPollCommand();
}

REGISTER_WINDOW_CLASS(THART1520Window)
