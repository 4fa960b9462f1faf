/*
 * Runs a multi-channel thermometer by question and answer and holds the pages where its channels
 * are set up. A request carries the handler of its own answer: the identification leads through
 * identified() to the probe and expansion queries, the expansion reply builds the channel list,
 * and from then on a measurement reply stores its reading and asks for the next channel. Channels,
 * ChannelOn and ChannelUnits run in parallel, entry i standing for row i + 1 of both channel
 * grids. RefreshInterfaceSetup brings them back into step and reads the list from the caption of
 * Label4, so that caption has to be set first.
 */
#include "devices/precision/ombrel_window_base.h"

#include "devices/common/codecs/reply_values.h"
#include "devices/precision/ombrel_channel_dialog.h"
#include "forms/button.h"
#include "forms/check_box.h"
#include "forms/image.h"
#include "forms/label.h"
#include "forms/memo.h"
#include "forms/notebook.h"
#include "forms/notebook_page.h"
#include "forms/paint_box.h"
#include "forms/panel.h"
#include "forms/string_grid.h"
#include "forms/timer.h"
#include "platform/app_paths.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/file_access.h"
#include "platform/number_text.h"
#include "platform/records.h"
#include "platform/waits.h"

#include <QFileInfo>
#include <QPainter>
#include <memory>
#include <utility>

using namespace OmbrelProtocol;

namespace {

// The flags allocated before a channel list is known; RefreshInterfaceSetup then cuts or extends
// them to the real count.
constexpr int initialFlags = 18;
// Counted over the readings of all channels together, not per channel.
constexpr int readingCounterPeriod = 5;
const QString settingsPage = QStringLiteral("NewSettings");
const QString probePage = QStringLiteral("Probes");
const QString displayPage = QStringLiteral("display");
const QString notRunning = QStringLiteral("Please make sure that this Ombrel is running.");
// Compared with the text in column 0 of the settings grid, so it must stay spelled as
// RefreshInterfaceSetup writes it: "Ch " and the channel's name.
const QString inputRow = QStringLiteral("Ch 3");

Label* messageLabel(QWidget* parent, const QString& name, int left, int top)
{
    return new Label(parent, name, {left, top, 170, 16}, QStringLiteral("Message"));
}

}

// The graph names come from a default-constructed InstrumentFrameNames, replacing what
// ThermometerWindow put there. The label of the range box, the apply button and the poll timer get
// names of their own.
InstrumentFrameNames OmbrelWindowBase::frameNames()
{
    InstrumentFrameNames n = ThermometerWindow::frameNames();
    const InstrumentFrameNames pattern;
    n.graphPanel = pattern.graphPanel;
    n.rangeLabel = QStringLiteral("Label5");
    n.rangeBox = pattern.rangeBox;
    n.decimalsLabel = pattern.decimalsLabel;
    n.decimalsBox = pattern.decimalsBox;
    n.maxLabel = pattern.maxLabel;
    n.maxEdit = pattern.maxEdit;
    n.minLabel = pattern.minLabel;
    n.minEdit = pattern.minEdit;
    n.applyButton = QStringLiteral("Button7");
    n.pollTimer = QStringLiteral("Timer1");
    return n;
}

