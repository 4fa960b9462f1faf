#pragma once

#include "support/test_environment.h"

#include <QPointer>
#include <QString>
#include <utility>
#include <vector>

class Form;
class InstrumentWindow;
class TDataloggerWindow;
class TInterfaceWindow;
class PtySimulator;

// The test screen has no set size: the frame is made as wide as the screen the test
// says it has (screenWidth()), as a maximised frame is.
void fitFrameToScreen();

// The program as a user starts it: frame, interface window and datalogger, the real
// registry and windows. Instruments are placed as a palette drop places them.
class StartedProgramTest : public ProgramTest {
protected:
    void SetUp() override;
    // Ends the program and starts it again on a screen of that width.
    void restartOnScreen(int width);
    // What a fixture must do before the program starts (simulators on mapped ports).
    virtual void beforeStart() {}
    void TearDown() override;

    TInterfaceWindow* selector() const;
    TDataloggerWindow* datalogger() const;
    // Maps the COM name to the simulator and drops the device on that port; the
    // window created for it, or null.
    Form* place(const QString& deviceName, const QString& port, PtySimulator* sim = nullptr);
    // Every window class the interface window creates for a node the palette places,
    // and a window of one of them placed as the palette places it (null when none is made).
    static QStringList placeableClasses();
    Form* placeClass(const QString& className);
    template <class Window>
    Window* placeWindow(const QString& deviceName, const QString& port, PtySimulator* sim = nullptr)
    {
        return dynamic_cast<Window*>(place(deviceName, port, sim));
    }
    // Saves the windows placed to an interface file beside the tests and loads it again, as a
    // user brings a bench back: every window is made anew and the datalogger, which loading
    // closes, is opened again from the menu. False when saving or loading failed.
    bool reloadThroughInterfaceFile(const QString& fileName);
    // Gives the window its poll ticks for ms of program time, each tick once the instrument
    // has answered what went out before it (waitForInstrumentAnswers).
    void runWindow(InstrumentWindow* window, int ms, int tickMs = 1000);
    // Opens the setpoint dialog from the window's setpoint cell, types text and presses OK;
    // when the dialog refuses the text, presses Cancel. Whether the dialog took the text.
    bool typeSetpointInDialog(InstrumentWindow* window, const QString& text);
    // Opens the units dialog from a row's units cell, chooses a unit and presses OK; gives
    // back the unit the dialog opened on.
    int chooseUnitsInDialog(InstrumentWindow* window, int row, int unit);

    // From now on every wait of the program (on the manual clock) gives the simulator the
    // real time to take the window's last command and answer it, as the wait's real
    // length would on a bench: an acknowledgement is in the port before the next request.
    void answerDuringWaits(PtySimulator& sim, InstrumentWindow* window);
    // Waits until every instrument given to answerDuringWaits has answered its window's
    // last command; a test calls it before it fires a window's timer by hand.
    void instrumentsAnswered();
    // Waits until the instrument has heard everything the window wrote to it and answered
    // it, and until everything it sent has reached the window's port.
    static bool answered(PtySimulator& sim, InstrumentWindow& window);
    // What the program's waits let happen outside it (manual clock).
    virtual void duringWait() { instrumentsAnswered(); }

private:
    std::vector<std::pair<PtySimulator*, QPointer<InstrumentWindow>>> answering_;
};
