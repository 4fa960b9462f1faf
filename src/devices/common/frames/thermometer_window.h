#pragma once

#include "devices/common/frames/instrument_window.h"

#include <optional>
#include <utility>

class CheckBox;

// The family of the multi-channel thermometers, bridges and indicators: Start
// `Button1`, Interface `Button2`, Graph `Button4`, Remove `Button5`, Setup `Button6`,
// the port state in `Label11`, the current channel counted from 0 in `Label2`, a
// log flag flipped in column 6 and shown in column 5, a units cell that opens the
// units dialog. None of them takes a setpoint, and their title panel keeps its text
// whatever page is shown. The trend graph page is empty unless a window names its
// graph components and feeds it.
class ThermometerWindow : public InstrumentWindow {
public:
    ThermometerWindow(const QString& className, const QString& title,
                      const InstrumentFrameNames& names = frameNames());
    // The family's names; a window changes what differs before passing them on.
    static InstrumentFrameNames frameNames();
    // The family's names with the poll timer a window names itself ("Timer1", "Timer3").
    static InstrumentFrameNames frameNames(const QString& pollTimer);

    Panel* Panel1;      // port
    Panel* Panel2;      // heading
    Notebook* Notebook1;
    Button* Button1;    // Start
    Button* Button2;    // Interface
    Button* Button3;    // hidden: units apply, run by the units dialog
    Button* Button4;    // Graph
    Button* Button5;    // Remove
    Button* Button6;    // Setup
    Label* Label2;      // current channel, from 0
    Label* Label11;     // port state
    Label* UnitLabel;   // the unit code the units dialog wrote
    Label* ChannelLabel;   // the channel the units dialog was opened for, from 0
    Memo* Memo1;
    StringGrid* StringGrid1;

    void Button1Click() { startClicked(); }
    virtual void Button2Click() { showDataPage(); }
    // Units apply: the code in UnitLabel for the channel in ChannelLabel.
    virtual void Button3Click() {}
    void Button4Click() { showGraphPage(); }
    void Button5Click() { removeClicked(); }
    virtual void Button6Click();
    void Panel1Click() { showInterfacePage(); }

    // "I am the server": shown only while the inter-program link is offered. Null in
    // the windows that never feed the link server.
    CheckBox* IAmTheServer = nullptr;

    // The family's commands are texts: sent with the window's terminator, the last one
    // remembered by the session (lastRequestText); false when nothing could be sent.
    using InstrumentWindow::SendCommand;
    bool SendCommand(const QString& text, bool replyExpected = true);

protected:
    // The family's line conversation: texts sent with `terminator`, replies cut at its last
    // byte with NUL and blanks dropped, an overlong line dropped whole and trimmedAtEnd bytes
    // cut from a finished reply; silenceMs without a reply show the logged rows missing and
    // run the window's restartAfterSilence.
    void talkInLines(const QByteArray& terminator, int trimmedAtEnd, int silenceMs);
    // The windows whose channels the user sets up on a page of their own: Setup reads
    // "Settings" and shows that page, the bar keeps the window's captions, the user's log
    // flags last across Start, there is no units cell and no tips, and the window hands its
    // readings over itself after the replies that store one.
    void useSettingsPage(const QString& page);
    // The reply being handled ends the tick: the bytes after it wait for the next tick.
    void endTickAfterReply() { tickEndsAfterReply_ = true; }
    bool byteRead(char byte) override;

    // The pattern's tips with the family's grid and Setup tips, for the windows that
    // take switchboxes.
    std::vector<TipTool> switchboxMasterTips() const;
    // The channel (from 0) and the code the units dialog wrote into ChannelLabel and
    // UnitLabel; none unless both are numbers.
    std::optional<std::pair<int, int>> unitsDialogChoice() const;
    void buildLinkServerBox();
    // The panel of diagnostic labels above the traffic log, with the current-channel
    // label on it; addStatusLabel adds one more label reading "Data".
    Panel* addStatusPanel(const QString& name = QStringLiteral("Panel4"));
    // A strip for labels at the top of the interface page, above the traffic log.
    Panel* addInterfaceStrip(const QString& name, int height);
    static Label* addStatusLabel(Panel* panel, const QString& name, int left, int top);
    // A button the user never sees, clicked by the program (after a file load, by a box).
    static Button* addHiddenButton(QWidget* parent, const QString& name, std::function<void()> onClick);
    // Tells the link server window (if one is open) whether this window serves, by its
    // radio button of that name, and while it does copies the reading grid into it.
    void feedLinkServer(const QString& radioButton);

    // Units apply: the code in UnitLabel (0 Celsius to 3 probe output) becomes the units of
    // the channel in ChannelLabel; anything else is ignored.
    void applyUnitsChoice(std::vector<int>& channelUnits) const;

    // Log flags for `rows` rows below the heading row, the first `logged` of them logged.
    void logFirstRows(int rows, int logged);

    // Grid rows 1 onwards get the channel names in column 0 and their log flags in
    // column 5; the grid has one row per name below its heading row.
    void showChannelRows(const QStringList& names);

    // Silence shows the logged channel rows as missing (watchdog policy).
    std::vector<int> rowsMissingAfterSilence() const override;

    // The setup page Button6 shows; empty: none.
    QString setupPage_;

    // Start leaves the rows' log flags and the trend to the window, whose channel list
    // sets them.
    bool startKeepsRows_ = false;
    void prepareStart() override;

    // The watchdog of the thermometers that restart their own cycle after ms of silence,
    // the readings that stopped coming shown as missing first. A request stamps it as it
    // goes out.
    static WatchdogPolicy ownRestartAfterSilence(qint64 ms);
    // For a restart after silence that would move on to another channel or start over: the
    // request given up on may still be answered, so it is asked once more as it was, with
    // nothing switched since, and whichever answer comes first is its own (a lost answer
    // costs a second wait, never a row). False when it was asked again already with no
    // answer since, or its answer can no longer come: the window's own restart follows.
    bool askAgainWhileAnswerMayCome();
    void replyHandled(const QString& reply) override;

private:
    bool tickEndsAfterReply_ = false;
    bool askedAgain_ = false;
};
