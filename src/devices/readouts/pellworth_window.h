#pragma once

#include "devices/common/frames/setpoint_source_window.h"
#include "devices/readouts/ffi_protocol.h"

#include <vector>

class CheckBox;
class CheckListBox;
class GroupBox;
class RadioButton;

// A reader of up to 20 Riventa FFi instruments sharing one line as Modbus RTU slaves
// 1 to 20: each selected address is asked for its two input registers in turn, each
// answer filling one of the address's two grid rows. "Send" on the "Controls" page
// writes a setpoint to slave 1 in place of the next read. The FFi2 and the FFi3 differ
// only in what their options say.
class TPellworthWindow : public SetpointSourceWindow {
public:
    TPellworthWindow();

    Timer* ModbusTimer;
    Label* Label3;          // "Select Highest Address:"
    ComboBox* ComboBox2;    // the highest address N
    CheckListBox* CheckListBox1;   // "Address 1" to "Address N": the selected addresses
    Label* Label4;          // "Currently Reading:"
    Label* Label5;          // the address asked last
    GroupBox* GroupBox1 = nullptr;       // "Mode" (FFi2)
    RadioButton* RadioButton1 = nullptr; // "Temperature"
    RadioButton* RadioButton2 = nullptr; // "Pressure"
    CheckBox* CheckBox1;    // the maker's test registers

    void ModbusTimerTimer() { pollTick(); }
    void ComboBox2Change();
    void CheckListBox1ClickCheck();

    // The address whose registers are read now, and the selected addresses (index 1 to N).
    int currentAddress() const { return address_; }
    const std::vector<bool>& addressFlags() const { return addressFlags_; }

protected:
    struct Options {
        FfiProtocol::Model model;
        QString caption;
        QString addressBoxCaption;
        // The ticks of the address list count at once, also while the cycle runs; false:
        // only at "Start Device".
        bool ticksTakenWhileRunning;
        bool requestsLogged;
    };
    TPellworthWindow(const QString& className, const Options& options);

    QByteArray pollCommand(int step) override;
    void logCommand(const QByteArray& command) override;
    QString replyText(const QByteArray& bytes) const override;
    bool replyFitsStep(int step, const QString& reply) const override;
    void parseReply(int step, const QString& reply) override;
    void replyRefused(const QString& reply) override;
    void logReply(const QString& reply) override { Q_UNUSED(reply); }
    void lateReplyDropped(const QByteArray& bytes) override;
    void continueAfterReply() override;
    SetpointCommand setpointCommand(const QString& text) override;
    void setpointAnswered(const QString& answer) override;
    void prepareStart() override;
    void reportOpenFailure() override;
    void restartAfterSilence() override;
    std::optional<int> stepAddress(int step) const override;
    std::vector<int> rowsMissingAfterSilenceOf(int address) const override;
    std::vector<int> rowsMissingAfterSilence() const override;

private:
    FfiProtocol::Quantity quantity() const;
    int addressCount() const;
    void takeTicks();
    // The selected address after `address`, wrapping to the first; 1 when none is selected.
    int nextSelected(int address) const;
    static QStringList addressItems(int count);

    Options options_;
    std::vector<bool> addressFlags_;
    int address_ = 1;
    // The address whose silence restarted the cycle; 0 for the user's Start.
    int silentAddress_ = 0;
    int readings_ = 0;
    FfiProtocol::Quantity asked_ = FfiProtocol::Quantity::Temperature;
};

// The FFi3: temperature registers only, its address ticks taken at "Start Device", its
// requests not logged; the test box sends every request to slave 1 on an even-parity line.
class TPellworthFFi3Window : public TPellworthWindow {
public:
    TPellworthFFi3Window();
};
