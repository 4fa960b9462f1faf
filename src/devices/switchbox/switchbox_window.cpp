/*
 * Runs a relay switchbox window for both kinds of box, which differ only in the SwitchboxKind
 * constant given to the constructor. The constructor settles the serial policy and builds both
 * pages before FormCreate. A relay change goes through SelectChannel, which checks the port,
 * writes the command and only then updates relayOn_, the lamps and the log. A dead line ends in
 * lineFailed, which closes the port. Sensor choices live in the selectors and are read through
 * sensorCode. Removing the box makes the masters let go of it before the window closes.
 */
#include "devices/switchbox/switchbox_window.h"

#include "devices/switchbox/switchbox_protocol.h"
#include "devices/window_class_registration.h"
#include "forms/button.h"
#include "forms/combo_box.h"
#include "forms/label.h"
#include "forms/mdi_frame.h"
#include "forms/memo.h"
#include "forms/notebook.h"
#include "forms/notebook_page.h"
#include "forms/page_control.h"
#include "forms/paint_box.h"
#include "forms/panel.h"
#include "forms/scroll_bar.h"
#include "forms/tab_sheet.h"
#include "forms/timer.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "services/text_tables.h"

#include <QPainter>
#include <algorithm>

// The window keeps a reference to its kind, not a copy, so an instance must outlive the windows
// made from it. The two constants below have static storage.
struct SwitchboxKind {
    const char* className;
    const char* heading;
    int masterTabCaption;   // PropertyCaptions entry
    SwitchboxWindow::Sensor master;
    int prtSlaveFirst;      // number of the "PRT Slave" tab's first selector
    int tcSlaveFirst;       // number of the "TC Slave" tab's first selector
    const char* masterTip;
    // The PRT box follows the tips button from creation on; the thermocouple box
    // shows its "User" page instead and gets tips only when the button is pressed.
    bool tipsAtCreation;
};

namespace {

const char* const panelsTip = "Use the 'Connected Devices' panel to switch between the Vexa-7 and switchboxes.";

// The two boxes number their slave selectors the opposite way round: PRT channel 9 is ComboBox9
// here but ComboBox17 in the thermocouple box, and thermocouple channel 9 is ComboBox17 here but
// ComboBox9 there.
const SwitchboxKind prtBox{"TSwitchboxWindow", "Dravenor PRT Switch", 23, SwitchboxWindow::Sensor::Prt, 9, 17,
                           "Master PRT switchbox\r\n\r\nSelect PRT standards INDIVIDUALLY.", true};
const SwitchboxKind thermocoupleBox{"TTCSwitchboxWindow", "Dravenor Thermocouple Switch", 25,
                                    SwitchboxWindow::Sensor::Thermocouple, 17, 9,
                                    "Master Thermocouple switchbox\r\n\r\nSelect thermcouple types INDIVIDUALLY.", false};

// The masters a box's Remove asks about and restarts, in the order it walks them.
const char* const confirmingMasters[] = {"TVexa7Window", "TMartel3001Window"};

const QColor silver(192, 192, 192);
const QColor lime(0, 255, 0);
const QColor red(255, 0, 0);
// An index into prtStandards(), so it must follow that list's order; sensorCode turns it into "3".
constexpr int prtStandardShown = 2;   // "EN60751"

// Starts from the defaults of InstrumentFrameNames, so a name that is not set or cleared here
// keeps its default.
InstrumentFrameNames switchboxNames()
{
    InstrumentFrameNames n;
    n.interfaceButton = QStringLiteral("Button3");
    n.removeButton = QStringLiteral("Button2");
    for (QString* unused : {&n.graphButton, &n.diagnosticsPanel, &n.currentRowLabel, &n.grid, &n.graphPanel,
                            &n.paintBox, &n.rangeLabel, &n.rangeBox, &n.decimalsLabel, &n.decimalsBox, &n.maxLabel,
                            &n.maxEdit, &n.minLabel, &n.minEdit, &n.applyButton, &n.setpointLabel, &n.setpointEdit,
                            &n.sendButton, &n.markerImage, &n.tickImage, &n.setImage, &n.dataPage, &n.graphPage,
                            &n.controlsPage})
        unused->clear();
    n.diagnosticLabels.clear();
    n.pollTimer = QStringLiteral("Timer1");
    // Must stay the name that buildUserPage looks up among the notebook's pages.
    n.interfacePage = QStringLiteral("User");
    return n;
}

QString tipText(const char* text)
{
    return QString::fromLatin1(text) + QStringLiteral("\r\n\r\n") + QString::fromLatin1(panelsTip);
}

}

