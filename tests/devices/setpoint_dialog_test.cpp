// The setpoint dialog as a technician uses it: a click on the bath's setpoint cell, a value
// typed on the keyboard, Enter or a click on OK, again and again; a text that is no number
// is refused in the dialog, which says for which instrument and stays open.

#include "devices/common/frames/instrument_window.h"
#include "forms/forms.h"
#include "interface/setpoint_window.h"
#include "services/text_tables.h"
#include "sim/julabo_simulator.h"
#include "support/placed_instrument.h"
#include "support/scripted_dialogs.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

const QString bathCaption = QStringLiteral("Julabo Calibration Bath on COM3");

class SetpointDialogTest : public PlacedInstrumentTest<InstrumentWindow, JulaboSimulator> {
protected:
    void SetUp() override
    {
        PlacedInstrumentTest::SetUp();
        placeInstrument(QStringLiteral("Julabo Calibration Bath"), std::make_unique<JulaboSimulator>(21.25, 30.0),
                        QStringLiteral("COM3"));
        ASSERT_EQ(window->caption(), bathCaption);
        window->startButton->click();
        pollUntilRequests(2);
    }

    // Clicks the setpoint cell with the mouse; once the dialog is up and active, runs
    // `inDialog`. A dialog still open after it is cancelled, so none is left open.
    // Whether `inDialog` closed it.
    bool inDialogFromTheCell(const std::function<void()>& inDialog)
    {
        bool closedByUser = false;
        QTimer::singleShot(0, SetpointWindow, [&] {
            EXPECT_EQ(QApplication::activeModalWidget(), SetpointWindow);
            const bool active = waitUntil([] { return QApplication::activeWindow() == SetpointWindow; }, 1000);
            // The test platform activates no window first shown from within a synthetic
            // click; from then on the dialog must take the keyboard by itself.
            if (!active && !openedBefore_) {
                QT_WARNING_PUSH
                QT_WARNING_DISABLE_DEPRECATED
                QApplication::setActiveWindow(SetpointWindow);
                QT_WARNING_POP
            } else {
                EXPECT_TRUE(active);
            }
            openedBefore_ = true;
            inDialog();
            closedByUser = !SetpointWindow->visible();
            if (!closedByUser)
                SetpointWindow->Button2Click();
        });
        const QPoint at = window->grid->cellRect(1, 1).center();
        QTest::mouseClick(window->grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        EXPECT_FALSE(SetpointWindow->visible());
        return closedByUser;
    }

    // Polls until the instrument has heard the command, or 90 s of program time: a cycle
    // of this bath, three of whose commands get no answer, takes some 40 s.
    bool heardWithin90s(const QByteArray& command)
    {
        for (int i = 0; i < 90 && !sim->receivedText().contains(command); ++i)
            tick();
        return sim->receivedText().contains(command);
    }

    bool openedBefore_ = false;   // the dialog has been shown in this test
};

TEST_F(SetpointDialogTest, EveryOpeningTakesTheTypedValueWithTheShownOneSelected)
{
    enum class Confirm { Enter, ClickOk };
    const struct {
        const char* typed;
        Confirm confirm;
    } openings[] = {
        {"45.5", Confirm::Enter},
        {"30", Confirm::ClickOk},   // the mouse leaves the keyboard on the OK button
        {"27.25", Confirm::Enter},
        {"-5", Confirm::Enter},
    };
    for (const auto& opening : openings) {
        SCOPED_TRACE(opening.typed);
        scriptedDialogs().clear();
        const QString shown = window->grid->cells(1, 1);
        const bool closed = inDialogFromTheCell([&] {
            QWidget* focused = QApplication::focusWidget();
            EXPECT_EQ(focused, SetpointWindow->Edit3);
            EXPECT_EQ(SetpointWindow->Edit3->text(), shown);
            EXPECT_EQ(SetpointWindow->Edit3->selectedText(), shown);
            if (focused == nullptr)
                return;
            QTest::keyClicks(focused, QString::fromLatin1(opening.typed));
            if (opening.confirm == Confirm::Enter)
                QTest::keyClick(focused, Qt::Key_Return);
            else
                QTest::mouseClick(SetpointWindow->Button1, Qt::LeftButton);
        });
        EXPECT_TRUE(closed);
        EXPECT_TRUE(heardWithin90s("out_sp_00 " + QByteArray(opening.typed) + "\r"));
        EXPECT_DOUBLE_EQ(sim->setpoint(), QByteArray(opening.typed).toDouble());
        EXPECT_TRUE(scriptedDialogs().texts().isEmpty());
    }
}

TEST_F(SetpointDialogTest, ATextThatIsNoNumberIsRefusedInTheDialogNamingTheBath)
{
    // The bath is sent its setpoint at every cycle.
    typeSetpointInDialog(window, QStringLiteral("32"));
    openedBefore_ = true;
    ASSERT_TRUE(heardWithin90s("out_sp_00 32\r"));
    const QString refusal = MessageTexts[27].current + QLatin1Char('\n') + bathCaption;
    const char* const refused[] = {"", "  ", "abc", "3O", "30;out_mode_05 0", "-", "."};
    for (const char* text : refused) {
        SCOPED_TRACE(std::string("\"") + text + "\"");
        scriptedDialogs().clear();
        const qsizetype heardBefore = sim->receivedText().size();
        bool stayedOpen = false;
        inDialogFromTheCell([&] {
            SetpointWindow->Edit3->setText(QString::fromLatin1(text));
            QTest::keyClick(SetpointWindow->Edit3, Qt::Key_Return);
            stayedOpen = SetpointWindow->visible();
            // Still there to be corrected.
            EXPECT_EQ(SetpointWindow->Edit3->text(), QString::fromLatin1(text));
            EXPECT_EQ(QApplication::focusWidget(), SetpointWindow->Edit3);
        });
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")), QStringList{refusal});
        EXPECT_EQ(window->setpointEdit->text(), QStringLiteral("32"));
        // The step of the cycle that sends the setpoint sends the one the bath had.
        for (int i = 0; i < 90 && !sim->receivedText().mid(heardBefore).contains("out_sp_00"); ++i)
            tick();
        const QByteArray heard = sim->receivedText().mid(heardBefore);
        EXPECT_TRUE(heard.contains("out_sp_00 32\r")) << heard.toStdString();
        EXPECT_EQ(heard.count("out_sp_00"), heard.count("out_sp_00 32\r")) << heard.toStdString();
        EXPECT_DOUBLE_EQ(sim->setpoint(), 32.0);
    }

    // Corrected in the same opening: the refused text is selected, typed over and goes out.
    scriptedDialogs().clear();
    EXPECT_TRUE(inDialogFromTheCell([] {
        QTest::keyClicks(SetpointWindow->Edit3, QStringLiteral("abc"));
        QTest::keyClick(SetpointWindow->Edit3, Qt::Key_Return);
        EXPECT_EQ(SetpointWindow->Edit3->selectedText(), QStringLiteral("abc"));
        QTest::keyClicks(SetpointWindow->Edit3, QStringLiteral("35.5"));
        QTest::keyClick(SetpointWindow->Edit3, Qt::Key_Return);
    }));
    EXPECT_EQ(scriptedDialogs().texts(), QStringList{refusal});
    EXPECT_TRUE(heardWithin90s("out_sp_00 35.5\r"));
    EXPECT_DOUBLE_EQ(sim->setpoint(), 35.5);
}

// One rule for the dialog and the window that sends: blanks around a number are dropped
// before it goes out, an exponent is refused in the dialog, where the user can correct it,
// never after it closed with the bath left on its old setpoint.
TEST_F(SetpointDialogTest, WhatTheDialogTakesTheWindowSendsAndWhatItRefusesNeverLeavesIt)
{
    typeSetpointInDialog(window, QStringLiteral("32"));
    openedBefore_ = true;
    ASSERT_TRUE(heardWithin90s("out_sp_00 32\r"));
    const QString refusal = MessageTexts[27].current + QLatin1Char('\n') + bathCaption;
    const struct {
        const char* typed;
        const char* sent;   // null: refused in the dialog
    } cases[] = {
        {" 7", "7"},
        {"7 ", "7"},
        {"2e1", nullptr},
        {" 8.5 ", "8.5"},
        {"1E2", nullptr},
    };
    double setpoint = 32;
    // Polls until the bath has heard the command since `from`, or 90 s of program time.
    const auto heardSince = [this](qsizetype from, const QByteArray& command) {
        for (int i = 0; i < 90 && !sim->receivedText().mid(from).contains(command); ++i)
            tick();
        return sim->receivedText().mid(from).contains(command);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.typed + "\"");
        scriptedDialogs().clear();
        const qsizetype heardBefore = sim->receivedText().size();
        const bool closed = inDialogFromTheCell([&] {
            QTest::keyClicks(SetpointWindow->Edit3, QString::fromLatin1(c.typed));
            QTest::keyClick(SetpointWindow->Edit3, Qt::Key_Return);
        });
        EXPECT_EQ(closed, c.sent != nullptr);
        if (c.sent != nullptr) {
            setpoint = QByteArray(c.sent).toDouble();
            EXPECT_TRUE(heardSince(heardBefore, "out_sp_00 " + QByteArray(c.sent) + "\r"));
            EXPECT_EQ(window->setpointEdit->text(), QString::fromLatin1(c.sent));
            EXPECT_TRUE(scriptedDialogs().texts().isEmpty()) << scriptedDialogs().texts().join(u'|').toStdString();
        } else {
            EXPECT_EQ(scriptedDialogs().texts(), QStringList{refusal});
        }
        // Whatever the dialog did, the bath goes on being sent a setpoint, and no box
        // comes after the dialog closed.
        scriptedDialogs().clear();
        EXPECT_TRUE(heardSince(sim->receivedText().size(), "out_sp_00"));
        EXPECT_DOUBLE_EQ(sim->setpoint(), setpoint);
        EXPECT_TRUE(scriptedDialogs().texts().isEmpty()) << scriptedDialogs().texts().join(u'|').toStdString();
    }

