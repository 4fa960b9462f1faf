/*
 * Runs the thermometer's poll cycle and shows its values. A start selects the identification step
 * and arms Timer1, whose tick sends the request for the current step; the reply is cut out by
 * length, parsed, and followed by the next step and a newly armed Timer1. The label captions are
 * more than display: they hold the latest values of both requests, and the grid rows are filled
 * from them.
 */
#include "devices/readouts/jofra_dti_window.h"

#include "devices/readouts/jofra_dti_protocol.h"
#include "devices/window_class_registration.h"
#include "forms/group_box.h"
#include "forms/label.h"
#include "forms/notebook.h"
#include "forms/notebook_page.h"
#include "forms/panel.h"
#include "forms/radio_button.h"
#include "forms/string_grid.h"
#include "forms/timer.h"
#include "platform/waits.h"

using namespace JofraDtiProtocol;

namespace {

const QString labcalPage = QStringLiteral("Labcal");
const QString missing = QStringLiteral("-1000");
constexpr int requestDelayMs = 750;
constexpr int beforeRequestMs = 100;

InstrumentFrameNames dtiNames()
{
    InstrumentFrameNames n = ThermometerWindow::frameNames(QStringLiteral("Timer3"));
    // No label names a current row: the rows are never marked.
    n.currentRowLabel.clear();
    return n;
}

} // namespace

TJofraDTIWindow::TJofraDTIWindow()
    : ThermometerWindow(QStringLiteral("TJofraDTIWindow"), QStringLiteral("Jofra DTI-1000 "), dtiNames())
{
    serialSetup_ = {.line = {2400, 8, 'E', 1}, .raiseRts = true, .setQueueSizes = true};
    sendStyle_.purgeInputBefore = true;
    setCompletion(ReplyCompletion::KnownLength);
    // The rule asks for the step on each call, so the step must stay on the request sent until its
    // reply is complete. The cast holds because steps carry the enum's own numbers.
    receiveBuffer().setLengthRule([this](const QByteArray& sofar) { return framedLength(Request(pollStep()), sofar); });
    receiveBuffer().setDropsRestOfTick(true);
    // Four steps, 0 to 3, make room for Identification = 3. The code here never selects step 2,
    // which has no request of its own.
    setStepCount(Identification + 1);
    // Silence repeats the request that went unanswered; meanwhile the rows read -1000.
    watchdogPolicy_ = {.ms = 15000, .action = TimeoutAction::Own, .silenceMarksRowsMissing = true};
    // The identification holds no reading, so showReading hands over the rows itself once both are
    // stored.
    handOverEveryReply_ = false;
    startStopsTimers_ = true;
    logStyle_.commands = TrafficLogStyle::Commands::None;
    tipsMode_ = TipsMode::None;
    setupPage_ = labcalPage;
    gridStyle_.marker = ReadingGridStyle::Marker::None;
    gridStyle_.forcedRows = {1, 2};
    // Indexed by grid row; rows 1 and 2 are channels A and B.
    RowLogFlags.assign(9, false);
    RowLogFlags[1] = RowLogFlags[2] = true;

    Timer3 = pollTimer;
    Timer3->setInterval(100);
    Timer1 = addOwnTimer(QStringLiteral("Timer1"), requestDelayMs, [this] { Timer1Timer(); });
    buildLabels();
    buildLabcalPage();
    FormCreate();
}

void TJofraDTIWindow::buildLabels()
{
    auto* panel = new Panel(Notebook1->page(frameNames().interfacePage), QStringLiteral("Panel4"));
    panel->setAlign(Align::Top);
    panel->setHeight(56);
    // The identification, then per request its last reply and its two values.
    Label16 = addStatusLabel(panel, QStringLiteral("Label16"), 8, 4);
    Label4 = addStatusLabel(panel, QStringLiteral("Label4"), 8, 20);
    Label24 = addStatusLabel(panel, QStringLiteral("Label24"), 112, 20);
    Label25 = addStatusLabel(panel, QStringLiteral("Label25"), 216, 20);
    Label5 = addStatusLabel(panel, QStringLiteral("Label5"), 8, 36);
    Label6 = addStatusLabel(panel, QStringLiteral("Label6"), 112, 36);
    Label7 = addStatusLabel(panel, QStringLiteral("Label7"), 216, 36);
    for (Label* value : {Label24, Label25, Label6, Label7})
        value->setCaption(missing);
}