SwitchboxWindow::SwitchboxWindow(const SwitchboxKind& kind)
    : InstrumentWindow(QString::fromLatin1(kind.className), switchboxNames()), kind_(kind)
{
    modelTitle_ = QString::fromLatin1(kind.heading);
    titleNamesPage_ = false;
    // Every flag word of the line zeroed: no flow control, RTS and DTR left alone.
    serialSetup_.line = {9600, 8, 'N', 1};
    setFraming({.terminator = '\n', .notStored = "\r\n", .completeOnDroppedTerminator = true, .clearAbove = 190,
                .trimmedAtEnd = 0});
    watchdogPolicy_.action = TimeoutAction::None;
    // The port's state stands alone on the "User" page, and a port that cannot be opened reads closed.
    openFailure_ = OpenFailureReport::CannotOpenWarning;
    portStateTexts_ = {QStringLiteral(" Port Open"), QStringLiteral(" Port Closed"), QStringLiteral(" Port Closed"), false};
    setpointPolicy_.kind = SetpointPolicy::Kind::None;
    trendEvery_ = 0;
    handOverEveryReply_ = false;
    tipsMode_ = kind.tipsAtCreation ? TipsMode::FrameToggled : TipsMode::None;
    pollTimer->setInterval(2000);

    // Second names for controls the base class has already created; nothing new is made until
    // Button4.
    Panel1 = portPanel;
    Panel2 = titlePanel;
    Panel2->setCaption(modelTitle_);
    Notebook1 = notebook;
    Button1 = startButton;
    Button2 = removeButton;
    Button3 = interfaceButton;
    Memo1 = logMemo;
    Timer1 = pollTimer;
    Button2->onClick = [this] { Button2Click(); };
    Button3->onClick = [this] { Button3Click(); };

    Button4 = addBarButton(QStringLiteral("Button4"), PropertyCaptions[22].current, 352, 60, [this] { Button4Click(); });
    ScrollBar1 = new ScrollBar(bar, QStringLiteral("ScrollBar1"));
    ScrollBar1->setBounds(420, 46, 120, 17);
    ScrollBar1->setMin(1);
    Label1 = new Label(bar, QStringLiteral("Label1"));
    Label1->setBounds(548, 46, 24, 16);
    Label1->setCaption(QStringLiteral("1"));
    ScrollBar1->onChange = [this] { Label1->setCaption(QString::number(ScrollBar1->position())); };
    Button5 = addBarButton(QStringLiteral("Button5"), PropertyCaptions[0].current, 266, barButtonWidth,
                           [this] { Button5Click(); });
    Button6 = addHiddenButton(QStringLiteral("Button6"), [this] { Button6Click(); });

    buildUserPage();
    buildSetupPage();

    lamps_.fill(silver);
    // Upper end of the scroll bar and of the lamps in use: SelectChannel paints a lamp beyond this
    // count silver.
    channelCount_ = SwitchboxProtocol::channelCount;
    ScrollBar1->setMax(channelCount_);
    // No relay has been switched yet, so the lamps start red, in step with relayOn_ being 0.
    lamps_.fill(red);
    FormCreate();
    if (!kind.tipsAtCreation)
        Notebook1->setActivePage(QStringLiteral("User"));
}