    // Typed in the window's own setpoint box, the same texts meet the same rule; the
    // refusal, shown as the window sends, says which instrument it is about.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("in the window: \"") + c.typed + "\"");
        scriptedDialogs().clear();
        window->setpointEdit->setText(QString::fromLatin1(c.typed));
        const qsizetype heardBefore = sim->receivedText().size();
        if (c.sent != nullptr) {
            EXPECT_TRUE(heardSince(heardBefore, "out_sp_00 " + QByteArray(c.sent) + "\r"));
            EXPECT_TRUE(scriptedDialogs().texts().isEmpty()) << scriptedDialogs().texts().join(u'|').toStdString();
        } else {
            for (int i = 0; i < 90 && scriptedDialogs().texts().isEmpty(); ++i)
                tick();
            EXPECT_EQ(scriptedDialogs().texts(), QStringList{refusal});
            EXPECT_FALSE(sim->receivedText().mid(heardBefore).contains("out_sp_00 " + QByteArray(c.typed)));
        }
    }
}

TEST_F(SetpointDialogTest, EscapeClosesTheDialogAsCancel)
{
    typeSetpointInDialog(window, QStringLiteral("32"));
    openedBefore_ = true;
    ASSERT_TRUE(heardWithin90s("out_sp_00 32\r"));
    scriptedDialogs().clear();
    EXPECT_TRUE(inDialogFromTheCell([] {
        QTest::keyClicks(SetpointWindow->Edit3, QStringLiteral("45"));
        QTest::keyClick(SetpointWindow->Edit3, Qt::Key_Escape);
    }));
    EXPECT_EQ(SetpointWindow->modalResult(), ModalResult::Cancel);
    EXPECT_EQ(window->setpointEdit->text(), QStringLiteral("32"));
    const qsizetype heardBefore = sim->receivedText().size();
    for (int i = 0; i < 90 && !sim->receivedText().mid(heardBefore).contains("out_sp_00"); ++i)
        tick();
    EXPECT_TRUE(sim->receivedText().mid(heardBefore).contains("out_sp_00 32\r"));
    EXPECT_DOUBLE_EQ(sim->setpoint(), 32.0);
    EXPECT_TRUE(scriptedDialogs().texts().isEmpty());
}

