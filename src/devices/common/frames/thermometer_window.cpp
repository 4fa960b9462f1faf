/*
 * Fits the instrument window to thermometers, which take no setpoint, and gives derived windows
 * the parts they share. The constructor sets the policies, fills the component aliases and adds
 * Button6 and the hidden Button3. Derived windows then choose the line framing, name the channel
 * rows and place status labels. Log flags live in RowLogFlags and are filled apart from the grid
 * that shows them. The units dialog's choice passes through two label captions, which
 * unitsDialogChoice parses and applyUnitsChoice checks before storing. After silence a question
 * may be repeated once, and a handled reply renews that allowance.
 */
#include "devices/common/frames/thermometer_window.h"

#include "devices/common/engine/line_assembler.h"
#include "devices/common/transports/link_feed.h"
#include "forms/button.h"
#include "forms/check_box.h"
#include "forms/label.h"
#include "forms/mdi_frame.h"
#include "forms/notebook.h"
#include "forms/notebook_page.h"
#include "forms/panel.h"
#include "forms/radio_button.h"
#include "forms/string_grid.h"
#include "services/frame_state.h"
#include "services/text_tables.h"

#include <algorithm>

InstrumentFrameNames ThermometerWindow::frameNames()
{
    InstrumentFrameNames n;
    n.interfaceButton = QStringLiteral("Button2");
    n.graphButton = QStringLiteral("Button4");
    n.removeButton = QStringLiteral("Button5");
    n.diagnosticsPanel.clear();
    n.diagnosticLabels.clear();
    n.currentRowLabel = QStringLiteral("Label2");
    n.portStateLabel = QStringLiteral("Label11");
    n.dataPage = QStringLiteral("User");
    // The list holds pointers so that clear() empties the members of `n`; a list of strings would
    // empty copies.
    for (QString* graphPart : {&n.graphPanel, &n.rangeLabel, &n.rangeBox, &n.decimalsLabel, &n.decimalsBox,
                               &n.maxLabel, &n.maxEdit, &n.minLabel, &n.minEdit, &n.applyButton})
        graphPart->clear();
    n.dropSetpointControls();
    return n;
}

InstrumentFrameNames ThermometerWindow::frameNames(const QString& pollTimer)
{
    // Starts from the plain names, so a change made there reaches the windows with a poll timer of
    // their own name too.
    InstrumentFrameNames n = frameNames();
    n.pollTimer = pollTimer;
    return n;
}

ThermometerWindow::ThermometerWindow(const QString& className, const QString& title,
                                     const InstrumentFrameNames& names)
    : InstrumentWindow(className, names)
{
    modelTitle_ = title;
    titleNamesPage_ = false;
    trendEvery_ = 0;
    setpointPolicy_.kind = SetpointPolicy::Kind::None;
    openFailure_ = OpenFailureReport::CannotOpenWarning;
    portStateTexts_ = {.open = QStringLiteral(" Port OPEN"), .closed = QStringLiteral(" Port CLOSED")};
    gridStyle_.markerColumn = 5;
    gridStyle_.tickColumn = 6;
    gridStyle_.zeroBasedCurrentRow = true;
    gridStyle_.flagColumn = 6;
    // showChannelRows writes TRUE and FALSE into column 5, so the two must change together.
    gridStyle_.flagTextColumn = 5;
    gridStyle_.clickTogglesFlag = true;
    gridStyle_.setpointCell = false;
    gridStyle_.unitsCell = true;

    // The base constructor has built these components by now. The aliases come before the lines
    // below, which already use Panel2 and Button1.
    Panel1 = portPanel;
    Panel2 = titlePanel;
    Notebook1 = notebook;
    Button1 = startButton;
    Button2 = interfaceButton;
    Button4 = graphButton;
    Button5 = removeButton;
    Label2 = currentRowLabel;
    Label11 = portStateLabel;
    Memo1 = logMemo;
    StringGrid1 = grid;
    Panel2->setCaption(title);
    Button1->setCaption(QStringLiteral("Start"));

    Button6 = new Button(bar, QStringLiteral("Button6"));
    Button6->setCaption(PropertyCaptions[0].current);
    Button6->setBounds(352, 42, barButtonWidth, 25);
    Button6->onClick = [this] { Button6Click(); };
    Button3 = addHiddenButton(bar, QStringLiteral("Button3"), [this] { Button3Click(); });
    buildUnitsExchange();
    // Filled only after buildUnitsExchange, apart from the aliases above; unitsDialogChoice reads
    // the dialog's choice through these two.
    UnitLabel = unitLabel;
    ChannelLabel = channelLabel;
    // Takes the place of any click handler the base gave this button.
    interfaceButton->onClick = [this] { Button2Click(); };
}

