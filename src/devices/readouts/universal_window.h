#pragma once

#include "devices/common/frames/instrument_window.h"
#include "devices/readouts/serial_setup_record.h"
#include "devices/readouts/universal_protocol.h"

class CheckBox;
class GroupBox;
class RadioButton;

// The generic serial instrument: the user chooses the line settings, a list of
// strings to send, bytes sent before and after each, the byte that ends a reply and
// which characters of it make the reading. Each complete reply becomes the reading
// of the grid row of the string it answers, handed to the datalogger. The window
// keeps its own pages and its repeat; every string it sends is an exchange of its
// session, whose answer, timely or late, is filed in that string's row, and the session
// cuts the replies by the chosen terminator. From the instrument-window base it takes
// its placement, its reading grid and the hand-over. All its state is its own, so two
// windows never share a port, a buffer or a place in their lists.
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
    // The reply read so far, not yet complete.
    QByteArray lineBuffer() { return receiveBuffer().contents(); }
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
    // The session cuts replies by the terminator chosen now.
    void applyTerminator();
    // Every byte read: shown in the traffic log and the raw text.
    bool byteRead(char byte) override;
    // What the tick read, as one "IN: " line, before anything goes out.
    void logReceived();
    void parseReply(int step, const QString& reply) override;
    // Whether a reply holds anything of a reading: one that holds nothing answers no string.
    bool replyFitsRequest(const QByteArray& request, const QString& reply) const override;
    // The window sends the next string itself, once the tick has read everything.
    void continueAfterReply() override {}
    // A whole reply shown and filed in a grid row.
    void fileReply(const QString& reply, int row);
    void advanceStringIndex();
    // Checks and reports the string and its bytes; false when it cannot go out.
    bool sendString(const QString& text);
    // The string as one exchange: its answer goes into `row`, also when it comes after
    // the string was given up on.
    void writeString(const QString& text, const QByteArray& before, const QByteArray& after, int row);
    void sendFromLastSource();
    void repeatAfterReply();
    void silenceTimedOut();
    void markListSent(bool list);
    // Reports values of a byte list that are no byte, once for each set of such values.
    void reportOutOfRange(const QStringList& values, const QString& what);
    void refuseString(const QString& text);
    qint64 repeatDelayMs() const;

    QByteArray rawText_;
    bool rawShown_ = true;
    // The bytes read in this tick, as the log shows them.
    QString received_;
    // A reply to a string, or one that answers none, was filed in this tick.
    bool replied_ = false;
    int stringIndex_ = 0;
    // The strings asked to go out: of those that waited together, only the last goes.
    int stringsAsked_ = 0;
    qint64 repeatStartMs_ = 0;
    bool reading_ = false;
    QStringList reportedOutOfRange_;
    QString refusedString_;
};
