/*
 * Tests the modal dialogs that pick a unit and a setpoint for an instrument window, using fake
 * windows in place of real ones. Each test makes a fake window of a registered class, hands it to
 * a dialog with serve or openFor, calls the OK or Cancel handler, and then checks the window's
 * labels and text box, the log of handlers run and the global CurrentSetpoint. What a dialog does
 * to a window depends on the rows held for its class in the device registry, so the fixture
 * installs known rows first and a guard puts the old ones back. Locale formats, message texts and
 * the datalogger predicate are global too and are set and reset around each test.
 */
#include "forms/button.h"
#include "forms/combo_box.h"
#include "forms/edit.h"
#include "forms/form.h"
#include "forms/label.h"
#include "forms/radio_button.h"
#include "interface/device_registry.h"
#include "interface/select_units_window.h"
#include "interface/setpoint_window.h"
#include "logger/datalogger_setpoint_listener.h"
#include "logger/datalogger_window.h"
#include "platform/number_text.h"
#include "services/setpoint_receiver.h"
#include "services/text_tables.h"
#include "support/scripted_dialogs.h"
#include "support/test_environment.h"

#include <QKeyEvent>
#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Looks a component up by its name and type. Callers use the result at once, so the name must be
// one that the window has created with that same type.
template <class T>
T* part(Form* window, const char* name)
{
    return window->component<T>(QString::fromLatin1(name));
}

// A window of a served class as far as the dialogs see it: its caption, the labels and
// text box they write, the unit radio buttons; every handler the dialogs run is logged.
class FakeWindow : public Form {
public:
    // The class name selects the registry rows that apply to this window, while the caption only
    // prefixes the log entries. The log is held by pointer and must outlive the window.
    FakeWindow(const QString& className, const QString& caption, QStringList* log)
        : Form(className, FormStyle::Normal)
    {
        setCaption(caption);
        // The dialogs find these parts by name, so the strings here have to stay equal to the
        // names the dialogs and the registry rows use.
        new Label(this, QStringLiteral("UnitLabel"));
        new Label(this, QStringLiteral("ChannelLabel"));
        new Label(this, QStringLiteral("Label198"));
        new Label(this, QStringLiteral("Label200"));
        new Edit(this, QStringLiteral("Edit1"));
        for (const char* name : {"RadioButton1", "RadioButton2", "RadioButton3", "RadioButton5", "RadioButton6",
                                 "RadioButton7", "RadioButton17", "RadioButton18"}) {
            auto* button = new RadioButton(this, QString::fromLatin1(name));
            const QString entry = caption + QStringLiteral(": ") + QString::fromLatin1(name) + QStringLiteral("Click");
            // The entry text is copied into the handler, because the local string is gone by the
            // time the button is clicked; only the log is shared.
            button->onClick = [log, entry] { log->append(entry); };
        }
        // The units-apply handlers the dialog runs by name, logged with the unit they see.
        for (const char* name : {"Button3", "Button6"}) {
            auto* button = new Button(this, QString::fromLatin1(name));
            const QString entry = caption + QStringLiteral(": ") + QString::fromLatin1(name) + QStringLiteral("Click with ");
            // The unit label is read when the handler runs, not when it is built. An entry such as
            // "Button3Click with 2" therefore also proves that the dialog wrote the label before
            // it ran the handler.
            button->onClick = [this, log, entry] { log->append(entry + unitLabel()); };
        }
    }

    QString unitLabel() { return part<Label>(this, "UnitLabel")->caption(); }
    QString edit1() { return part<Edit>(this, "Edit1")->text(); }
};

// A window that takes setpoints the way the datalogger hands them over.
class FakeReceiverWindow : public FakeWindow, public SetpointReceiver {
public:
    using FakeWindow::FakeWindow;
    // Keeps the sender instead of writing to the log, so a test can tell both how often the window
    // was called and by which object.
    void Button8Click(QObject* sender) override { senders.push_back(sender); }
    std::vector<QObject*> senders;
};

