#pragma once

#include "devices/common/instrument_window.h"
#include "devices/common/late_answer_hold.h"
#include "devices/readouts/serial_setup_record.h"
#include "devices/readouts/universal_protocol.h"

class CheckBox;
class GroupBox;
class RadioButton;

// The generic serial instrument: the user chooses the line settings, a list of
// strings to send, bytes sent before and after each, the byte that ends a reply and
// which characters of it make the reading. Each complete reply becomes the reading
// of the grid row of the string it answers, handed to the datalogger. The window
// keeps its own pages and send-and-read cycle; from the instrument-window base it
// takes its placement, its reading grid and the hand-over. All its state is its own,
// so two windows never share a port, a buffer or a place in their lists.
class TUniversalWindow : public InstrumentWindow {
public:
    // The bounds the window keeps its received text within.
    static constexpr int rawTextCapacity = 10000;
    static constexpr int lineBufferCapacity = 100;
    // A reply still incomplete with more than this many bytes at the end of a tick is dropped.
    static constexpr int longestIncompleteReply = 98;
    // The traffic log and the "After" list are cleared beyond this many lines.
    static constexpr int logLineLimit = 40;
    // With Repeat, the time a reply may take before the next string goes out.
    static constexpr qint64 replyTimeoutMs = 10000;

    TUniversalWindow();

    Panel* Panel2;      // "Universal Serial Interface"
    Panel* Panel3;      // bottom bar
    Panel* Panel4;      // port name
    Notebook* Notebook1;
    Button* Button1;    // "Open Port"
    Button* Button5;    // "Port Settings" page
    Button* Button6;    // "Strings" page
    Button* Button7;    // "Data Settings" page
    Button* Button8;    // "Interface" page: the reading grid
    Button* Button9;    // "Load Setup" (Shift: the default file)
    Button* Button10;   // "Save Setup" (Shift: the default file)

    // "Port Settings"
    ComboBox* ComboBox2;   // baud rate
    ComboBox* ComboBox4;   // data bits
    ComboBox* ComboBox5;   // parity
    ComboBox* ComboBox6;   // stop bits
    Memo* Memo3;           // "Before" byte values
    Memo* Memo4;           // "After" byte values

    // "Strings"
    Edit* Edit1;           // the instrument's name, part of its channel names
    Memo* Memo1;           // the string list
    Button* Button2;       // "Send" of the list
    ComboBox* ComboBox1;   // the single string
    Button* Button4;       // "Send" of the single string
    CheckBox* CheckBox2;   // "Add string to list if not already there"
    Label* Label13;        // repeat countdown
    Label* Label1;         // the last reply
    Label* Label10;        // its reading
    Label* Label196;       // current row, from 1
    Memo* Memo2;           // traffic log
    Memo* Memo5;           // everything received

    // "Data Settings"
    RadioButton* RadioButton15;   // "None"
    RadioButton* RadioButton10;   // "<CR>"
    RadioButton* RadioButton11;   // "<LF>"
    RadioButton* RadioButton12;   // "<CR><LF>"
    RadioButton* RadioButton13;   // "<LF><CR>"
    RadioButton* RadioButton16;   // "Include all characters"
    RadioButton* RadioButton17;   // numeric characters
    CheckBox* CheckBox4;          // "E"
    CheckBox* CheckBox5;          // "e"
    CheckBox* CheckBox6;          // "." to the locale decimal separator
    CheckBox* CheckBox3;          // "Repeat"
    ComboBox* ComboBox3;          // repeat delay

    // "Interface"
    StringGrid* StringGrid1;

    // Hidden
    CheckBox* CheckBox1;   // "Listener": set only by a setup file
    CheckBox* CheckBox7;   // the list was sent last
    CheckBox* CheckBox8;   // the single string was sent last
    Image* Image2;         // current-row picture
    Image* Image4;         // picture of every data row
    Timer* Timer1;         // reads the port
    Timer* Timer2;         // times the repeat delay

