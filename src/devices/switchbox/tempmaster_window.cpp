/*
 * Polls a two-input thermometer by walking the model's steps, one command at a time, and stores
 * each measurement in the row of its input. Timer1 paces the cycle: its tick sends a step, and
 * continueAfterReply arms it again once the reply is dealt with. pollCommand notes in
 * ReadingExpected and reading_ what the coming reply will mean, and parseReply and store depend on
 * both. After a silence the cycle begins again at its first step.
 */
#include "devices/switchbox/tempmaster_window.h"

#include "devices/common/codecs/reply_values.h"
#include "devices/window_class_registration.h"
#include "forms/button.h"
#include "forms/combo_box.h"
#include "forms/group_box.h"
#include "forms/label.h"
#include "forms/notebook.h"
#include "forms/notebook_page.h"
#include "forms/panel.h"
#include "forms/radio_button.h"
#include "forms/string_grid.h"
#include "forms/timer.h"
#include "platform/number_text.h"
#include "platform/waits.h"

#include <algorithm>

using namespace TempmasterProtocol;

namespace {

constexpr int logFlagCount = 32;
constexpr int waitBeforeCommandMs = 100;
// Silence this long after a command counts as an instrument that stopped answering.
constexpr int silenceMs = 10000;
const QString sensorTypePage = QStringLiteral("Labcal");

// Slot of an input in sensorTypes_ and unitsCommands_.
int index(Input input)
{
    return input == Input::A ? 0 : 1;
}

}

TTempmasterWindow::TTempmasterWindow() : TTempmasterWindow(QStringLiteral("TTempmasterWindow"), tempmaster()) {}

TTempmasterWindow::TTempmasterWindow(const QString& className, const Model& model)
    : ThermometerWindow(className, model.title, frameNames(QStringLiteral("Timer3"))), model_(model)
{
    serialSetup_ = {.line = {9600, 8, 'N', 1}, .raiseRts = true, .setQueueSizes = true};
    // A glitch byte (0xFF) is dropped as it comes: glued to the head of a reply it would take
    // the place of the status digit.
    setFraming({.terminator = '\r', .notStored = QByteArray("\0 \n,\xFF", 5), .clearAbove = 190,
                .dropsWholeLongLine = true, .trimmedAtEnd = 1});
    // Must equal the size of the model's list, because pollCommand uses the step number as an
    // index into it.
    setStepCount(int(model.steps.size()));
    cycle_.advance = StepAdvance::AtSend;
    watchdogPolicy_ = {.ms = silenceMs, .action = TimeoutAction::Own, .silenceMarksRowsMissing = true};
    handOverEveryReply_ = false;
    startStopsTimers_ = true;
    tipsMode_ = TipsMode::None;
    gridStyle_.flagsKeptAcrossStart = true;
    localModeCommand_ = command(localText);
    // One slot more than the flag count, so a grid row number serves as the index and slot 0 falls
    // on the header row. Only rows 1 and 2, the two inputs, start out logged.
    RowLogFlags.assign(logFlagCount + 1, false);
    RowLogFlags[1] = RowLogFlags[2] = true;
    // Both inputs start with "UNITS C", in agreement with the buttons that buildUnitButtons
    // checks.
    unitsCommands_.fill(unitsText(celsius, false));

    Timer3 = pollTimer;
    Timer3->setInterval(100);
    // Armed only for the pause before a command; sendStep turns it off again at each tick.
    Timer1 = addOwnTimer(QStringLiteral("Timer1"), model.stepIntervalMs, [this] { Timer1Timer(); });

    buildStatusPanel();
    buildUnitButtons();
    if (model.sensorTypes)
        buildSensorTypePage();
    else
        keepHidden(Button6);
    StringGrid1->setRowCount(2);
    StringGrid1->setColWidths({50, 71, 67, 53, 50});
    FormCreate();
}

void TTempmasterWindow::buildStatusPanel()
{
    Panel* status = addStatusPanel();
    Label16 = addStatusLabel(status, QStringLiteral("Label16"), 8, 4);
    Label1 = addStatusLabel(status, QStringLiteral("Label1"), 224, 4);
    Label4 = addStatusLabel(status, QStringLiteral("Label4"), 116, 26);
    Label5 = addStatusLabel(status, QStringLiteral("Label5"), 224, 26);
    Label2->setCaption(QStringLiteral("Channel"));
}