// Puts a class's dialog rows back as they were, so rows set by a test stay in the test.
class DialogRowsGuard {
public:
    // Copies both optional rows of each class, so a class that had no row gets back exactly that.
    // Each name must already be registered, since the entry found is read straight away.
    explicit DialogRowsGuard(const QStringList& classNames)
    {
        for (const QString& name : classNames) {
            const WindowClassEntry* entry = deviceRegistry().windowClass(name);
            saved_[name] = {entry->unitsDialog, entry->setpointDialog};
        }
    }
    // Looks each entry up again by name instead of keeping pointers from the constructor, so the
    // classes must still be registered when the guard goes.
    ~DialogRowsGuard()
    {
        for (const auto& [name, rows] : saved_) {
            WindowClassEntry* entry = deviceRegistry().windowClass(name);
            entry->unitsDialog = rows.first;
            entry->setpointDialog = rows.second;
        }
    }
    DialogRowsGuard(const DialogRowsGuard&) = delete;
    DialogRowsGuard& operator=(const DialogRowsGuard&) = delete;

private:
    std::map<QString, std::pair<std::optional<UnitsDialogRow>, std::optional<SetpointDialogRow>>> saved_;
};

// These names are keys into the device registry. The guard and setRow use the entry found for them
// directly, so each one must be registered before the fixture is built.
const QString Vexa7Class = QStringLiteral("TVexa7Window");
const QString F250Class = QStringLiteral("TF250Window");
const QString TempmasterClass = QStringLiteral("TTempmasterWindow");
const QString Vexa2Class = QStringLiteral("TVexa2Window");
const QString JulaboClass = QStringLiteral("TJulaboBathWindow");
const QString TechneClass = QStringLiteral("TTechneBlockWindow");
const QString AdditelClass = QStringLiteral("TAdditel875Window");
const QString ReaderClass = QStringLiteral("TPellworthWindow");

// Gives each test both dialogs, a log and a set of fake windows over known global state. The rows
// are saved while the fixture is constructed, before SetUp replaces them, and are put back when it
// is destroyed, after TearDown.
class DialogTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // The current formats are saved before the defaults replace them. Under the defaults a
        // point is the decimal separator, which texts such as "45.5" rely on.
        savedLocale_ = localeFormats();
        setLocaleFormats(LocaleFormats{});
        savedMessages_ = MessageTexts;
        InitMessageTexts();
        for (TextEntry& entry : MessageTexts)
            entry.current = entry.defaultText;   // as with no translation file
        // A known starting value that the tests do not type as a setpoint, so finding 25
        // afterwards means that nothing was taken over.
        CurrentSetpoint = 25.0;
        registerDataloggerSetpointListener();
        dataloggerTakesSetpointFrom = nullptr;

        // Stands in for a class's own send handler. It reads Edit1 when called, so the logged
        // value shows that the dialog filled the text box first. It captures the fixture and is
        // stored in the global registry, so the rows must be put back before the fixture's memory
        // is gone; rowsGuard does that.
        auto sendHandler = [this](Form* window) {
            log << window->caption() + QStringLiteral(": Button8Click with ") + part<Edit>(window, "Edit1")->text();
        };
        // The last value of a units row decides whether Cancel is reported to the window: it is
        // true only for the F250 class, where Cancel writes -1 and runs the handler.
        setRow(Vexa7Class, UnitsDialogRow{UnitsDialogRow::Target::UnitLabel, QStringLiteral("Button3Click"), false});
        setRow(Vexa2Class, UnitsDialogRow{UnitsDialogRow::Target::UnitLabel, QStringLiteral("Button3Click"), false});
        setRow(F250Class, UnitsDialogRow{UnitsDialogRow::Target::UnitLabel, QStringLiteral("Button6Click"), true});
        // This class takes its unit through radio buttons, so no handler name is given and the
        // unit label stays empty.
        setRow(TempmasterClass, UnitsDialogRow{UnitsDialogRow::Target::UnitRadioButtons, {}, false});
        setRow(JulaboClass, SetpointDialogRow{sendHandler, false});
        setRow(TechneClass, SetpointDialogRow{sendHandler, false});
        // The true here turns on the range check, which makes this the one class whose setpoint
        // can be refused although it is a number.
        setRow(AdditelClass, SetpointDialogRow{sendHandler, true});
    }

    void TearDown() override
    {
        // A test may have stored a predicate that captures one of its windows, and that pointer
        // would dangle once the fixture destroys them.
        dataloggerTakesSetpointFrom = nullptr;
        setLocaleFormats(savedLocale_);
        MessageTexts = savedMessages_;
        ProgramTest::TearDown();
    }

    static void setRow(const QString& className, UnitsDialogRow row)
    {
        deviceRegistry().windowClass(className)->unitsDialog = std::move(row);
    }
    static void setRow(const QString& className, SetpointDialogRow row)
    {
        deviceRegistry().windowClass(className)->setpointDialog = std::move(row);
    }

    // The fixture owns the window and the caller gets a plain pointer. The pointer stays good when
    // the vector grows, because only the unique_ptr moves, and it ends with windows.clear() or
    // with the fixture.
    FakeWindow* window(const QString& className, const QString& caption)
    {
        windows.push_back(std::make_unique<FakeWindow>(className, caption, &log));
        return windows.back().get();
    }

    // Converts to std::string so that a failed comparison prints the texts in readable form.
    static std::vector<std::string> texts(const QStringList& list)
    {
        std::vector<std::string> result;
        for (const QString& text : list)
            result.push_back(text.toStdString());
        return result;
    }

    // Declared first, so it is constructed before the other members here and destroyed after them.
    // ReaderClass is covered as well, though SetUp gives it no row.
    DialogRowsGuard rowsGuard{{Vexa7Class, Vexa2Class, F250Class, TempmasterClass, JulaboClass, TechneClass,
                               AdditelClass, ReaderClass}};
    QStringList log;
    // The order of these members matters: the windows are destroyed after the two dialogs that may
    // still refer to them, but before the log that their handlers point to.
    std::vector<std::unique_ptr<FakeWindow>> windows;
    TSelectUnitsWindow units;
    TSetpointWindow setpoint;