void SwitchboxWindow::buildUserPage()
{
    // The page comes from the frame under its interfacePage name and must exist by now; an unknown
    // name would make indexOf give -1.
    NotebookPage* user = notebook->page(int(notebook->pages().indexOf(QStringLiteral("User"))));
    auto* heading = new Panel(user, QStringLiteral("Panel4"));
    heading->setAlign(Align::Top);
    heading->setHeight(28);
    auto* title = new Label(heading, QStringLiteral("Label20"));
    title->setCaption(QStringLiteral("Switchbox Unit"));
    title->setBounds(8, 6, 100, 16);
    // The same label is also stored as the inherited portStateLabel, so the base class can reach
    // it.
    Label11 = portStateLabel = new Label(heading, QStringLiteral("Label11"));
    Label11->setBounds(120, 6, 90, 16);
    Label12 = new Label(heading, QStringLiteral("Label12"));
    Label12->setBounds(220, 6, 60, 16);

    // Channels 9 to 16 above channels 1 to 8.
    PaintBox1 = new PaintBox(user, QStringLiteral("PaintBox1"));
    PaintBox2 = new PaintBox(user, QStringLiteral("PaintBox2"));
    for (PaintBox* strip : {PaintBox2, PaintBox1}) {
        strip->setAlign(Align::Bottom);
        strip->setHeight(40);
    }
    // The second argument is the first channel of the strip, which lets one routine draw 1 to 8
    // and 9 to 16.
    PaintBox1->onPaint = [this](QPainter& painter) { paintLamps(painter, 1); };
    PaintBox2->onPaint = [this](QPainter& painter) { paintLamps(painter, 9); };
}

// Builds three tabs of eight selectors from one table. The selector number, not the channel, names
// the control and picks its slot in selectors_, because channels 9 to 16 occur twice, once for
// each sensor kind.
void SwitchboxWindow::buildSetupPage()
{
    NotebookPage* setup = notebook->addPage(QStringLiteral("Setup"));
    PageControl1 = new PageControl(setup, QStringLiteral("PageControl1"));
    PageControl1->setAlign(Align::Client);
    TabSheet1 = new TabSheet(PageControl1, QStringLiteral("TabSheet1"));
    TabSheet2 = new TabSheet(PageControl1, QStringLiteral("TabSheet2"));
    TabSheet3 = new TabSheet(PageControl1, QStringLiteral("TabSheet3"));
    TabSheet1->setCaption(PropertyCaptions[kind_.masterTabCaption].current);
    TabSheet2->setCaption(PropertyCaptions[24].current);
    TabSheet3->setCaption(PropertyCaptions[26].current);

    struct Group {
        TabSheet* tab;
        Sensor sensor;
        int firstSelector;
        int firstChannel;
        int headingLabel;
    };
    // In the PRT box the third row starts at selector 17 and channel 9, so its first line is
    // ComboBox17 with Label37 and is captioned for channel 9.
    const Group groups[] = {
        {TabSheet1, kind_.master, 1, 1, 17},
        {TabSheet2, Sensor::Prt, kind_.prtSlaveFirst, 9, 18},
        {TabSheet3, Sensor::Thermocouple, kind_.tcSlaveFirst, 9, 19},
    };
    for (const Group& g : groups) {
        const bool prt = g.sensor == Sensor::Prt;
        auto* heading = new Label(g.tab, QStringLiteral("Label%1").arg(g.headingLabel));
        heading->setCaption(PropertyCaptions[prt ? 27 : 28].current);
        heading->setBounds(16, 8, 200, 16);
        for (int i = 0; i < SwitchboxProtocol::masterChannels; ++i) {
            const int number = g.firstSelector + i;
            const int channel = g.firstChannel + i;
            // Selectors 1 to 24 give Label21 to Label44, clear of Label17 to Label19 for the tab
            // headings and Label20 on the "User" page.
            auto* label = new Label(g.tab, QStringLiteral("Label%1").arg(20 + number));
            QString text = PropertyCaptions[29].current + QLatin1Char(' ') + QString::number(channel);
            if (!prt)
                text += QLatin1Char(' ') + PropertyCaptions[30].current;
            label->setCaption(text);
            label->setBounds(16, 36 + 28 * i, 110, 16);
            auto* box = new ComboBox(g.tab, QStringLiteral("ComboBox%1").arg(number));
            box->setStyle(ComboStyle::DropDownList);
            // The items go in before the index, which would have nothing to point at in an empty
            // list.
            box->setItems(prt ? SwitchboxProtocol::prtStandards() : SwitchboxProtocol::thermocoupleTypes());
            // Every PRT selector starts at a real standard, so a slave PRT channel is never
            // configured with the code of no selection.
            box->setItemIndex(prt ? prtStandardShown : 0);
            box->setBounds(130, 32 + 28 * i, 130, 21);
            // Three passes of eight fill slots 1 to 24; slot 0 stays null, so a ComboBox number is
            // used without an offset.
            selectors_[std::size_t(number)] = box;
        }
    }
    // The slave tabs start hidden, but their selectors exist all the same and selector() returns
    // them.
    TabSheet2->setTabVisible(false);
    TabSheet3->setTabVisible(false);
}