void TTempmasterWindow::buildUnitButtons()
{
    struct UnitButton {
        // A pointer to member lets one loop create the controls and still assign each to its own
        // named field.
        RadioButton* TTempmasterWindow::*member;
        const char* name;
        const char* caption;
    };
    struct InputButtons {
        GroupBox* TTempmasterWindow::*box;
        const char* boxName;
        Input input;
        // The position in the array is the units code passed to chooseUnits, so the fourth button
        // must stay probe output, code 3.
        UnitButton buttons[4];   // by units code
    };
    const InputButtons inputs[] = {
        {&TTempmasterWindow::GroupBox1, "GroupBox1", Input::A,
         {{&TTempmasterWindow::RadioButton3, "RadioButton3", "\u00B0C"},
          {&TTempmasterWindow::RadioButton6, "RadioButton6", "\u00B0F"},
          {&TTempmasterWindow::RadioButton7, "RadioButton7", "Kelvin"},
          {&TTempmasterWindow::RadioButton1, "RadioButton1", "Ohms"}}},
        {&TTempmasterWindow::GroupBox2, "GroupBox2", Input::B,
         {{&TTempmasterWindow::RadioButton2, "RadioButton2", "\u00B0C"},
          {&TTempmasterWindow::RadioButton5, "RadioButton5", "\u00B0F"},
          {&TTempmasterWindow::RadioButton17, "RadioButton17", "Kelvin"},
          {&TTempmasterWindow::RadioButton18, "RadioButton18", "Ohms"}}},
    };
    for (const InputButtons& in : inputs) {
        GroupBox* box = this->*in.box = new GroupBox(Notebook1->page(frameNames().interfacePage),
                                                     QString::fromLatin1(in.boxName));
        box->setCaption(in.input == Input::A ? QStringLiteral("A") : QStringLiteral("B"));
        // Used by the units dialog only.
        keepHidden(box);
        for (int units = 0; units < 4; ++units) {
            const UnitButton& b = in.buttons[units];
            RadioButton* button = this->*b.member = new RadioButton(box, QString::fromLatin1(b.name));
            button->setCaption(QString::fromUtf8(b.caption));
            button->setBounds(8, 16 + 20 * units, 80, 17);
            // Checked before onClick is attached, so setting the default does not run chooseUnits.
            if (units == celsius)
                button->setChecked(true);
            // Copied so that the handler captures values; the table that `in` refers to is gone
            // when the button is clicked.
            const Input input = in.input;
            button->onClick = [this, input, units] { chooseUnits(input, units); };
        }
    }
}

void TTempmasterWindow::buildSensorTypePage()
{
    // Set only for models with sensor types; the others have neither this page nor the two type
    // boxes.
    setupPage_ = sensorTypePage;
    NotebookPage* page = Notebook1->addPage(sensorTypePage);
    struct TypeBox {
        ComboBox* TTempmasterWindow::*member;
        const char* name;
        const char* labelName;
        const char* label;
        int top;
    };
    const TypeBox boxes[] = {
        {&TTempmasterWindow::ComboBox1, "ComboBox1", "Label6", "Channel A", 16},
        {&TTempmasterWindow::ComboBox4, "ComboBox4", "Label7", "Channel B", 56},
    };
    for (const TypeBox& t : boxes) {
        auto* label = new Label(page, QString::fromLatin1(t.labelName));
        label->setCaption(QString::fromLatin1(t.label));
        label->setBounds(16, t.top + 3, 70, 16);
        ComboBox* box = this->*t.member = new ComboBox(page, QString::fromLatin1(t.name));
        box->setItems(sensorTypeItems());
        box->setItemIndex(prtItem);
        box->setBounds(96, t.top, 200, 21);
    }
}

// ---------------------------------------------------------------- channel rows and units