OmbrelWindowBase::OmbrelWindowBase(const QString& className, const QString& title, const InstrumentFrameNames& names)
    : ThermometerWindow(className, title, names)
{
    talkInLines("\r", 1, 15000);
    // Every answer is one line: of two lines read at once after one question, the first
    // answers a question given up on before it (a probe count, a count that came after its
    // owed time), never this one.
    matching_.oneReplyPerAnswer = true;
    logStyle_ = {.commands = TrafficLogStyle::Commands::Plain, .withoutTerminator = true};
    useSettingsPage(settingsPage);
    // The flags must be filled before RefreshInterfaceSetup runs at the end of the constructor,
    // since its resize keeps existing entries. The first two channels therefore start switched on.
    ChannelOn.assign(initialFlags, 0);
    ChannelOn[0] = ChannelOn[1] = 1;

    Button13 = new Button(bar, QStringLiteral("Button13"), QStringLiteral("Probes"), {440, 42, 60, 25},
                          [this] { Button13Click(); });
    Button16 = new Button(bar, QStringLiteral("Button16"), QStringLiteral("Display"), {504, 42, 60, 25},
                          [this] { Button16Click(); });
    buildLinkServerBox();
    IAmTheServer->setLeft(570);
    Memo1->onDblClick = [this] { dialogs().warning(QStringLiteral("W: %1, H: %2").arg(width()).arg(height())); };
    buildInterfaceLabels();
    buildSettingsPage();
    buildProbePage();
    buildDisplayPage();
    StringGrid1->setColWidth(0, 58);
    // Has to come last: it writes to both channel grids and reads Label4, which the build calls
    // above create.
    RefreshInterfaceSetup();
}

void OmbrelWindowBase::buildInterfaceLabels()
{
    // The current channel the datalogger reads stays in sight above the log.
    Label2->setCaption(QStringLiteral("Channel"));
    Panel* labels = addStatusPanel(QStringLiteral("Panel6"));
    Label16 = messageLabel(labels, QStringLiteral("Label16"), 8, 4);
    Label1 = messageLabel(labels, QStringLiteral("Label1"), 184, 4);
    Label4 = messageLabel(labels, QStringLiteral("Label4"), 184, 26);
    // RefreshInterfaceSetup parses this caption as the expansion reply, so the placeholder
    // "Message" must not stay in it.
    Label4->setCaption(QString());
}

void OmbrelWindowBase::buildSettingsPage()
{
    NotebookPage* page = Notebook1->addPage(settingsPage);
    auto* bottom = new Panel(page, QStringLiteral("Panel8"));
    bottom->setAlign(Align::Bottom);
    bottom->setHeight(36);
    Label3 = new Label(bottom, QStringLiteral("Label3"));
    // Carries the instrument's key for the window's code.
    keepHidden(Label3);
    Button14 = new Button(bottom, QStringLiteral("Button14"), QStringLiteral("Load"), {8, 6, 75, 25},
                          [this] { Button14Click(); });
    Button15 = new Button(bottom, QStringLiteral("Button15"), QStringLiteral("Save"), {90, 6, 75, 25},
                          [this] { Button15Click(); });
    StringGrid2 = new StringGrid(page, QStringLiteral("StringGrid2"));
    StringGrid2->setAlign(Align::Client);
    StringGrid2->setColCount(5);
    StringGrid2->setColWidths({38, 32, 30, 211, 17});
    StringGrid2->onMouseUp = [this](Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
        StringGrid2MouseUp(b, s, x, y);
    };
    StringGrid2->onMouseDown = [this](Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
        StringGrid2MouseDown(b, s, x, y);
    };
    // Columns 1 and 2 get a drawn box that stands for a button opening a channel dialog, column 4
    // the tick of a channel that is on. Row 0 holds the headers and is left to the grid.
    StringGrid2->onDrawCell = [this](int col, int row, const QRect& rect, GridDrawState, QPainter& painter) {
        if (row < 1 || ChannelOn.empty())
            return;
        if (col == 1 || col == 2) {
            painter.fillRect(rect, painter.brush());
            painter.setPen(Qt::darkGray);
            painter.drawRect(rect.adjusted(1, 3, -3, -4));
        } else if (col == 4) {
            painter.fillRect(rect, painter.brush());
            // Rows run one ahead of the flags, so row 3 shows ChannelOn[2]. The size check keeps a
            // row that has no flag from reading past the end of the vector.
            if (std::size_t(row - 1) < ChannelOn.size() && ChannelOn[std::size_t(row - 1)] && tickImage)
                painter.drawPixmap(rect.topLeft(), tickImage->picture());
        }
    };
}

