#include "devices/baths/fluke_well_window.h"

#include "forms/forms.h"
#include "platform/waits.h"

FlukeWellWindow::FlukeWellWindow(FlukeWellProfile profile)
    : SetpointSourceWindow(profile.className, profile.title), profile_(std::move(profile))
{
    const FlukeWellProfile& p = profile_;
    serialSetup_.line = {p.baud, 8, 'N', 1};
    // A byte no answer holds (0xFF: a glitch on the line) is dropped as it comes; glued to
    // the head of an answer it would make the answer unreadable.
    setFraming({.terminator = '\n', .notStored = QByteArray("\0\r \xFF", 4), .trimmedAtEnd = 0});
    setStepCount(int(p.steps.size()));
    setStepSkip([this](int step) { return !stepPolled(step); });
    cycle_ = {.advance = p.advance, .startKeepsStep = p.startKeepsStep, .pauseAfterReplyMs = p.pauseAfterReplyMs};
    // A lost reply no longer stops the cycle until Start: after the watchdog time the
    // rows read -1000 and the awaited command goes out again, a pending setpoint first.
    answersBareNumbers();
    // Some models answer a setpoint with the bare number, some only after the wait, and a
    // number cannot be told from a reading: the poll after it waits until it has come.
    setpointPolicy_ = {.kind = SetpointPolicy::Kind::Pending,
                       .stopTimer = false,
                       .waitAfterMs = p.setpoint.waitMs,
                       .purgeInputAfter = p.setpoint.purged,
                       .answeredLate = true};
    trendEvery_ = 5;
    gridStyle_ = p.grid;
    logStyle_ = p.log;
    tipsMode_ = TipsMode::None;

    if (p.modelTitleLabel.isEmpty())
        modelTitle_ = p.modelTitle;
    else
        modelTitleLabel(p.modelTitle, p.modelTitleLabel);
    if (!p.lineLabel.isEmpty())
        placed<Label>(Panel3, p.lineLabel, QStringLiteral("%1, n,  8, 1").arg(p.baud), {440, 12, 100, 16});
    if (!p.pageButton.caption.isEmpty()) {
        Button5->setCaption(p.pageButton.caption);
        Button5->setBounds(352, 42, barButtonWidth, 25);
        // Built hidden for good; a model with the page shows it.
        if (p.pageButton.visible)
            Button5->show();
        Button5->onClick = [this] { Button5Click(); };
    }
    Panel1->onClick = [this] { Panel1Click(); };
}

void FlukeWellWindow::Button5Click()
{
    Notebook1->setActivePage(profile_.pageButton.page);
    setTitle(profile_.pageButton.titleSuffix);
}

void FlukeWellWindow::Panel1Click()
{
    if (profile_.interfaceTitle.isEmpty()) {
        showInterfacePage();
        return;
    }
    Notebook1->setActivePage(frameNames().interfacePage);
    Panel2->setCaption(profile_.interfaceTitle);
}

CheckBox* FlukeWellWindow::addModelBox(const QString& caption)
{
    CheckBox1 = placed<CheckBox>(Notebook1->page(frameNames().controlsPage), "CheckBox1", caption, {16, 84, 200, 17});
    return CheckBox1;
}

NotebookPage* FlukeWellWindow::addUserChannels(const QString& referenceCaption, const QString& inputCaption)
{
    NotebookPage* page = Notebook1->addPage(QStringLiteral("UserChans"));
    auto* boxes = placed<GroupBox>(page, "GroupBox1", "User Channels", {16, 32, 230, 70});
    CheckBox2 = placed<CheckBox>(boxes, "CheckBox2", referenceCaption, {12, 20, 210, 17});
    CheckBox3 = placed<CheckBox>(boxes, "CheckBox3", inputCaption, {12, 44, 210, 17});
    CheckBox2->onClick = [this] { CheckBox2Click(); };
    CheckBox3->onClick = [this] { CheckBox3Click(); };
    return page;
}

void FlukeWellWindow::userChannelClicked(int channel)
{
    const CheckBox* box = channel == 1 ? CheckBox2 : CheckBox3;
    const std::size_t row = std::size_t(channel) + 2;
    if (RowLogFlags.size() > row)
        RowLogFlags[row] = box->checked();
    // The tick follows at once; the datalogger's column at the next Start.
    StringGrid1->invalidate();
    userChannelChanged(channel);
}