void TJofraDTIWindow::buildLabcalPage()
{
    NotebookPage* page = Notebook1->addPage(labcalPage);
    auto group = [page](const char* name, const char* caption, int top) {
        auto* box = new GroupBox(page, QString::fromLatin1(name));
        box->setCaption(QString::fromLatin1(caption));
        box->setBounds(16, top, 200, 64);
        return box;
    };
    auto choice = [](GroupBox* box, const char* name, const QString& caption, int left) {
        auto* button = new RadioButton(box, QString::fromLatin1(name));
        button->setCaption(caption);
        button->setBounds(left, 28, 70, 17);
        return button;
    };
    const QString degrees = QStringLiteral("\u00B0C");
    GroupBox* a = group("GroupBox1", "Channel A Units", 16);
    RadioButton3 = choice(a, "RadioButton3", degrees, 16);
    RadioButton1 = choice(a, "RadioButton1", QStringLiteral("Ohms"), 100);
    GroupBox* b = group("GroupBox2", "Channel B Units", 96);
    RadioButton2 = choice(b, "RadioButton2", degrees, 16);
    RadioButton18 = choice(b, "RadioButton18", QStringLiteral("Ohms"), 100);
    // The starting choice takes channel A from the "b" reply and channel B from the "a" reply, so
    // both requests must be answered before both rows hold live values.
    RadioButton3->setChecked(true);
    RadioButton18->setChecked(true);
}

// ---------------------------------------------------------------- the cycle

void TJofraDTIWindow::startCycle()
{
    resetStep(Identification);
    Timer1->setEnabled(true);
}

void TJofraDTIWindow::Timer1Timer()
{
    // Stopped first, so each arming sends one request. With the wait below, the request leaves
    // about 750 + 100 = 850 ms after the arming.
    Timer1->setEnabled(false);
    trafficLog().add(QStringLiteral("Reading"));
    sleepMs(beforeRequestMs);
    // Whatever came since the last reply belongs to no request, unless it is an answer
    // still owed: the session takes that for its own and drops the rest.
    session().dropUnasked();
    SendNextPollCommand();
}

QByteArray TJofraDTIWindow::pollCommand(int step)
{
    return request(Request(step));
}

QString TJofraDTIWindow::replyText(const QByteArray& bytes) const
{
    // Latin-1 maps each byte to one character and back, so the toLatin1 calls in parseReply
    // recover the binary floats unchanged. A UTF-8 conversion would damage them.
    return QString::fromLatin1(bytes);
}

void TJofraDTIWindow::parseReply(int step, const QString& reply)
{
    trafficLog().add(reply);
    if (step == Identification)
        Label16->setCaption(identification(reply.toLatin1()));
    else
        showReading(step, reply.toLatin1());
}

void TJofraDTIWindow::showReading(int step, const QByteArray& reply)
{
    // The new pair goes into its request's labels first, because the rows below are read back from
    // the captions.
    const auto [a, b] = channelTexts(reply);
    trafficLog().add(a);
    trafficLog().add(b);
    const bool temperatures = step == ChannelsB;
    (temperatures ? Label6 : Label24)->setCaption(a);
    (temperatures ? Label7 : Label25)->setCaption(b);
    // Each row shows the latest value of the request its unit choice names.
    const QString ohms = QStringLiteral("Ohm");
    const QString celsius = QStringLiteral("Cel");
    // Both rows are rewritten on each reply, so a changed unit choice shows with the next one.
    // Example with the starting choice: if the first "a" reply gives 109.73 and 110.12, row 1 gets
    // "-1000" in "Cel", as no "b" reply has come yet, and row 2 gets "110.12" in "Ohm".
    if (RadioButton1->checked())
        storeReading(1, Label24->caption(), ohms);
    else
        storeReading(1, Label6->caption(), celsius);
    if (RadioButton18->checked())
        storeReading(2, Label25->caption(), ohms);
    else
        storeReading(2, Label7->caption(), celsius);
    for (int row : {1, 2})
        StringGrid1->setCell(5, row, QStringLiteral("TRUE"));
    (temperatures ? Label5 : Label4)->setCaption(QString::fromLatin1(reply));
    handOverReadings();
}

void TJofraDTIWindow::continueAfterReply()
{
    const int step = pollStep();
    // After the identification (3) or "b" (1) comes "a"; after "a" (0) comes "b". The
    // identification is not asked again until startCycle selects it.
    resetStep(step == ChannelsA ? ChannelsB : ChannelsA);
    Timer1->setEnabled(true);
}

void TJofraDTIWindow::restartAfterSilence()
{
    // The values of the other request must not come back as live once replies resume.
    for (Label* value : {Label24, Label25, Label6, Label7})
        value->setCaption(missing);
    Timer3->setEnabled(false);
    // What came is read through the session: an answer owed takes its own, the rest is dropped.
    session().dropUnasked();
    // The step is left untouched, so Timer1 sends the same request again: an unanswered "b" is
    // followed by "b", an unanswered identification by "h".
    Timer1->setEnabled(true);
}

void TJofraDTIWindow::unitsCellClicked(int)
{
    // Both channels' unit choices sit on this one page, so the clicked row makes no difference.
    Notebook1->setActivePage(labcalPage);
}

REGISTER_WINDOW_CLASS(TJofraDTIWindow)