void OmbrelWindowBase::buildProbePage()
{
    NotebookPage* page = Notebook1->addPage(probePage);
    StringGrid3 = new StringGrid(page, QStringLiteral("StringGrid3"));
    StringGrid3->setAlign(Align::Client);
    StringGrid3->setColCount(4);
    // Lays out the headers and one numbered row before an instrument has reported its probes.
    sizeProbeGrid(0);
}

void OmbrelWindowBase::buildDisplayPage()
{
    NotebookPage* page = Notebook1->addPage(displayPage);
    PaintBox2 = new PaintBox(page, QStringLiteral("PaintBox2"));
    PaintBox2->setAlign(Align::Client);
    PaintBox2->onPaint = [this](QPainter& painter) { PaintBox2Paint(painter); };
}

// ---------------------------------------------------------------- channel model

void OmbrelWindowBase::RefreshInterfaceSetup()
{
    // Rebuilds everything that depends on the channel list from the last expansion reply. It is
    // run again after each change of a flag or a request, so it must keep the flags, units and
    // requests already there; the readings on show are not kept.
    Channels = channelList(Label4->caption());
    const int count = int(Channels.size());
    // Resizing keeps the entries of channels that remain and adds new ones as off with units code
    // 0. With the initial flags and a list of three channels, the result is on, on, off.
    ChannelOn.resize(std::size_t(count), 0);
    ChannelUnits.resize(std::size_t(count), 0);
    setTrendRows(count);
    // Entry 0 belongs to the header row, hence count + 1 entries; channel i is logged through
    // entry i + 1.
    RowLogFlags.assign(std::size_t(count) + 1, false);
    for (int i = 0; i < count; ++i)
        RowLogFlags[std::size_t(i) + 1] = ChannelOn[std::size_t(i)] != 0;
    // A shorter list can leave the current channel beyond its end, so polling goes back to the
    // first one.
    if (CurrentChannel >= count)
        CurrentChannel = 0;

    // Wipes the readings grid, header row apart, before its size changes. Names and flags are
    // written again below, while values stay blank until the next reply.
    for (int row = 1; row < StringGrid1->rowCount(); ++row)
        for (int col = 0; col < StringGrid1->colCount(); ++col)
            StringGrid1->setCell(col, row, QString());
    StringGrid1->setRowCount(count + 1);
    // The cells of the settings grid are not wiped here, because its columns 3 and 4 are the place
    // where a channel's request and dialog choices are stored.
    StringGrid2->setRowCount(count + 1);
    StringGrid2->setCell(1, 0, QStringLiteral("RTD"));
    StringGrid2->setCell(2, 0, QStringLiteral("TC"));
    StringGrid2->setCell(3, 0, QStringLiteral("SCPI String"));
    for (int i = 0; i < count; ++i) {
        StringGrid1->setCell(0, i + 1, QStringLiteral("Chan ") + Channels[i]);
        StringGrid1->setCell(5, i + 1, ChannelOn[std::size_t(i)] ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
        StringGrid2->setCell(0, i + 1, QStringLiteral("Ch ") + Channels[i]);
    }
    StringGrid1->invalidate();
    StringGrid2->invalidate();
}

// The settings grid is the store of the requests: a blank cell in column 3 means the channel has
// none of its own. An index outside the list gives defaultRequest an empty channel name.
QString OmbrelWindowBase::requestOf(int index) const
{
    const QString own = StringGrid2->cells(3, index + 1);
    return own.isEmpty() ? defaultRequest(Channels.value(index)) : own;
}

// Reads the probes back from the grid, which is their only store here, and hands them to the
// channel dialogs. Row 0 is the header.
std::vector<Probe> OmbrelWindowBase::probes() const
{
    std::vector<Probe> list;
    for (int row = 1; row < StringGrid3->rowCount(); ++row)
        list.push_back({StringGrid3->cells(1, row), StringGrid3->cells(2, row), StringGrid3->cells(3, row)});
    return list;
}

QString OmbrelWindowBase::instrumentKey() const
{
    return Label3->caption();
}

// Needs a key from an identification. With an empty key the name would be just ".txt", which is
// why Load and Save turn an empty key away before they come here.
QString OmbrelWindowBase::setupFilePath() const
{
    return besideExecutable(instrumentKey() + QStringLiteral(".txt"));
}

void OmbrelWindowBase::sizeProbeGrid(int n)
{
    // Keeps at least one row below the header: no probes give 2 rows, four probes give 5.
    StringGrid3->setRowCount(std::max(n, 1) + 1);
    for (int row = 1; row < StringGrid3->rowCount(); ++row)
        StringGrid3->setCell(0, row, QString::number(row));
    StringGrid3->setCell(1, 0, QStringLiteral("Name"));
    StringGrid3->setCell(2, 0, QStringLiteral("Serial No"));
    StringGrid3->setCell(3, 0, QStringLiteral("Type"));
}

// Shows progress while the instrument is being started: a star is added per call, and the tenth
// puts the text back to a single star, so at most nine are seen.
void OmbrelWindowBase::addStatusStar()
{
    QString status = Label11->caption() + QLatin1Char('*');
    if (status == QLatin1String("Starting **********"))
        status = QStringLiteral("Starting *");
    Label11->setCaption(status);
}

// ---------------------------------------------------------------- conversation

void OmbrelWindowBase::sendRequestOf(int index)
{
    askChannel(index, requestOf(index));
}

// Sends for whatever CurrentChannel holds, so the caller has to advance it first, as
// measurementReply does.
void OmbrelWindowBase::requestNextChannel()
{
    sleepMs(250);
    sendRequestOf(CurrentChannel);
}

void OmbrelWindowBase::askProbe(const QString& query, std::function<void(const QString& reply)> file,
                             std::function<void()> next)
{
    // Given up on by its own answer time, a tick inside the window's wait, so the silence
    // restart does not end the check: the session still owes the answer as long as this
    // instrument may take, and files it where it was asked whenever it comes. One that
    // never comes is filed as nothing, and the check goes on.
    const auto answered = [file, next](const QString& line) {
        file(line.left(maxProbeReplyLength));
        next();
    };
    // The answer time is one poll interval short of the watchdog's. With a watchdog of 15000 ms
    // and a tick of 500 ms, for example, the question is given up after 14500 ms and the check
    // moves on before the watchdog would act.
    session().ask({.bytes = toWindows1252(query) + session().settings().terminator,
                   .handler = answered,
                   .lateHandler = answered,
                   .answerMs = int(session().settings().cycle.watchdog.ms) - pollTimer->interval(),
                   .noAnswer = [answered] { answered(QString()); }});
}

// Starts the chain of probe queries: first the count, then the fields of the probes, and at the
// end the expansion query. With a count of 0 the chain goes straight to the expansion query.
void OmbrelWindowBase::readUserProbes()
{
    logProbe(QStringLiteral("User probe check started: ") + timeText(Clock::now()));
    // Shared by the two handlers below, which run after this method has returned: the first stores
    // the count, the second reads it.
    auto count = std::make_shared<int>(0);
    askProbe(
        probeCountCommand,
        [this, count](const QString& reply) {
            *count = probeCount(reply);
            logProbe(QStringLiteral("User probe count: ") + reply);
        },
        [this, count] {
            // The grid must have its rows before the first field is asked, since readProbeField
            // drops a field whose row does not exist.
            sizeProbeGrid(*count);
            if (*count == 0)
                askExpansion();
            else
                readProbeField(1, 1, *count);
        });
}

// Asks one field and, once it is filed, calls itself for the next. For two probes the order of
// column and probe is 1/1, 1/2, 2/1, 2/2, 3/1, 3/2, so a check takes three queries per probe. The
// column is both the field asked for and the grid column it is filed in. After the last field the
// expansion query follows, without which no channel would be polled.
void OmbrelWindowBase::readProbeField(int column, int probe, int count)
{
    const QString query = probeFieldQuery(column, probe);
    askProbe(
        query,
        [this, query, column, probe](const QString& reply) {
            // The grid may have been sized anew since the question was sent; a field without a row
            // is logged but not shown.
            if (probe < StringGrid3->rowCount())
                StringGrid3->setCell(column, probe, reply);
            logProbeField(query, reply);
        },
        [this, column, probe, count] {
            if (probe < count) {
                readProbeField(column, probe + 1, count);
            } else if (column < 3) {
                readProbeField(column + 1, 1, count);
            } else {
                logProbe(QStringLiteral("User probe check done: ") + timeText(Clock::now()));
                askExpansion();
            }
        });
}

void OmbrelWindowBase::logProbe(const QString& text)
{
    trafficLog().add(text);
}

void OmbrelWindowBase::logProbeField(const QString& query, const QString& reply)
{
    logProbe(query + QStringLiteral(" : ") + reply);
}

void OmbrelWindowBase::askIdentification()
{
    session().sendText(identifyCommand, true, [this](const QString& line) { identificationReply(line); });
}

void OmbrelWindowBase::askExpansion()
{
    session().sendText(expansionCommand, true, [this](const QString& line) { expansionReply(line); });
}

// The index travels with the handler, so a reading is filed under the channel it was asked for
// even if CurrentChannel has changed meanwhile.
void OmbrelWindowBase::askChannel(int index, const QString& request)
{
    session().sendText(request, true, [this, index](const QString& line) { measurementReply(line, index); });
}

void OmbrelWindowBase::prepareStart()
{
    RefreshInterfaceSetup();
}

// Leading noise is removed before the line is matched, shown or parsed, so the handlers see the
// text without it.
QString OmbrelWindowBase::replyText(const QByteArray& bytes) const
{
    return withoutLeadingNoise(fromWindows1252(bytes));
}

bool OmbrelWindowBase::replyFitsRequest(const QByteArray& request, const QString& reply) const
{
    return answersRequest(session().requestText(request), reply);
}

void OmbrelWindowBase::parseReply(int, const QString& reply)
{
    showReply(reply);
}

void OmbrelWindowBase::logReply(const QString& reply)
{
    // Takes the remembered line and clears it in one step. If showReply has just logged a line,
    // the same text arriving here is passed over once; a second arrival finds nothing remembered
    // and is logged.
    if (std::exchange(loggedReply_, std::nullopt) != reply)
        trafficLog().add(reply);
}

void OmbrelWindowBase::showReply(const QString& line)
{
    Label1->setCaption(line);
    trafficLog().add(line);
    loggedReply_ = line;
}

// Decides whether the start goes on. A line without the maker's word leaves the instrument key as
// it was and leads to another identification; a line that holds it sets the key and passes control
// to the concrete window through identified().
void OmbrelWindowBase::identificationReply(const QString& line)
{
    showReply(line);
    endTickAfterReply();
    Label16->setCaption(line);
    CurrentChannel = 0;
    if (!holdsMakerWord(line)) {
        identifyAgain();
        return;
    }
    addStatusStar();
    // Set before identified() is called, so the key already names the setup file while the rest of
    // the start is running.
    Label3->setCaption(OmbrelProtocol::instrumentKey(line));
    identified();
}

// Turns the expansion reply into the channel list and starts the polling loop: the request sent
// here is answered in measurementReply, which sends the next one.
void OmbrelWindowBase::expansionReply(const QString& line)
{
    showReply(line);
    endTickAfterReply();
    // RefreshInterfaceSetup reads the reply from this caption, so the two lines must not change
    // places.
    Label4->setCaption(line);
    CurrentChannel = 0;
    RefreshInterfaceSetup();
    // Done after the refresh, which has sized the vector to the new list.
    std::fill(ChannelUnits.begin(), ChannelUnits.end(), 0);
    // The first channel is asked once whatever its flag and request.
    askChannel(0, defaultRequest(Channels.value(0)));
    // Clears the "Starting" text with its stars, since the start is over.
    Label11->setCaption(QString());
}

// Files one reading and keeps the loop alive: apart from the early return below, it ends by
// sending the next request. Nothing else here asks for the following channel.
void OmbrelWindowBase::measurementReply(const QString& line, int index)
{
    showReply(line);
    // Set back to the channel that was answered, so that nextChannel further down counts on from
    // it.
    CurrentChannel = index;
    const int row = index + 1;
    // The list may have become shorter since the question was sent. RefreshInterfaceSetup gives
    // ChannelUnits one entry per grid row below the header, so this check covers both.
    if (row < StringGrid1->rowCount()) {
        const int units = ChannelUnits[std::size_t(index)];
        storeReading(row, measuredValue(line), unitsText(units));
    }
    Label2->setCaption(QString::number(index));
    // The fifth reading adds a point to the trend and starts the count again.
    if (++ReadingCounter >= readingCounterPeriod) {
        addTrendPoint();
        ReadingCounter = 0;
    }
    PaintBox2->invalidate();
    // When the readings are not handed over, no further request is sent from here and the loop
    // ends.
    if (!handOverReadings())
        return;
    feedLinkServer(QStringLiteral("ombrel"));
    CurrentChannel = nextChannel(CurrentChannel, ChannelOn);
    requestNextChannel();
}

// ---------------------------------------------------------------- settings page

void OmbrelWindowBase::toggleChannel(int index)
{
    // A click on the header row arrives as index -1 and changes nothing.
    if (index < 0 || std::size_t(index) >= ChannelOn.size())
        return;
    const bool on = !ChannelOn[std::size_t(index)];
    ChannelOn[std::size_t(index)] = on ? 1 : 0;
    const int row = index + 1;
    StringGrid1->setCell(5, row, on ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    // Blanks the cells of all channels that are off, not just the one clicked. Column 5 is among
    // them and is filled again by RefreshInterfaceSetup.
    for (int r = 1; r < StringGrid1->rowCount(); ++r)
        if (std::size_t(r - 1) < ChannelOn.size() && !ChannelOn[std::size_t(r - 1)])
            for (int c = 1; c <= 6; ++c)
                StringGrid1->setCell(c, r, QString());
    // Switching a channel off forgets its request, its dialog choices and its units. Switched on
    // again, it is polled with its default request, except for the input row, which gets
    // currentRequest at once.
    if (!on) {
        StringGrid2->setCell(3, row, QString());
        StringGrid2->setCell(4, row, QString());
        ChannelUnits[std::size_t(index)] = 0;
    } else if (StringGrid2->cells(0, row) == inputRow) {
        StringGrid2->setCell(3, row, currentRequest);
    }
    RefreshInterfaceSetup();
}

void OmbrelWindowBase::flagCellClicked(int row)
{
    toggleChannel(row - 1);
}

void OmbrelWindowBase::StringGrid2MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    int col = -1;
    int row = -1;
    StringGrid2->mouseToCell(x, y, &col, &row);
    if (col == 4 && row >= 1 && row < StringGrid2->rowCount())
        toggleChannel(row - 1);
    // Shift has to be the only modifier held; with Ctrl as well the page does not open.
    if (button == Qt::LeftButton && shift == Qt::ShiftModifier)
        showInterfacePage();
}

void OmbrelWindowBase::StringGrid2MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)
{
    int col = -1;
    int row = -1;
    StringGrid2->mouseToCell(x, y, &col, &row);
    if (row >= 1 && row < StringGrid2->rowCount()) {
        // The input row has one dialog for both button columns, so it must be tested before the
        // two probe dialogs.
        if (StringGrid2->cells(0, row) == inputRow && (col == 1 || col == 2))
            EditCurrentChannel(row);
        else if (col == 1)
            EditRtdChannel(row);
        else if (col == 2)
            EditThermocoupleChannel(row);
    }
    // Runs on any release over the grid, also after a cancelled dialog, and so blanks the readings
    // shown until new replies come.
    RefreshInterfaceSetup();
}

