#pragma once

#include "devices/baths/fluke_well_protocol.h"
#include "devices/common/frames/setpoint_source_window.h"

#include <vector>

class CheckBox;
class NotebookPage;

// One poll step of a well: its command with its terminator, and how its reply carries
// the value. The reply goes to grid row step + 1.
struct FlukeWellStep {
    QByteArray command;
    FlukeWellProtocol::ValueRule rule = FlukeWellProtocol::ValueRule::Whole;
    // The units column keeps what it shows (a user channel's); otherwise the reply's unit
    // letter, or nothing, is written.
    bool keepsUnits = false;
};

// What a model of the Fluke and Hart wells, furnaces, baths and infrared calibrators
// sets of its window; the family's window does the rest.
struct FlukeWellProfile {
    QString className;
    QString title;   // the title panel at creation
    // The model title every title change begins with: the caption of a label of this
    // name on the "Controls" page, or, without a label name, the text itself.
    QString modelTitle;
    QString modelTitleLabel = QStringLiteral("Label3");
    // The title a click on the port panel gives; empty: the model title + " - Interface".
    QString interfaceTitle;
    int baud = 2400;
    QString lineLabel;   // the bar's label showing the line settings; empty: none
    std::vector<FlukeWellStep> steps;
    StepAdvance advance = StepAdvance::AtReply;
    bool startKeepsStep = false;
    // A pause between a handled reply and the next command, other windows going on.
    int pauseAfterReplyMs = 0;
    // Written at every start, a second before the first poll; what it brings is purged.
    QByteArray startCommand;
    struct Setpoint {
        QByteArray prefix;
        QByteArray end;
        int waitMs = 100;     // after the write, before the poll that follows
        bool purged = false;  // what the instrument said meanwhile is purged
        QString logPrefix;    // logged before the typed text ("Setting: "); empty: not logged
    } setpoint;
    TrafficLogStyle log;
    ReadingGridStyle grid;
    // The bar's Button5 and the page it shows (none where the caption is empty).
    struct PageButton {
        QString caption;
        QString page;
        QString titleSuffix;
        bool visible = false;
    } pageButton;
};

// The family of the Fluke and Hart wells, furnaces, baths and infrared calibrators: a
// text protocol whose replies end in LF, one poll step after another, a pending setpoint
// written just before the next poll, a trend point every fifth reply, and, on the
// P models, a reference sensor and a user input polled while their boxes are ticked.
// A model is its profile and what it has of its own.
class FlukeWellWindow : public SetpointSourceWindow {
public:
    explicit FlukeWellWindow(FlukeWellProfile profile);

    // The P-model box and the user-channel boxes, on the models that have them.
    CheckBox* CheckBox1 = nullptr;   // "Reference Probe": the user channels' steps and trend rows
    CheckBox* CheckBox2 = nullptr;   // reference sensor: step 2, row 3
    CheckBox* CheckBox3 = nullptr;   // user input: step 3, row 4

    void Button5Click();   // the model's page
    void Panel1Click();    // "Interface"
    void CheckBox2Click() { userChannelClicked(1); }
    void CheckBox3Click() { userChannelClicked(2); }

protected:
    const FlukeWellProfile& profile() const { return profile_; }
    // CheckBox1 on the "Controls" page, below the model title.
    CheckBox* addModelBox(const QString& caption);
    // The "UserChans" page: GroupBox1 "User Channels" with CheckBox2 and CheckBox3, each
    // logging its row from its click on (the datalogger's column follows at Start).
    NotebookPage* addUserChannels(const QString& referenceCaption, const QString& inputCaption);
    // A user channel's box changed (1 the reference sensor, 2 the user input).
    virtual void userChannelChanged(int channel) { Q_UNUSED(channel); }
    // Whether the cycle polls a step now.
    virtual bool stepPolled(int step) const;
    // The data rows Start logs and trends, and whether a row beyond the first two is logged.
    virtual int dataRowsAtStart() const;
    virtual bool loggedAtStart(int row) const;

    QByteArray pollCommand(int step) override;
    bool replyFitsStep(int step, const QString& reply) const override;
    // While the start command's acknowledgement may still come, an unnamed reply that is no
    // number is that acknowledgement.
    std::optional<bool> acknowledgementForm(const QString& reply) const override;
    void parseReply(int step, const QString& reply) override;
    SetpointCommand setpointCommand(const QString& text) override;
    bool setpointCarried(const QString& text) const override;
    void prepareStart() override;
    void startCycle() override;
    // Silence shows as missing only in the rows the cycle polls.
    std::vector<int> rowsMissingAfterSilence() const override;

private:
    void userChannelClicked(int channel);

    FlukeWellProfile profile_;
};
