#pragma once

#include "devices/common/frames/setpoint_source_window.h"

#include <initializer_list>
#include <vector>

// What tells apart the Fluke and Hart reading instruments that share one window frame.
struct FlukeReadingModel {
    const char* className;
    const char* heading;        // the title panel until a page is shown
    const char* title;          // what the page titles begin with
    const char* lineSettings;   // the bar's line-settings label
    char terminator = '\n';     // ends every reply
    int timerMs = 1000;         // the reply timer
    int watchdogMs = 16000;     // silence after the last command
    bool eachByte = false;      // commands written one byte per write
    // The traffic log shows each reply and the codes of its bytes; false: the window
    // logs its replies itself.
    bool codesLine = true;
};

// The frame of the Fluke reading instruments (Super-DAQ, Super Thermometer, Stik, Black
// Stack): a hidden Run that Start Device runs on every click, SendQuery, one reply timer
// `Timer1` that runs while a query is unanswered, a byte-wise reader whose traffic log
// adds the codes of every byte of a reply, a watchdog that sends the last query again
// (whoever sent it) and shows the silent instrument's rows as missing meanwhile, the
// current-row marker in column 5 and the enable tick in column 6 (a click there toggles
// the row), the identification in `Label2` and a module memo `Memo2`. Replies are read
// by the query they answer; a window of the family holds its queries and its reply handlers.
class FlukeReadingWindow : public SetpointSourceWindow {
public:
    Timer* Timer1;   // the reply timer
    Memo* Memo2;     // module memo
    Label* Label2;   // the identification reply
    Label* Label4;   // modules found
    Label* Label3;   // line settings

    void Timer1Timer() { pollTick(); }

    // Writes the query with the family's terminator, logged "Sending:  " + query; its
    // reply is read by handleReply with the query, and Timer1 runs until it comes.
    bool SendQuery(const QString& query);

    // Units chosen in the units dialog, per channel index: kept, not sent (the
    // instrument reads in its own units). Only in the windows the dialog serves.
    std::vector<int> UnitCodes;

    int PollStep = 0;       // the scan position whose reading is awaited (grid row - 1)
    int ChannelCount = 1;
    int TrendCounter = 0;   // readings since the trend last moved

protected:
    explicit FlukeReadingWindow(const FlukeReadingModel& model);

    // A complete reply to `query`, the query last sent.
    virtual void handleReply(const QString& query, const QString& reply) = 0;
    // The first query of a start (after the flags and the port).
    virtual void sendFirstQuery() { SendQuery(QStringLiteral("*IDN?")); }
    // Log flags for `entries` rows, those listed on, the rest off; "TRUE"/"FALSE" in
    // column 5 of the first `textRows` (all when -1), and the trend sized to match.
    void setLogFlags(int entries, std::initializer_list<int> onRows, int textRows = -1);
    // The hidden labels the units dialog writes its choice into, for `channels` channels,
    // and the hidden `Button6` its OK clicks: the choice kept (storeUnitsChoice).
    Button* takeUnitsFromDialog(int channels);
    // The units dialog's OK: the unit it wrote kept for the channel it names.
    void storeUnitsChoice();
    // The next scan position after PollStep whose row is enabled, among `positions`
    // positions, in turn; 0 when none is.
    int nextEnabledStep(int positions) const;
    // One more reading: every fifth moves the trend.
    void countReadingForTrend();
    // Adds a line to the module memo, which keeps the log's limit.
    void addModuleLine(const QString& line);
    // "." as the locale's separator, read as a number and written in the general
    // format; "-1000" when it is none.
    static QString readingText(const QString& reply);
    void logRegional(const QString& reply);

    void prepareStart() override;
    void startCycle() override;
    void parseReply(int step, const QString& reply) override;
    // An empty line, the echo of a query or a line holding a query's mark (noise on the
    // line) answers nothing: the query's own answer is still awaited.
    bool replyFitsStep(int step, const QString& reply) const override;
    // An acknowledgement of a command sent before a query is known by its form.
    std::optional<bool> acknowledgementForm(const QString& line) const override;
    void continueAfterReply() override {}
    bool byteRead(char byte) override;
    void logReply(const QString& reply) override;
    // Silence shows every enabled row as missing.
    std::vector<int> rowsMissingAfterSilence() const override { return loggedRows(); }

private:
    QString replyOfLine(const QString& line) const;

    char terminator_;
    bool codesLine_;
    QString codes_;               // "<code>" of each byte of the reply being read
    bool replyLogged_ = false;    // the handler logged the reply with its codes
};