void OmbrelWindowBase::EditRtdChannel(int row)
{
    editChannel(row, int(OmbrelChannelDialog::Kind::Rtd));
}

void OmbrelWindowBase::EditThermocoupleChannel(int row)
{
    editChannel(row, int(OmbrelChannelDialog::Kind::Thermocouple));
}

void OmbrelWindowBase::EditCurrentChannel(int row)
{
    editChannel(row, int(OmbrelChannelDialog::Kind::Input));
}

void OmbrelWindowBase::editChannel(int row, int kind)
{
    // Row 0 is the header, and the row has to name an existing entry of Channels.
    if (row < 1 || row > int(Channels.size()))
        return;
    // The inner block destroys the dialog before its result is applied, so a refusal message does
    // not appear while the dialog still exists.
    std::optional<ChannelSetup> setup;
    {
        OmbrelChannelDialog dialog(OmbrelChannelDialog::Kind(kind), Channels[row - 1], probes(),
                                   StringGrid2->cells(3, row), StringGrid2->cells(4, row));
        setup = dialog.execute();
    }
    applySetup(row, setup);
}

// There are three outcomes: no value changes nothing, a refusal is shown and changes nothing, and
// a setup is stored and switches its channel on.
void OmbrelWindowBase::applySetup(int row, const std::optional<ChannelSetup>& setup)
{
    if (!setup)
        return;
    if (!setup->refusal.isEmpty()) {
        dialogs().information(setup->refusal);
        return;
    }
    StringGrid2->setCell(3, row, setup->request);
    StringGrid2->setCell(4, row, setup->choices);
    ChannelUnits[std::size_t(row - 1)] = setup->units;
    ChannelOn[std::size_t(row - 1)] = 1;
    RefreshInterfaceSetup();
}