    // ---- handlers
    void Button1Click();   // Open Port
    void Button2Click();   // Send of the list
    void Button4Click();   // Send of the single string
    void Button5Click();
    void Button6Click();
    void Button7Click();
    // Shows the grid page; the window takes no setpoint.
    void Button8Click(QObject* sender = nullptr) override;
    void Button9MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift);
    void Button10MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift);
    void Timer1Timer();
    void Timer2Timer();
    void pollTick() override { Timer1Timer(); }

    // Sends the list string at the string index, or the single string; false when
    // nothing went out (port closed, string refused).
    bool SendListString();
    bool SendComboString(bool addToItems);

    // The setup file: "Coms.cfg" beside the executable, or a ".cfg" file chosen in a dialog.
    void SaveSerialSetup(bool defaultFile);
    void LoadSerialSetup(bool defaultFile);
    static QString defaultSetupPath();

    // ---- state
    // The list string sent last; the next reply goes into grid row stringIndex() + 1.
    int stringIndex() const { return stringIndex_; }
    QByteArray rawText() const { return rawText_; }
    QByteArray lineBuffer() const { return lineBuffer_; }
    // The lines of the string list; a last empty line (the caret after a line end) is none.
    QStringList listLines() const;
    UniversalProtocol::Terminator terminatorChoice() const;
    // The line settings the four port choices give ("1.5" stop bits are applied as 2).
    LineSettings chosenLineSettings() const;
    SerialSetupRecord setupRecord();
    void applySetupRecord(const SerialSetupRecord& setup);

protected:
    void gridDrawCell(int col, int row, const QRect& rect, GridDrawState state, QPainter& painter) override;
    // The grid and the pages take no clicks.
    void gridMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int, int) override {}
    void gridMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int) override {}
    void notebookMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int, int) override {}

private:
    void buildPortSettingsPage();
    void buildStringsPage();
    void buildDataSettingsPage();
    void buildBar();
    void loadOutStrings();
    void listKeyDown(int key);
    void listKeyPress(QChar& key);
    void clearReceived();
    void addLogLine(const QString& line);
    void appendRaw(const QByteArray& bytes);
    // One byte read: the reply it completes is handled; true when it completed one.
    bool takeByte(char byte);
    // A whole reply, filed under the current string's row or, during the wait for a late
    // answer, under the row of the string given up on.
    void completeReply(const QByteArray& reply);
    void advanceStringIndex();
    // The bytes, the string and what was logged of them, written as one send.
    bool sendString(const QString& text);
    void sendFromLastSource();
    void repeatAfterReply();
    void silenceTimedOut();
    void markListSent(bool list);
    // Reports values of a byte list that are no byte, once for each set of such values.
    void reportOutOfRange(const QStringList& values, const QString& what);
    void refuseString(const QString& text);
    qint64 repeatDelayMs() const;
    // A tick while the answer given up on may still come; the next string goes out once
    // it came (and a tick found nothing more) or can no longer come.
    void tickWhileLate(bool answered);

    QByteArray rawText_;
    QByteArray lineBuffer_;
    // After a reply too long for the line buffer: the rest of it, up to its
    // terminator, is no reply of its own.
    bool discardingReply_ = false;
    bool rawShown_ = true;
    int stringIndex_ = 0;
    qint64 repeatStartMs_ = 0;
    bool replyAwaited_ = false;
    // After a time-out the answer given up on may still come: the next string waits, and
    // what comes meanwhile answers the string given up on, nothing having been asked since.
    // The window reads its line itself, so it keeps its own hold.
    LateAnswerHold hold_;
    int lateRow_ = 0;          // the grid row of the string given up on
    bool lateTaken_ = false;   // its answer came during the hold and was filed
    bool reading_ = false;
    QStringList reportedOutOfRange_;
    QString refusedString_;
};