bool FlukeWellWindow::stepPolled(int step) const
{
    if (!CheckBox2 || !CheckBox3)
        return true;
    return FlukeWellProtocol::userChannelPolled(step, CheckBox1 && CheckBox1->checked(), CheckBox2->checked(),
                                                CheckBox3->checked());
}

int FlukeWellWindow::dataRowsAtStart() const
{
    return CheckBox2 && CheckBox1 && CheckBox1->checked() ? 4 : 2;
}

bool FlukeWellWindow::loggedAtStart(int row) const
{
    if (row <= 2)
        return true;
    const CheckBox* box = row == 3 ? CheckBox2 : row == 4 ? CheckBox3 : nullptr;
    return box && box->checked();
}

void FlukeWellWindow::prepareStart()
{
    readingRows_ = dataRowsAtStart();
    SetpointSourceWindow::prepareStart();
    // The datalogger reads column 5, written here only; a click rewrites the window's own column.
    for (int row = 1; row <= readingRows_; ++row) {
        RowLogFlags[std::size_t(row)] = loggedAtStart(row);
        const QString flag = rowLogged(row) ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        StringGrid1->setCell(5, row, flag);
        StringGrid1->setCell(gridStyle_.flagTextColumn, row, flag);
    }
}

void FlukeWellWindow::startCycle()
{
    if (!profile_.startCommand.isEmpty()) {
        // The instrument may answer the output command, and after the wait too: it goes
        // out as a command that may be answered, so that answer is dropped before the
        // first poll, never taken for its reply.
        if (!session().send(profile_.startCommand, false))
            return;
        sleepMs(1000);
        session().dropUnasked();
    }
    SetpointSourceWindow::startCycle();
}

QByteArray FlukeWellWindow::pollCommand(int step)
{
    return step >= 0 && std::size_t(step) < profile_.steps.size() ? profile_.steps[std::size_t(step)].command
                                                                    : QByteArray();
}

bool FlukeWellWindow::replyFitsStep(int step, const QString& reply) const
{
    const FlukeWellStep& s = profile_.steps.at(std::size_t(step));
    // An acknowledgement by its form is no reading, whenever it comes.
    return FlukeWellProtocol::answers(s.rule, reply, lastRequest(), profile_.setpoint.prefix)
           && !acknowledgementForm(reply).value_or(false);
}

std::optional<bool> FlukeWellWindow::acknowledgementForm(const QString& reply) const
{
    // A named or numeric reply is a reading, and so is a line of dashes (no reading to
    // give): never the start command's acknowledgement. "OK" is one whenever it comes; any
    // other unnamed text may be, while one is owed.
    if (!FlukeWellProtocol::isAcknowledgement(reply) || FlukeWellProtocol::isDashes(reply))
        return false;
    if (reply.trimmed() == QLatin1String("OK"))
        return true;
    return std::nullopt;
}

void FlukeWellWindow::parseReply(int step, const QString& reply)
{
    const FlukeWellStep& s = profile_.steps.at(std::size_t(step));
    // Only a reading reaches here: replyFitsStep takes what parse takes.
    const std::optional<FlukeWellProtocol::Reading> reading = FlukeWellProtocol::parse(s.rule, reply);
    if (!reading)
        return;
    showLastReply(reading->value);
    storeReading(step + 1, reading->value, s.keepsUnits ? StringGrid1->cells(2, step + 1) : reading->unit);
}

SetpointCommand FlukeWellWindow::setpointCommand(const QString& text)
{
    const FlukeWellProfile::Setpoint& form = profile_.setpoint;
    const std::optional<QByteArray> command = FlukeWellProtocol::setpointCommand(form.prefix, text, form.end);
    // Logged as it goes out: the session writes what it is given at once.
    if (command && !command->isEmpty() && !form.logPrefix.isEmpty())
        trafficLog().add(form.logPrefix + text);
    return SetpointCommand::from(command);
}

bool FlukeWellWindow::setpointCarried(const QString& text) const
{
    const FlukeWellProfile::Setpoint& form = profile_.setpoint;
    return FlukeWellProtocol::setpointCommand(form.prefix, text, form.end).has_value();
}

std::vector<int> FlukeWellWindow::rowsMissingAfterSilence() const
{
    std::vector<int> rows;
    for (int row = 1; row <= readingRows_; ++row)
        if (stepPolled(row - 1))
            rows.push_back(row);
    return rows;
}
