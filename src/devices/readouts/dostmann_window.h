#pragma once

#include "devices/common/frames/asked_units.h"
#include "devices/common/frames/instrument_window.h"
#include "devices/readouts/dostmann_protocol.h"

#include <optional>
#include <vector>

// What tells the Dostmann DDM1000 from the ATP4200; the byte commands are the same.
struct DostmannModel {
    const char* className;
    const char* title;                // "DOSTMANN ATP4200"
    const char* firstRows[2];         // the row names until the channel count is known
    // The channel rows come from the channel-count reply (the ATP4200's multiplexer):
    // rows 2 on are logged by choice, and channels not logged are switched off.
    bool rowsFromChannelCount;
    const char* belowRange;           // the value text of a reading below -274 or NaN
    // The traffic log names the channel and unit and notes "<ACK>"/"<NAK>" of readings.
    bool detailedLog;
    // The start discards what waits in both driver queues before the first command.
    bool purgesAtStart;
};

// The Dostmann thermometers: from Start, the serial number and the channel count, then
// per channel in turn "channel on", "set unit" and "read", each command answered
// before the next goes out. The units dialog sets a channel's unit through the hidden
// "Send" button Button8.
class DostmannWindow : public InstrumentWindow {
public:
    Panel*& Panel1 = portPanel;  // port
    Panel*& Panel2 = titlePanel;  // title
    Notebook*& Notebook1 = notebook;
    Button*& Button30 = startButton;  // Start
    Button*& Button7 = interfaceButton;  // Interface: shows the readings
    Button*& Button2 = graphButton;  // Graph
    Button*& Button4 = removeButton;  // Remove
    Button*& Button8 = sendButton;  // hidden: the units dialog's apply
    Label* Label196;     // current row
    Label* Label199;     // value text of the last reading
    Label* Label3;       // line settings
    Label*& UnitLabel = unitLabel;
    Label*& ChannelLabel = channelLabel;
    Memo*& Memo1 = logMemo;
    StringGrid*& StringGrid1 = grid;
    Timer*& BlockTimer = pollTimer;

    void Button30Click() { runStart(); }
    void Button7Click() { showDataPage(); }
    void Button2Click() { showGraphPage(); }
    void Button4Click() { removeClicked(); }
    void Panel1Click() { showInterfacePage(); }
    void BlockTimerTimer() { pollTick(); }
    // Units apply: the instrument's code of the unit in UnitLabel for the row in ChannelLabel.
    void Button8Click(QObject* sender = nullptr) override;

    // The instrument unit code of each row, from row 1.
    const std::vector<int>& unitCodes() const { return unitCodes_; }
    // The channel byte of each row, from row 1.
    const std::vector<int>& channelMap() const { return channelMap_; }
    // The row being read, from 0.
    int channelIndex() const { return channelIndex_; }

protected:
    explicit DostmannWindow(const DostmannModel& model);

    // The unit every channel takes when the ATP4200's "Set all channel units the same"
    // is ticked: its code and its name in the log.
    struct SharedUnit {
        int code;
        QString name;
    };
    virtual std::optional<SharedUnit> sharedUnit() const { return std::nullopt; }

    void startClicked() override { runStart(); }
    void prepareStart() override;
    void startCycle() override;
    QByteArray pollCommand(int step) override;
    int writePollCommand(const QByteArray& command) override;
    void logCommand(const QByteArray& command) override;
    QString replyText(const QByteArray& bytes) const override;
    bool replyFitsStep(int step, const QString& reply) const override;
    void parseReply(int step, const QString& reply) override;
    void logReply(const QString& reply) override;
    void continueAfterReply() override;
    void restartAfterSilence() override;
    std::vector<int> rowsMissingAfterSilence() const override { return loggedRows(); }
    void flagCellClicked(int row) override;
    void unitsCellClicked(int row) override;

private:
    void switchOffUnwantedChannels();
    void takeChannelCount(int count);
    void rebuildChannelRows(int count);
    void storeChannelReading(const QByteArray& reply);
    int channelOfIndex() const;
    int unitCodeOfIndex() const;

    const DostmannModel& model_;
    std::vector<int> unitCodes_;
    std::vector<int> channelMap_;
    // The unit code last set, and the channel it was set for: that channel's reading is in it.
    AskedUnits unitAsked_;
    int channelIndex_ = 0;
    bool countRequested_ = false;
    bool switchOffPending_ = false;
    bool multiplexer_ = false;
    bool readRefused_ = false;
    // A multiplexer's channel count is one byte like any other: a stray byte where the count
    // is awaited would give rows of channels that are not there. A count that builds
    // multiplexer rows is taken when the instrument has given it twice in a row (the count
    // heard once, -1 for none), or when it is the count taken before: the instrument does
    // not change its multiplexer between two Starts.
    int countHeardOnce_ = -1;
    int countTaken_ = -1;
    bool countAskedAgain_ = false;
};