void OmbrelWindowBase::Button13Click()
{
    Notebook1->setActivePage(probePage);
}

void OmbrelWindowBase::Button16Click()
{
    Notebook1->setActivePage(displayPage);
}

// Writes one line per channel in list order, ending in CR and LF. The position of a line is all
// that ties it to a channel, so a channel without its own request still needs its line, "none".
void OmbrelWindowBase::Button15Click()
{
    if (instrumentKey().isEmpty()) {
        dialogs().information(notRunning);
        return;
    }
    const QString path = setupFilePath();
    // The question is asked only when the file exists; answering no leaves it untouched.
    if (QFileInfo::exists(path) && !dialogs().confirm(QStringLiteral("Replace existing setup file? ")))
        return;
    QByteArray bytes;
    for (int row = 1; row <= int(Channels.size()); ++row) {
        const QString request = StringGrid2->cells(3, row);
        bytes += toWindows1252(request.isEmpty() ? QStringLiteral("none") : request) + "\r\n";
    }
    QString error;
    if (!writeWholeFile(path, bytes, &error))
        dialogs().warning(error);
}

// Reads the setup file line by line into the channels. Both the key and the file are checked
// before the grid is touched, so a failed read leaves the present requests in place.
void OmbrelWindowBase::Button14Click()
{
    if (instrumentKey().isEmpty()) {
        dialogs().information(notRunning);
        return;
    }
    const FileContents file = readRegularFile(setupFilePath(), SettingsFileMaxSize);
    if (file.missing()) {
        dialogs().information(QStringLiteral("Nothing saved for this Ombrel."));
        return;
    }
    if (!file.ok()) {
        dialogs().warning(file.error);
        return;
    }
    for (int row = 1; row < StringGrid2->rowCount(); ++row)
        StringGrid2->setCell(3, row, QString());
    QStringList lines = fromWindows1252(file.bytes).split(QLatin1Char('\n'));
    // Text that ends in a line feed splits with an empty piece at the end: two saved lines give
    // three pieces. Without this the last one could be reported as a skipped line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QStringList skipped;
    // Stops at the shorter of file and channel list: surplus lines are ignored, and channels
    // beyond the last line keep their flags.
    for (int k = 1; k <= int(lines.size()) && k <= int(Channels.size()); ++k) {
        QString line = lines[k - 1];
        // Splitting at the line feed leaves the CR on each line; a file with bare line feeds is
        // read just as well.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const std::size_t i = std::size_t(k - 1);
        if (line == QLatin1String("none")) {
            ChannelOn[i] = 0;
            ChannelUnits[i] = 0;
            continue;
        }
        // Only what a channel dialog could have built is ever sent to the instrument.
        if (!isRequest(line)) {
            trafficLog().add(QStringLiteral("Setup line %1 skipped: ").arg(k) + line.left(maxRequestLength));
            skipped << QString::number(k);
            continue;
        }
        StringGrid2->setCell(3, k, line);
        ChannelOn[i] = 1;
        // Units change only where the request itself tells them; otherwise the channel keeps its
        // earlier code.
        if (const std::optional<int> units = unitsOfRequest(line))
            ChannelUnits[i] = *units;
    }
    // Once after the loop is enough, as it reads all flags anew.
    RefreshInterfaceSetup();
    if (!skipped.isEmpty())
        dialogs().information(QStringLiteral("These lines of the setup file are not channel requests and were skipped: ")
                              + skipped.join(QStringLiteral(", ")));
}