private:
    LocaleFormats savedLocale_;
    std::array<TextEntry, MessageTextCount> savedMessages_;
};

using Texts = std::vector<std::string>;

TEST_F(DialogTest, TheUnitsCellPreselectsTheUnitByItsLastLetterFound)
{
    // The order of the letters in the text does not count, the higher choice wins: "CF" gives 1
    // and "KC" gives 2 although the C comes last. The match is case-sensitive, so "c" gives no
    // choice.
    const struct {
        const char* cell;
        std::optional<int> choice;
    } cases[] = {
        {"C", 0}, {"\u00B0C", 0}, {"F", 1}, {"K", 2}, {"Probe", 3}, {"CF", 1}, {"KC", 2},
        {"Ohm", std::nullopt}, {"c", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(TSelectUnitsWindow::unitChoiceFor(QString::fromUtf8(c.cell)), c.choice);
    }

    FakeWindow* vexa = window(Vexa7Class, QStringLiteral("Dravenor Vexa-7 on COM1"));
    // The first call sets the choice to 2 so that the second, which passes no choice, has
    // something to leave in place.
    units.serve(vexa, QStringLiteral("A1"), 2);
    units.serve(vexa, QStringLiteral("A2"), TSelectUnitsWindow::unitChoiceFor(QStringLiteral("Ohm")));
    EXPECT_EQ(units.ComboBox1->itemIndex(), 2);   // no letter: the last choice stays
}

TEST_F(DialogTest, OkWritesTheChosenUnitIntoTheServedWindowAndRunsItsUnitsHandler)
{
    FakeWindow* vexa = window(Vexa7Class, QStringLiteral("Dravenor Vexa-7 on COM1"));
    part<Label>(vexa, "ChannelLabel")->setCaption(QStringLiteral("2"));
    units.serve(vexa, QStringLiteral("A2"), TSelectUnitsWindow::unitChoiceFor(QStringLiteral("C")));
    EXPECT_EQ(units.Label1->caption(), "Dravenor Vexa-7 on COM1");
    EXPECT_EQ(units.Label2->caption(), "A2");
    EXPECT_EQ(units.ComboBox1->text(), "Celsius");

    // Moves off the preselected Celsius, index 0, so the "2" found later can only come from the
    // choice made in the dialog. The window receives the index as text, not the unit's name.
    units.ComboBox1->setItemIndex(2);
    units.Button1Click();

    EXPECT_EQ(vexa->unitLabel(), "2");
    EXPECT_EQ(part<Label>(vexa, "ChannelLabel")->caption(), "2");
    EXPECT_EQ(texts(log), (Texts{"Dravenor Vexa-7 on COM1: Button3Click with 2"}));
    EXPECT_EQ(units.modalResult(), ModalResult::Ok);
    EXPECT_FALSE(units.visible());
}

TEST_F(DialogTest, OkServesOnlyTheWindowThatOpenedTheDialog)
{
    // "... on COM1" is contained in "... on COM12": both would match by caption.
    FakeWindow* com12 = window(Vexa7Class, QStringLiteral("Dravenor Vexa-7 on COM12"));
    FakeWindow* com1 = window(Vexa7Class, QStringLiteral("Dravenor Vexa-7 on COM1"));
    units.serve(com1, QStringLiteral("A0"), 1);

    units.Button1Click();

    EXPECT_EQ(com1->unitLabel(), "1");
    EXPECT_EQ(com12->unitLabel(), "");
    EXPECT_EQ(texts(log), (Texts{"Dravenor Vexa-7 on COM1: Button3Click with 1"}));
}

TEST_F(DialogTest, TwoInputThermometersGetTheUnitRadioButtonOfTheChannel)
{
    // The channel's letter and the unit together pick the button: A0 with unit 0 gives
    // RadioButton3, B0 with unit 0 gives RadioButton2. A unit of -1 or a channel other than A0 and
    // B0 expects no button at all.
    const struct {
        const char* channel;
        int unit;
        const char* handler;   // empty: no button
    } cases[] = {
        {"A0", 0, "RadioButton3Click"}, {"A0", 1, "RadioButton6Click"},  {"A0", 2, "RadioButton7Click"},
        {"A0", 3, "RadioButton1Click"}, {"B0", 0, "RadioButton2Click"},  {"B0", 1, "RadioButton5Click"},
        {"B0", 2, "RadioButton17Click"}, {"B0", 3, "RadioButton18Click"}, {"B0", -1, ""},
        {"C0", 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.channel) + " " + std::to_string(c.unit));
        log.clear();
        // A new window for each case starts with its buttons as created, so a checked button
        // cannot be left over from an earlier case. All of them share one caption, and the dialog
        // still has to reach the right one.
        FakeWindow* tempmaster = window(TempmasterClass, QStringLiteral("Labfacility Tempmaster on COM2"));
        units.serve(tempmaster, QString::fromLatin1(c.channel), c.unit);

        units.Button1Click();

        const Texts expected = *c.handler ? Texts{std::string("Labfacility Tempmaster on COM2: ") + c.handler} : Texts{};
        EXPECT_EQ(texts(log), expected);
        if (*c.handler) {
            // Dropping the last five characters, "Click", turns the handler's name into the
            // button's: "RadioButton3Click" becomes "RadioButton3".
            EXPECT_TRUE(tempmaster->component<RadioButton>(QString::fromLatin1(c.handler).chopped(5))->checked());
        }
        EXPECT_EQ(tempmaster->unitLabel(), "");
    }

    // A button already selected runs its handler all the same.
    log.clear();
    // This is the window of the C0 case, for which no button was pressed.
    FakeWindow* tempmaster = windows.back().get();
    part<RadioButton>(tempmaster, "RadioButton5")->setChecked(true);
    // Cleared once more so that anything setChecked itself logs is not mistaken for the dialog's
    // own run of the handler.
    log.clear();
    units.serve(tempmaster, QStringLiteral("B0"), 1);
    units.Button1Click();
    EXPECT_EQ(texts(log), (Texts{"Labfacility Tempmaster on COM2: RadioButton5Click"}));
}