// Asks for channel 1 before the reader timer starts. SelectChannel does nothing unless running()
// already holds at this point.
void SwitchboxWindow::startCycle()
{
    SelectChannel(1);
    pollTimer->setEnabled(true);
}

// Reports no result. On each early return relayOn_, Label12 and the lamps keep their values, so
// they tell of the last command that was written, not of the one refused.
void SwitchboxWindow::SelectChannel(int channel)
{
    // A channel outside 1 to 16 gives an empty command and ends here, before the port is touched.
    const QByteArray command = SwitchboxProtocol::relayCommand(channel);
    if (!running() || command.isEmpty())
        return;
    // portOpen closes the port and logs the loss itself, so nothing is left to clean up here.
    if (!portOpen())
        return;
    // The line can still fail between the check above and this write; passing the command on lets
    // the log name the relay that was not sent.
    if (!writeCommand(command)) {
        lineFailed(command);
        return;
    }
    // Recorded only after the write succeeded, since the box sends no confirmation that is waited
    // for.
    relayOn_ = channel;
    Label12->setCaption(QString::fromLatin1(command));
    // One lamp turns lime: for channel 3 that is i = 2, while the other fifteen are red as long as
    // channelCount_ is 16.
    for (int i = 0; i < SwitchboxProtocol::channelCount; ++i)
        lamps_[std::size_t(i)] = i >= channelCount_ ? silver : i + 1 == channel ? lime : red;
    // Both strips are redrawn because the lamp going out and the one coming on may lie in
    // different strips, as when going from channel 8 to 9.
    PaintBox1->invalidate();
    PaintBox2->invalidate();
    trafficLog().add(QString::fromLatin1(command) + QString(8, QLatin1Char(' ')) + timeText(Clock::now()));
}

// More than a query: finding the line dead closes the port and adds a log entry, so a caller must
// expect the connection's state to change.
bool SwitchboxWindow::portOpen()
{
    if (!running())
        return false;
    // A port whose line hung up answers no question to its driver, not even how many bytes
    // wait.
    if (connection().bytesWaiting() >= 0)
        return true;
    // The empty command tells lineFailed that no relay selection was pending.
    lineFailed({});
    return false;
}

// Leaves relayOn_ and the lamps as they were, so after a failure they still show the last relay
// sent.
void SwitchboxWindow::lineFailed(const QByteArray& command)
{
    // A box whose line is gone switches nothing.
    closeConnection();
    // The command picks the text: empty means the loss was found by a check, otherwise by a failed
    // write.
    trafficLog().add(command.isEmpty() ? QStringLiteral("The port failed: the box is no longer on its line")
                                       : QString::fromLatin1(command) + QStringLiteral(" not sent: the port failed"));
}