// Every served window is asked the same question through the dialog: the value at the
// edge of what its command carries goes in, the next one is refused with the range, or
// with why not where no range limits it.
class SetpointCarryTest : public StartedProgramTest {};

TEST_F(SetpointCarryTest, EachWindowsCommandLimitRefusesInTheDialog)
{
    const QString longText = QStringLiteral("1.") + QString(60, QLatin1Char('1'));
    const struct {
        const char* className;
        QString carried;
        QString refused;
        const char* reason;   // after the caption
    } cases[] = {
        {"THaakeBathWindow", QStringLiteral("-999.99"), QStringLiteral("1000"), " takes setpoints from -999.99 to 999.99."},
        {"TWIKABathWindow", QStringLiteral("3276.7"), QStringLiteral("3276.8"), " takes setpoints from -3276.8 to 3276.7."},
        {"TAccuthermFTBWindow", QStringLiteral("-3276.8"), QStringLiteral("-3276.9"), " takes setpoints from -3276.8 to 3276.7."},
        {"TSelbrynWindow", QStringLiteral("9999999.99999"), QStringLiteral("10000000"),
         " takes setpoints from -9999999.99999 to 9999999.99999."},
        {"TASLBxxxWindow", QStringLiteral("-999.9"), QStringLiteral("999.95"), " takes setpoints from -999.9 to 999.9."},
        {"TTecal700Window", QStringLiteral("700"), QStringLiteral("700.01"), " takes setpoints from 10.00 to 700.00."},
        {"TJulaboBathWindow", QStringLiteral("25.5"), longText, nullptr},
        {"TVWRBathWindow", QStringLiteral("25.5"), longText, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className);
        auto* window = dynamic_cast<InstrumentWindow*>(placeClass(QString::fromLatin1(c.className)));
        ASSERT_NE(window, nullptr);
        const QString edit1Before = window->setpointEdit->text();
        scriptedDialogs().clear();
        EXPECT_FALSE(typeSetpointInDialog(window, c.refused));
        const QString reason = c.reason != nullptr
            ? window->caption() + QString::fromLatin1(c.reason)
            : QStringLiteral("the setpoint command of ") + window->caption() + QStringLiteral(" has no room for it.");
        EXPECT_EQ(scriptedDialogs().texts(), QStringList{c.refused + QStringLiteral(" cannot be sent: ") + reason});
        EXPECT_EQ(window->setpointEdit->text(), edit1Before);

        scriptedDialogs().clear();
        EXPECT_TRUE(typeSetpointInDialog(window, c.carried));
        EXPECT_EQ(window->setpointEdit->text(), c.carried);
        EXPECT_TRUE(scriptedDialogs().texts().isEmpty()) << scriptedDialogs().texts().join(u'|').toStdString();
        window->close();
    }
}

} // namespace