void ThermometerWindow::Button6Click()
{
    // Until a page has been named, for instance by useSettingsPage, a click does nothing.
    if (!setupPage_.isEmpty())
        notebook->setActivePage(setupPage_);
}

void ThermometerWindow::prepareStart()
{
    // With startKeepsRows_ set, the base's whole preparation is skipped, not just its part for the
    // rows.
    if (!startKeepsRows_)
        InstrumentWindow::prepareStart();
}

bool ThermometerWindow::askAgainWhileAnswerMayCome()
{
    // The exchange comes first so that the flag is cleared on every call. If the session is
    // holding for a late answer, the first silence sets the flag, resends and gives true. A second
    // silence with no reply between finds the flag set, clears it and gives false, which leaves
    // the caller to act. A third could ask again.
    if (std::exchange(askedAgain_, false) || !session().holdingForLateAnswer())
        return false;
    askedAgain_ = true;
    session().resend();
    return true;
}

void ThermometerWindow::replyHandled(const QString& reply)
{
    // Once a reply has been handled, the next silence may have its own repeat.
    askedAgain_ = false;
    InstrumentWindow::replyHandled(reply);
}

// Only builds the policy; the caller has to assign it to watchdogPolicy_. talkInLines sets the
// same four fields itself, so a window using that needs this only for a different time.
WatchdogPolicy ThermometerWindow::ownRestartAfterSilence(qint64 ms)
{
    return {.ms = ms, .action = TimeoutAction::Own, .stampedBySends = false, .silenceMarksRowsMissing = true};
}

std::vector<InstrumentWindow::TipTool> ThermometerWindow::switchboxMasterTips() const
{
    std::vector<TipTool> tips = standardTips();
    // The standard tip for the grid goes, and so do tips with no control. This must come before
    // the new tips are added, or the new grid tip would be removed as well.
    tips.erase(std::remove_if(tips.begin(), tips.end(),
                              [this](const TipTool& t) { return t.control == StringGrid1 || t.control == nullptr; }),
               tips.end());
    tips.push_back({StringGrid1, QStringLiteral(
        "Displays data from the instrument.\r\n\r\nClick 'Set' in the 'Units' column to set each channel as "
        "follows:\r\n\r\nCelsius, Fahrenheit, Kelvin, Probe Units - Ohms for PRTs, mVolts for thermocouples\r\n\r\n"
        "Select channels by clicking in right-hand column AFTER adding switchboxes and clicking 'Start'.")});
    tips.push_back({Button6, QStringLiteral("Click here to connect thermocouple and PRT switchboxes to the instrument.")});
    return tips;
}

// Both captions must be whole numbers: "2" and "1" give channel 2 with code 1, while an empty
// caption on either side gives no choice. Ranges are not checked here; applyUnitsChoice does that.
std::optional<std::pair<int, int>> ThermometerWindow::unitsDialogChoice() const
{
    bool channelOk = false;
    bool codeOk = false;
    const int channel = ChannelLabel->caption().toInt(&channelOk);
    const int code = UnitLabel->caption().toInt(&codeOk);
    if (!channelOk || !codeOk)
        return std::nullopt;
    return std::pair{channel, code};
}

Panel* ThermometerWindow::addInterfaceStrip(const QString& name, int height)
{
    auto* strip = new Panel(Notebook1->page(frameNames().interfacePage), name);
    strip->setAlign(Align::Top);
    strip->setHeight(height);
    return strip;
}

Panel* ThermometerWindow::addStatusPanel(const QString& name)
{
    Panel* status = addInterfaceStrip(name, 48);
    // The existing label is moved, not copied. Qt hides a widget when its parent changes, hence
    // the show() below, and the bounds count from the new parent: the label ends at 26 + 16 = 42,
    // inside the strip's 48.
    Label2->setParent(status);
    Label2->setBounds(8, 26, 100, 16);
    Label2->show();
    return status;
}

Label* ThermometerWindow::addStatusLabel(Panel* panel, const QString& name, int left, int top)
{
    auto* label = new Label(panel, name);
    label->setCaption(QStringLiteral("Data"));
    label->setBounds(left, top, 100, 16);
    return label;
}

