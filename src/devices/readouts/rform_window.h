#pragma once

#include "devices/common/frames/instrument_window.h"

// The readout window frame of the ASL F200, the WIKA CTR3000 and the HART field device:
// Start `Button1` (which always opens the port again and starts the cycle afresh), a
// hidden Run `Button30`, Interface `Button6` (the reading grid), Graph `Button2`, Remove
// `Button4`, a hidden "Controls" `Button5`, the reader `F200Timer`, the diagnostic labels
// `Label196` to `Label200` with the current row (1-based) in `Label196`, a log flag
// toggled in column 5. None takes a setpoint, none shows tips, and no window of the
// frame keeps options in interface files.
class RFormWindow : public InstrumentWindow {
public:
    RFormWindow(const QString& className, const QString& title);
    static InstrumentFrameNames frameNames();

    Panel*& Panel1 = portPanel;
    Panel*& Panel2 = titlePanel;
    Notebook*& Notebook1 = notebook;
    Button*& Button1 = startButton;       // Start
    Button* Button30 = nullptr;           // hidden Run
    Button*& Button6 = interfaceButton;   // Interface: the reading grid
    Button*& Button2 = graphButton;       // Graph
    Button*& Button4 = removeButton;      // Remove
    Button* Button5 = nullptr;            // hidden: the frame has no controls page
    Timer*& F200Timer = pollTimer;        // reply reader
    Label* Label196 = nullptr;            // channel of the last reading (current row)
    Label* Label197 = nullptr;
    Label* Label198 = nullptr;
    Label* Label199 = nullptr;
    Label* Label200 = nullptr;
    Memo*& Memo1 = logMemo;
    StringGrid*& StringGrid1 = grid;
    PaintBox*& PaintBox1 = graphBox;

    void Button1Click() { startClicked(); }
    void Button30Click() { runStart(); }
    // The reading grid, under the title " - Interface".
    void Button6Click();
    void Button2Click() { showGraphPage(); }
    void Button4Click() { removeClicked(); }
    void Panel1Click() { showInterfacePage(); }
    void F200TimerTimer() { pollTick(); }

    // A complete reply has come since the window was made.
    bool replySeen() const { return replySeen_; }

protected:
    // Commands are texts followed by CR LF; a reply is a line ended by CR or LF (a CR LF
    // pair ends one), gathered over as many reader ticks as it takes, and a line longer
    // than the 200-character buffer is dropped whole.
    void talkInTextLines();
    using InstrumentWindow::SendCommand;
    // The window's send routine: the text and CR LF; the bare text goes to the log and
    // becomes the last command (lastCommand()).
    bool SendCommand(const QString& text, bool replyExpected = true);
    QString lastCommand() const { return session().lastRequestText(); }
    // Run's end: 400 ms, the remote-mode command, 400 ms, then the first request.
    void remoteModeThen(const std::function<void()>& first);

    // A blank line is no reply: the one awaited may still come.
    bool replyFitsStep(int step, const QString& reply) const override;
    void parseReply(int step, const QString& reply) override;
    // A complete reply to the window's own protocol.
    virtual void lineReceived(const QString& reply) = 0;
    // Silence shows the logged rows as missing.
    std::vector<int> rowsMissingAfterSilence() const override { return loggedRows(); }

private:
    bool replySeen_ = false;
};