void TTempmasterWindow::BuildChannelList()
{
    // The header texts go too: they are written only when the window is created.
    StringGrid1->clearCells();
    // The header row plus one row for each input; store relies on A being row 1 and B row 2.
    StringGrid1->setRowCount(3);
    for (int row = 1; row <= 2; ++row) {
        StringGrid1->setCell(0, row, row == 1 ? QStringLiteral("A0") : QStringLiteral("B0"));
        StringGrid1->setCell(5, row, rowLogged(row) ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    }
    StringGrid1->invalidate();
}

void TTempmasterWindow::Button2Click()
{
    // Rebuilding clears the cells first, so readings shown before the click are wiped as well.
    BuildChannelList();
    showDataPage();
}

// Not a plain getter: it first copies the box's present choice into sensorTypes_, then returns
// what is remembered. Without a type box it returns the remembered value alone.
int TTempmasterWindow::sensorType(Input input)
{
    // A typed text chooses no item: the type chosen last stays.
    ComboBox* box = input == Input::A ? ComboBox1 : ComboBox4;
    if (box && box->itemIndex() >= 0)
        sensorTypes_[std::size_t(index(input))] = box->itemIndex();
    return sensorTypes_[std::size_t(index(input))];
}

void TTempmasterWindow::chooseUnits(Input input, int units)
{
    // Probe output follows the sensor type as it is now; a later type change keeps it.
    const bool thermocouple = model_.sensorTypes && sensorType(input) != prtItem;
    // Only stores the command; pollCommand sends it at the input's next Units step. Code 3 with a
    // Type K thermocouple stores "UNITS mV", with a PRT "UNITS OHMS".
    unitsCommands_[std::size_t(index(input))] = unitsText(units, thermocouple);
    (input == Input::A ? UnitTextA : UnitTextB) = unitsCellText(units);
}

// ---------------------------------------------------------------- the cycle

void TTempmasterWindow::startCycle()
{
    BuildChannelList();
    // Starting at step 0 makes SelectInput set reading_ before the first measurement is stored.
    resetStep(0);
    Timer1->setEnabled(true);
}

void TTempmasterWindow::Timer1Timer()
{
    sendStep();
}

void TTempmasterWindow::sendStep()
{
    // Stopped first, so the repeating timer acts once for each step; continueAfterReply starts it
    // for the next.
    Timer1->setEnabled(false);
    // Adds to the timer's interval: with 500 ms steps the next command leaves about 600 ms after
    // the last reply was handled.
    sleepMs(waitBeforeCommandMs);
    SendNextPollCommand();
}

QByteArray TTempmasterWindow::pollCommand(int step)
{
    // Called as the step goes out: what its reply will carry is decided here.
    const Step s = model_.steps[std::size_t(step)];
    // Tells parseReply whether the answer to this command carries a value.
    ReadingExpected = s.role == StepRole::Measure;
    switch (s.role) {
    case StepRole::SelectInput:
        // Changes only here and holds through the steps that follow: in the six-step cycle, step 3
        // selects B and steps 4 and 5 belong to it.
        reading_ = s.input;
        return command(selectInputText(s.input));
    case StepRole::SensorType:
        // The type box is read as the command goes out, so a new choice takes effect in the next
        // round without a restart.
        return command(sensorTypeText(sensorType(s.input)));
    case StepRole::Units:
        return command(unitsCommands_[std::size_t(index(s.input))]);
    case StepRole::Measure:
        return command(measureText);
    }
    return {};
}

void TTempmasterWindow::logCommand(const QByteArray& command)
{
    // Drops the LF and CR that command() appends, so this expects a command built there.
    trafficLog().add(QString::fromLatin1(command.chopped(2)));
}

// Judges by lastRequest() and not by the step number, which is left unnamed.
bool TTempmasterWindow::replyFitsStep(int, const QString& reply) const
{
    // Noise on the line holds what no reply does; an echo is a command's own text.
    const bool noise = std::any_of(reply.begin(), reply.end(), [](QChar c) {
        return c.unicode() >= 0x80 || !(c.isLetterOrNumber() || c == QLatin1Char('+') || c == QLatin1Char('-')
                                         || c == QLatin1Char('.'));
    });
    // Spaces are not stored on reception, so they are taken out of the request before comparing:
    // an echo of "INPUT A" arrives as "INPUTA". The trimming removes the request's LF and CR.
    if (noise || reply == QString::fromLatin1(lastRequest()).remove(QLatin1Char(' ')).trimmed())
        return false;
    // A measurement's reply is stored whatever its status. A command's is its status digit
    // and carries no value: a lone CR on the line is no command's answer, and taken for one
    // it would leave the real answer to be filed as the measurement after it.
    if (lastRequest() == command(measureText))
        return true;
    // A bare "0" is accepted, while "021.5" has a number behind its status digit and is refused as
    // the answer to a command.
    return !reply.isEmpty() && !startsWithNumber(reply.mid(1));
}

void TTempmasterWindow::parseReply(int, const QString& reply)
{
    if (model_.sensorTypes) {
        const QString line = statusLine(reply);
        if (!line.isEmpty())
            trafficLog().addBeyondLimit(line);
    }
    // An empty reply fails this test too, as it has no leading "0".
    if (!statusOk(reply)) {
        Label4->setCaption(formatGeneral(missingReading));
        // A measurement the instrument could not make must not leave the last one live.
        if (ReadingExpected)
            store(formatGeneral(missingReading));
        return;
    }
    // Shows the whole reply with its status digit, for commands as well as measurements.
    Label16->setCaption(reply);
    // The good answer to a command ends here, because only a measurement's reply has a value to
    // store.
    if (!ReadingExpected)
        return;
    const QString value = valueText(reply);
    trafficLog().add(value);
    store(value);
}

// The reply does not say which input it came from; reading_, set at the last SelectInput step,
// decides the label, the row and the units text. Missing readings take the same path as good ones.
void TTempmasterWindow::store(const QString& valueText)
{
    const bool a = reading_ == Input::A;
    (a ? Label4 : Label5)->setCaption(valueText);
    Label1->setCaption(a ? QStringLiteral("A") : QStringLiteral("B"));
    storeReading(a ? 1 : 2, valueText, a ? UnitTextA : UnitTextB);
    // Done once for each stored measurement, with handOverEveryReply_ switched off in the
    // constructor.
    handOverReadings();
}

void TTempmasterWindow::continueAfterReply()
{
    Timer3->setEnabled(false);
    // Armed only now, so the step interval counts from the handled reply and two commands do not
    // overlap on the line.
    Timer1->setEnabled(true);
}

void TTempmasterWindow::restartAfterSilence()
{
    // Going on in the middle could measure with the wrong input selected; step 0 selects input A
    // again and sets reading_ to match.
    resetStep(0);
    // Sends directly, without waiting for a Timer1 tick; sendStep also stops that timer in case it
    // was running.
    sendStep();
}

REGISTER_WINDOW_CLASS(TTempmasterWindow)