// ---------------------------------------------------------------- display page

void OmbrelWindowBase::PaintBox2Paint(QPainter& painter)
{
    // Draws one line per channel: tick, name, settings and last value. The column widths are
    // measured from sample texts in the chosen font, so the settings start at 20 + w1 and the
    // values at 20 + w1 + w2.
    painter.setFont(QFont(QStringLiteral("tahoma"), 9));
    const QFontMetrics metrics = painter.fontMetrics();
    const int w1 = metrics.horizontalAdvance(QStringLiteral("Ch 223"));
    const int w2 = metrics.horizontalAdvance(QStringLiteral("IEC60751 (4-Wire), C,460, NORMPPP"));
    const int h = metrics.height();
    const int right = PaintBox2->width() - 1;
    const int bottom = PaintBox2->height() - 1;
    const int markedRow = currentRow();
    int y = 2;
    for (int row = 1; row < StringGrid2->rowCount(); ++row) {
        painter.setPen(Qt::black);
        painter.drawLine(0, y + 2, right, y + 2);
        if (std::size_t(row - 1) < ChannelOn.size() && ChannelOn[std::size_t(row - 1)] && tickImage)
            painter.drawPixmap(0, y + 5, tickImage->picture());
        // Bold and green mark the current row's name. Both are put back right after it, because
        // the painter carries its font and pen over to the next text.
        QFont font = painter.font();
        font.setBold(row == markedRow);
        painter.setFont(font);
        painter.setPen(row == markedRow ? QColor(0, 0x80, 0) : QColor(Qt::black));
        painter.drawText(20, y + 5 + metrics.ascent(), StringGrid2->cells(0, row));
        font.setBold(false);
        painter.setFont(font);
        painter.setPen(Qt::black);
        const QString request = StringGrid2->cells(3, row);
        // Shows what follows the question mark of the request. Without one, indexOf gives -1 and
        // the whole request is shown.
        const QString settings = request.isEmpty() ? QStringLiteral(" No channel settings")
                                                   : request.mid(request.indexOf(QLatin1Char('?')) + 1);
        painter.drawText(20 + w1, y + 5 + metrics.ascent(), settings);
        painter.drawText(20 + w1 + w2, y + 5 + metrics.ascent(), StringGrid1->cells(1, row));
        for (int x : {19, w1 + 19, 20 + w1 + w2 - 1})
            painter.drawLine(x, y + 2, x, bottom);
        // A row is the font height plus 10 pixels: at a height of 14 the rows start at 2, 26 and
        // 50.
        y += h + 10;
    }
    painter.drawLine(0, y + 2, right, y + 2);
    painter.drawLine(right, 0, right, bottom);
    painter.drawLine(0, bottom, right, bottom);
}