Button* ThermometerWindow::addHiddenButton(QWidget* parent, const QString& name, std::function<void()> onClick)
{
    auto* button = new Button(parent, name);
    keepHidden(button);
    button->onClick = std::move(onClick);
    return button;
}

void ThermometerWindow::applyUnitsChoice(std::vector<int>& channelUnits) const
{
    constexpr int probeOutput = 3;
    // Channels count from 0. With four of them, channel 3 with code 2 changes the last entry,
    // while channel 4, or code 4, changes nothing. The tests for negatives come before the cast,
    // which would turn -1 into a huge index.
    const auto choice = unitsDialogChoice();
    if (choice && choice->first >= 0 && choice->first < int(channelUnits.size()) && choice->second >= 0
        && choice->second <= probeOutput)
        channelUnits[std::size_t(choice->first)] = choice->second;
}

std::vector<int> ThermometerWindow::rowsMissingAfterSilence() const
{
    // Silence is charged to the logged rows alone; the others are not reported as missing.
    return loggedRows();
}

void ThermometerWindow::buildLinkServerBox()
{
    // feedLinkServer hands this box on, so a window that feeds the link builds it first.
    IAmTheServer = LinkFeed::buildServerBox(bar);
}

void ThermometerWindow::feedLinkServer(const QString& radioButton)
{
    LinkFeed::feed(mdiFrame(), IAmTheServer, *StringGrid1, radioButton);
}

void ThermometerWindow::logFirstRows(int rows, int logged)
{
    // Flags are indexed by grid row and slot 0 is spare. With `rows` 4 and `logged` 6, five slots
    // are made and rows 1 to 4 are set. A negative `rows` leaves the spare slot alone and the loop
    // does not run.
    RowLogFlags.assign(std::size_t(std::max(rows, 0)) + 1, false);
    for (int row = 1; row <= std::min(logged, rows); ++row)
        RowLogFlags[std::size_t(row)] = true;
}

// Shows the flags but does not set them, so logFirstRows, or whatever else fills them, has to run
// first. Row 0 is left for the headings: three names make four rows, and an empty list leaves one.
void ThermometerWindow::showChannelRows(const QStringList& names)
{
    const int count = int(names.size());
    StringGrid1->setRowCount(count + 1);
    for (int i = 0; i < count; ++i) {
        StringGrid1->setCell(0, i + 1, names[i]);
        StringGrid1->setCell(5, i + 1, rowLogged(i + 1) ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    }
    StringGrid1->invalidate();
}

bool ThermometerWindow::SendCommand(const QString& text, bool replyExpected)
{
    return session().sendText(text, replyExpected);
}

// Commands end with the whole terminator, but an answer ends at its last byte, so the terminator
// must not be empty. With CR LF the LF ends the answer, and the CR is not among the bytes dropped
// on arrival, which matters when choosing trimmedAtEnd.
void ThermometerWindow::talkInLines(const QByteArray& terminator, int trimmedAtEnd, int silenceMs)
{
    session().settings().terminator = terminator;
    // A byte no answer holds (0xFF: a glitch on the line) is dropped as it comes, as NUL is:
    // glued to an answer's head it would spoil the answer, and held alone it would pass for
    // the head of an answer owed.
    setFraming({.terminator = terminator.back(), .notStored = QByteArray("\0 \xFF", 3),
                .clearAbove = LineAssembler::bufferSize - 1, .dropsWholeLongLine = true,
                .trimmedAtEnd = trimmedAtEnd});
    // Replaces the whole policy, so a window's own changes to it belong after this call.
    watchdogPolicy_ = {.ms = silenceMs, .action = TimeoutAction::Own, .stampedBySends = false,
                       .silenceMarksRowsMissing = true};
}

bool ThermometerWindow::byteRead(char)
{
    // The flag works once: the byte that finds it set gives false and clears it, and the next byte
    // gives true again.
    return !std::exchange(tickEndsAfterReply_, false);
}

void ThermometerWindow::useSettingsPage(const QString& page)
{
    setupPage_ = page;
    // Replaces the table caption the constructor gave this button; barCaptionsFromTable_ is
    // switched off along with it. The units cell the constructor turned on is turned off here too.
    Button6->setCaption(QStringLiteral("Settings"));
    barCaptionsFromTable_ = false;
    gridStyle_.flagsKeptAcrossStart = true;
    gridStyle_.unitsCell = false;
    tipsMode_ = TipsMode::None;
    handOverEveryReply_ = false;
}