void SwitchboxWindow::Button4Click()
{
    // The bar runs from 1 to channelCount_, so its position is the channel number without an
    // offset.
    SelectChannel(ScrollBar1->position());
    // Set here as well as in onChange, so the label matches the channel just asked for however the
    // bar was moved.
    Label1->setCaption(QString::number(ScrollBar1->position()));
}

void SwitchboxWindow::Button5Click()
{
    Notebook1->setActivePage(QStringLiteral("Setup"));
}

// Works in stages: the confirming masters detach first, a plain question is asked if there were
// none, then the other masters detach and the window closes. Both questions come before the first
// detach, so a refusal leaves every master as it was.
void SwitchboxWindow::Button2Click()
{
    MdiFrame* frame = mdiFrame();
    // Holds the children last to first. The dialogs and detachBox may let other windows go away
    // meanwhile; a QPointer to a destroyed form reads as null, and the loops pass over it.
    QList<QPointer<Form>> lastFirst;
    if (frame)
        for (Form* child : frame->mdiChildren())
            lastFirst.prepend(child);
    const QString name = caption();
    // A destroyed child gives a null pointer here, and dynamic_cast of null is null, so it counts
    // as no master.
    const auto masterOf = [](const QPointer<Form>& child) { return dynamic_cast<SwitchboxMaster*>(child.data()); };

    bool asked = false;
    int masters = 0;
    // Class order outranks window order: windows of the first class are all handled before any of
    // the second, whichever was opened later.
    for (const char* masterClass : confirmingMasters) {
        for (const QPointer<Form>& child : lastFirst) {
            // The class name must match exactly, and the cast is tested as well because the name
            // alone does not prove that the form implements SwitchboxMaster.
            if (!child || child->className() != QLatin1String(masterClass) || !masterOf(child))
                continue;
            // One question covers all confirming masters, however many there are.
            if (!asked) {
                asked = true;
                if (!dialogs().confirm(MessageTexts[28].current))
                    return;
            }
            masterOf(child)->detachBox(name, this);
            ++masters;
        }
    }
    // Reached with zero only when no confirming master was found, so the user is never asked both
    // questions.
    if (masters == 0 && !dialogs().confirm(MessageTexts[15].current))
        return;
    // The other masters are not restarted, but none keeps naming a box that is gone.
    for (const QPointer<Form>& child : lastFirst) {
        // A vanished child gives false here, so the next condition has to test child again before
        // using it.
        const bool confirming = child && std::any_of(std::begin(confirmingMasters), std::end(confirmingMasters),
                                                     [&](const char* c) { return child->className() == QLatin1String(c); });
        if (child && !confirming && masterOf(child))
            masterOf(child)->detachBox(name, this);
    }
    // Comes last because detachBox is handed this window and must receive one that still exists.
    close();
}

SwitchboxWindow::Sensor SwitchboxWindow::masterSensor() const
{
    return kind_.master;
}

ComboBox* SwitchboxWindow::selector(int channel, Sensor kind) const
{
    // Asking a channel from 1 to 8 for the kind that is not the box's own gives null, since only
    // one kind of selector is built for them.
    if (channel >= 1 && channel <= SwitchboxProtocol::masterChannels)
        return kind == kind_.master ? selectors_[std::size_t(channel)] : nullptr;
    if (channel > SwitchboxProtocol::masterChannels && channel <= SwitchboxProtocol::channelCount) {
        const int first = kind == Sensor::Prt ? kind_.prtSlaveFirst : kind_.tcSlaveFirst;
        // Thermocouple channel 12 in the PRT box gives 17 + 12 - 8 - 1 = 20, so ComboBox20; the
        // same channel as PRT gives 9 + 12 - 8 - 1 = 12.
        return selectors_[std::size_t(first + channel - SwitchboxProtocol::masterChannels - 1)];
    }
    return nullptr;
}