TEST_F(DialogTest, CancelTellsOnlyTheWindowsThatTakeNoUnit)
{
    FakeWindow* f250 = window(F250Class, QStringLiteral("ASL F250 Precision Thermometer on COM4"));
    // The choice of 2 must not leak through: after Cancel the label holds -1, and the handler
    // already sees that value when it runs.
    units.serve(f250, QStringLiteral("A0"), 2);
    units.Button2Click();
    EXPECT_EQ(f250->unitLabel(), "-1");
    EXPECT_EQ(texts(log), (Texts{"ASL F250 Precision Thermometer on COM4: Button6Click with -1"}));
    EXPECT_EQ(units.modalResult(), ModalResult::Cancel);

    log.clear();
    FakeWindow* vexa = window(Vexa7Class, QStringLiteral("Dravenor Vexa-7 on COM1"));
    // A value other than the offered 2 and the -1 of a cancel, so either of them being written
    // would show.
    part<Label>(vexa, "UnitLabel")->setCaption(QStringLiteral("3"));
    units.serve(vexa, QStringLiteral("A0"), 2);
    units.Button2Click();
    EXPECT_EQ(vexa->unitLabel(), "3");
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(DialogTest, AWindowOfAClassWithoutARowGetsNothing)
{
    FakeWindow* reader = window(ReaderClass, QStringLiteral("FFi2 on COM5"));
    units.serve(reader, QStringLiteral("A1-Reg 80"), 1);
    units.Button1Click();
    EXPECT_EQ(reader->unitLabel(), "");

    // Without a setpoint row nothing is written to the window or run on it, yet the dialog still
    // passes the typed 40 on as the current setpoint.
    setpoint.serve(reader, QStringLiteral("30"));
    setpoint.Edit3->setText(QStringLiteral("40"));
    setpoint.Button1Click();
    EXPECT_EQ(reader->edit1(), "");
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(CurrentSetpoint, 40.0);   // no datalogger yet: every setpoint counts
}

TEST_F(DialogTest, TypedKeysNeverChangeTheUnit)
{
    units.ComboBox1->setItemIndex(1);
    for (const char* key : {"K", "c", "P", "1"}) {
        // The key event goes straight to the combo box, as real typing would. "K" and "c" are
        // first letters of items in the list, which a combo box could otherwise jump to.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromLatin1(key));
        QApplication::sendEvent(units.ComboBox1, &press);
    }
    EXPECT_EQ(units.ComboBox1->itemIndex(), 1);
    EXPECT_EQ(units.ComboBox1->text(), "Fahrenheit");

    // The handler takes the character by reference and sets it to null, which is how it reports
    // that the key was swallowed.
    QChar typed = QLatin1Char('K');
    units.ComboBox1KeyPress(typed);
    EXPECT_TRUE(typed.isNull());
}

TEST_F(DialogTest, AWindowsOwnUnitItemsLastOnlyWhileItIsServed)
{
    FakeWindow* vexa2 = window(Vexa2Class, QStringLiteral("Dravenor Vexa-2 on COM6"));
    units.ComboBox1->setItemIndex(2);
    const QStringList ownItems{QStringLiteral("Temperature"), QStringLiteral("Probe Output")};
    // openFor returns only once the dialog has been answered, so the checks and the click are
    // queued beforehand and run inside its event loop. Capturing locals by reference works because
    // they are still in scope until openFor returns.
    QTimer::singleShot(0, &units, [&] {
        EXPECT_EQ(units.ComboBox1->items(), ownItems);
        EXPECT_EQ(units.ComboBox1->text(), "Probe Output");
        units.Button1Click();
    });

    EXPECT_EQ(units.openFor(vexa2, QStringLiteral("A1"), 1, ownItems), ModalResult::Ok);

    // The window gets the index within its own items, 1 for "Probe Output". Afterwards the
    // standard list is back along with the earlier choice, index 2, Kelvin.
    EXPECT_EQ(vexa2->unitLabel(), "1");
    EXPECT_EQ(units.ComboBox1->items(), TSelectUnitsWindow::standardUnits());
    EXPECT_EQ(units.ComboBox1->text(), "Kelvin");
}

TEST_F(DialogTest, TheTypedSetpointGoesToTheServedBathAndBecomesTheCurrentSetpoint)
{
    FakeWindow* julabo = window(JulaboClass, QStringLiteral("Julabo Calibration Bath on COM3"));
    setpoint.serve(julabo, QStringLiteral("30.00"));
    EXPECT_EQ(setpoint.Label28->caption(), "Julabo Calibration Bath on COM3");
    EXPECT_EQ(setpoint.Edit3->text(), "30.00");

    setpoint.Edit3->setText(QStringLiteral("45.5"));
    setpoint.Button1Click();

    EXPECT_EQ(julabo->edit1(), "45.5");
    EXPECT_EQ(texts(log), (Texts{"Julabo Calibration Bath on COM3: Button8Click with 45.5"}));
    EXPECT_EQ(CurrentSetpoint, 45.5);
    EXPECT_EQ(setpoint.modalResult(), ModalResult::Ok);
    EXPECT_FALSE(setpoint.visible());
}

TEST_F(DialogTest, ASetpointReceiverNeedsNoSendHandlerOfItsOwn)
{
    // An empty row replaces the one from SetUp, so no send handler is set and the call can only
    // arrive through the SetpointReceiver interface.
    setRow(JulaboClass, SetpointDialogRow{});
    FakeReceiverWindow julabo(JulaboClass, QStringLiteral("Julabo Calibration Bath on COM3"), &log);
    setpoint.serve(&julabo, QStringLiteral("45.5"));

    setpoint.Button1Click();

    EXPECT_EQ(julabo.edit1(), "45.5");
    // Exactly one call is expected, with the dialog itself as the sender.
    EXPECT_EQ(julabo.senders, (std::vector<QObject*>{&setpoint}));
}

TEST_F(DialogTest, CancelLeavesTheBathAndTheCurrentSetpointAlone)
{
    FakeWindow* julabo = window(JulaboClass, QStringLiteral("Julabo Calibration Bath on COM3"));
    setpoint.serve(julabo, QStringLiteral("30.00"));
    // The typed value differs from both the served text and the starting setpoint, so a value
    // taken over by mistake would be seen.
    setpoint.Edit3->setText(QStringLiteral("45.5"));

    setpoint.Button2Click();

    EXPECT_EQ(julabo->edit1(), "");
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(CurrentSetpoint, 25.0);
    EXPECT_EQ(setpoint.modalResult(), ModalResult::Cancel);
}

TEST_F(DialogTest, ASetpointForCom1NeverReachesCom10)
{
    FakeWindow* com10 = window(TechneClass, QStringLiteral("Techne Block on COM10"));
    FakeWindow* com1 = window(TechneClass, QStringLiteral("Techne Block on COM1"));
    // The datalogger's setpoint channel is the COM10 block.
    dataloggerTakesSetpointFrom = [com10](Form* served) { return served == com10; };
    setpoint.serve(com1, QStringLiteral("20"));
    setpoint.Edit3->setText(QStringLiteral("60"));

    setpoint.Button1Click();

    EXPECT_EQ(com1->edit1(), "60");
    EXPECT_EQ(com10->edit1(), "");
    EXPECT_EQ(texts(log), (Texts{"Techne Block on COM1: Button8Click with 60"}));
    // Else the datalogger would push 60 into the COM10 block at its next collection.
    EXPECT_EQ(CurrentSetpoint, 25.0);

    // The same dialog now serves the window that the predicate accepts, which shows that the
    // predicate is asked about the window served at that time.
    setpoint.serve(com10, QStringLiteral("20"));
    setpoint.Edit3->setText(QStringLiteral("70"));
    setpoint.Button1Click();
    EXPECT_EQ(com10->edit1(), "70");
    EXPECT_EQ(CurrentSetpoint, 70.0);
}

TEST_F(DialogTest, TextThatIsNoNumberIsRefusedAndLeavesTheCurrentSetpoint)
{
    FakeWindow* julabo = window(JulaboClass, QStringLiteral("Julabo Calibration Bath on COM3"));
    for (const char* text : {"hot", "", " "}) {
        SCOPED_TRACE(text);
        // Shown messages pile up in the shared script, so each pass starts empty and expects
        // exactly one box.
        scriptedDialogs().clear();
        setpoint.serve(julabo, QString::fromLatin1(text));
        setpoint.Button1Click();
        EXPECT_EQ(julabo->edit1(), "");
        EXPECT_TRUE(log.isEmpty());
        EXPECT_EQ(CurrentSetpoint, 25.0);
        // A refusal leaves the dialog without a result, neither Ok nor Cancel, so the user can
        // correct the text.
        EXPECT_EQ(setpoint.modalResult(), ModalResult::None);
        EXPECT_EQ(texts(scriptedDialogs().texts()),
                  (Texts{"Please enter a valid number.\nJulabo Calibration Bath on COM3"}));
    }

    // With a decimal comma both separators make a number for the bath; the datalogger
    // reads the comma.
    setLocaleFormats(LocaleFormats{QLatin1Char(',')});
    setpoint.serve(julabo, QStringLiteral("12,5"));
    setpoint.Button1Click();
    EXPECT_EQ(julabo->edit1(), "12,5");
    EXPECT_EQ(CurrentSetpoint, 12.5);
    // The bath gets 13.5 as typed, but CurrentSetpoint keeps the 12.5 of the step before, because
    // the point is no decimal separator here.
    setpoint.serve(julabo, QStringLiteral("13.5"));
    setpoint.Button1Click();
    EXPECT_EQ(julabo->edit1(), "13.5");
    EXPECT_EQ(CurrentSetpoint, 12.5);
}

TEST_F(DialogTest, TheAdditelTakesOnlyValuesInItsModelsRange)
{
    const QString refusal = QStringLiteral(" Please select a temperature in the range ");
    // Both limits are part of the range: 33 and 350 pass for model 350, while 20 and 350.01 do
    // not. A null message means that no box is shown, whereas an empty one means a box whose range
    // part is blank.
    const struct {
        const char* model;
        const char* rangeLabel;
        const char* value;
        bool accepted;
        const char* message;   // the box shown, if any
    } cases[] = {
        {"350", "33\u00B0C to 350\u00B0C", "20", false, "33\u00B0C to 350\u00B0C"},
        {"350", "33\u00B0C to 350\u00B0C", "33", true, nullptr},
        {"350", "33\u00B0C to 350\u00B0C", "350", true, nullptr},
        {"350", "33\u00B0C to 350\u00B0C", "350.01", false, "33\u00B0C to 350\u00B0C"},
        {"155", "-40\u00B0C to 155\u00B0C", "-40", true, nullptr},
        {"155", "-40\u00B0C to 155\u00B0C", "-40.5", false, "-40\u00B0C to 155\u00B0C"},
        {"660", "33\u00B0C to 660\u00B0C", "660", true, nullptr},
        {"660", "33\u00B0C to 660\u00B0C", "661", false, "33\u00B0C to 660\u00B0C"},
        // No model reported yet: only 0, and the range label is not used.
        {"", "stale text", "0", true, nullptr},
        {"", "stale text", "20", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.value);
        scriptedDialogs().clear();
        log.clear();
        // Reset for every case, because an accepted value replaces it and would otherwise hide a
        // change in the next case.
        CurrentSetpoint = 25.0;
        FakeWindow* additel = window(AdditelClass, QStringLiteral("Additel 875 Block on COM7"));
        part<Label>(additel, "Label198")->setCaption(QString::fromUtf8(c.model));
        part<Label>(additel, "Label200")->setCaption(QString::fromUtf8(c.rangeLabel));
        // A new dialog for each case, so the None expected after a refusal cannot be confused with
        // the result of an earlier case.
        TSetpointWindow dialog;
        dialog.serve(additel, QString::fromUtf8(c.value));

        dialog.Button1Click();

        const QString value = QString::fromUtf8(c.value);
        EXPECT_EQ(additel->edit1(), c.accepted ? value : QString());
        EXPECT_EQ(log.size(), c.accepted ? 1 : 0);
        EXPECT_EQ(CurrentSetpoint, c.accepted ? value.toDouble() : 25.0);
        EXPECT_EQ(dialog.modalResult(), c.accepted ? ModalResult::Ok : ModalResult::None);
        const Texts shown = c.message ? Texts{(refusal + QString::fromUtf8(c.message)).toStdString()} : Texts{};
        EXPECT_EQ(texts(scriptedDialogs().texts()), shown);
    }

    // What is no number for the block is refused as no number, naming it: letters, and
    // with a decimal comma a point, which the range cannot be read from.
    FakeWindow* additel = window(AdditelClass, QStringLiteral("Additel 875 Block on COM7"));
    part<Label>(additel, "Label198")->setCaption(QStringLiteral("350"));
    setLocaleFormats(LocaleFormats{QLatin1Char(',')});
    // 40.5 would lie within 33 to 350, so it is the separator and not the range that gets it
    // refused, and the box has the text for invalid numbers.
    for (const char* value : {"warm", "40.5"}) {
        SCOPED_TRACE(value);
        scriptedDialogs().clear();
        CurrentSetpoint = 25.0;
        setpoint.serve(additel, QString::fromLatin1(value));
        setpoint.Button1Click();
        EXPECT_EQ(additel->edit1(), QString());
        EXPECT_EQ(CurrentSetpoint, 25.0);
        EXPECT_EQ(setpoint.modalResult(), ModalResult::None);
        EXPECT_EQ(texts(scriptedDialogs().texts()), (Texts{"Please enter a valid number.\nAdditel 875 Block on COM7"}));
    }
}

TEST_F(DialogTest, ADialogWhoseWindowHasClosedServesNoOne)
{
    FakeWindow* julabo = window(JulaboClass, QStringLiteral("Julabo Calibration Bath on COM3"));
    setpoint.serve(julabo, QStringLiteral("30"));
    units.serve(julabo, QStringLiteral("Setpoint"), 0);
    // Destroys the served window while both dialogs are still attached to it. OK must then do
    // nothing to it, and servedWindow() has to give null instead of the old pointer.
    windows.clear();

    setpoint.Button1Click();
    units.Button1Click();

    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(setpoint.servedWindow(), nullptr);
}

} // namespace