QString SwitchboxWindow::sensorCode(int channel, Sensor kind) const
{
    const ComboBox* box = selector(channel, kind);
    // No selector means an empty code, which a caller can tell from a real one because PRT codes
    // are numbers and thermocouple codes are letters.
    if (!box)
        return {};
    return kind == Sensor::Prt ? QString::number(box->itemIndex() + 1) : box->text();
}

QColor SwitchboxWindow::lampColour(int channel) const
{
    // Lamps are stored from index 0 and channels count from 1; a channel out of range gives an
    // invalid QColor.
    return channel >= 1 && channel <= SwitchboxProtocol::channelCount ? lamps_[std::size_t(channel - 1)] : QColor();
}

// Only reads lamps_, so whoever changes a lamp must invalidate the strip afterwards, as
// SelectChannel does.
void SwitchboxWindow::paintLamps(QPainter& painter, int firstChannel)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("Arial"), 9);
    font.setBold(true);
    painter.setFont(font);
    const QColor grey(140, 140, 140);
    for (int i = 0; i < SwitchboxProtocol::masterChannels; ++i) {
        const int channel = firstChannel + i;
        // Lamp centres lie 22 pixels apart, from x = 22 for the strip's first channel to x = 176
        // for its eighth.
        const QPoint centre(22 * (i + 1), 10);
        const QRect circle(centre.x() - 6, centre.y() - 6, 12, 12);
        painter.setPen(QPen(grey, 1));
        painter.setBrush(lampColour(channel));
        painter.drawEllipse(circle);
        painter.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // This grey arc runs from 200 to 320 degrees and shades the lower edge; the two white arcs
        // below put a highlight at the top.
        painter.drawArc(circle.adjusted(1, 1, -1, -1), 200 * 16, 120 * 16);
        painter.setPen(QPen(Qt::white, 1));
        painter.drawArc(circle.adjusted(2, 2, -2, -2), 60 * 16, 60 * 16);
        painter.drawArc(circle.adjusted(3, 3, -3, -3), 80 * 16, 40 * 16);
        painter.setPen(QColor(0, 0, 0x80));
        // The number's box spans y = 22 to 36, which fits in the 40-pixel strip.
        painter.drawText(QRect(centre.x() - 12, centre.y() + 12, 24, 14), Qt::AlignHCenter | Qt::AlignTop,
                         QString::number(channel));
    }
}

// Uses the three tab sheets, so it gives valid entries only once buildSetupPage has run.
std::vector<InstrumentWindow::TipTool> SwitchboxWindow::balloonTipTable() const
{
    return {
        {TabSheet1, tipText(kind_.masterTip)},
        {TabSheet2, tipText("Slave PRT switchbox\r\n\r\nSelect PRT standards INDIVIDUALLY.")},
        {TabSheet3, tipText("Slave Thermocouple switchbox\r\n\r\nSelect thermocouple types INDIVIDUALLY.")},
    };
}

TSwitchboxWindow::TSwitchboxWindow() : SwitchboxWindow(prtBox) {}

TTCSwitchboxWindow::TTCSwitchboxWindow() : SwitchboxWindow(thermocoupleBox) {}

QList<SwitchboxWindow*> switchboxWindows()
{
    QList<SwitchboxWindow*> boxes;
    MdiFrame* frame = mdiFrame();
    // Without a frame there are no boxes, and switchboxNamed then finds nothing.
    if (!frame)
        return boxes;
    const QList<Form*> children = frame->mdiChildren();
    for (auto child = children.crbegin(); child != children.crend(); ++child)
        if (auto* box = dynamic_cast<SwitchboxWindow*>(*child))
            boxes << box;
    return boxes;
}

SwitchboxWindow* switchboxNamed(const QString& name)
{
    // Captions need not be unique: of two boxes with the same one, the later among the frame's
    // children is returned.
    for (SwitchboxWindow* box : switchboxWindows())
        if (box->caption() == name)
            return box;
    return nullptr;
}

REGISTER_WINDOW_CLASS(TSwitchboxWindow)
REGISTER_WINDOW_CLASS(TTCSwitchboxWindow)
