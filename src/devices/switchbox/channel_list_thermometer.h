#pragma once

#include "devices/common/thermometer_window.h"

#include <QStringList>

#include <vector>

// A thermometer that measures the channels of a list one at a time and shows them in
// grid rows 1 onwards: Timer1 reads the reply of the request last sent, a handled reply
// may end the poll tick, and nothing is polled before the list is built.
class ChannelListThermometer : public ThermometerWindow {
public:
    using ThermometerWindow::ThermometerWindow;

    Timer* Timer1 = nullptr;   // reply reader, runs while a reply is awaited

    // Channel model, index i for grid row i + 1.
    QStringList ChannelNames;
    std::vector<int> ChannelUnits;
    QString LastRequest;

    void Button3Click() override { applyUnitsChoice(ChannelUnits); }
    // Writes the text and one more LF; a request remembers what it asked and starts the reply reader.
    void SendCommand(const QString& text, bool replyExpected);
    void pollTick() override;

protected:
    // The Boxes page's components that share one tip text; a master lists those it has.
    struct BoxPageTipControls {
        std::vector<QWidget*> adding, masterPrt, masterThermocouple, slaveChoice, slavePrt, slaveThermocouple, noOptions;
    };
    using ThermometerWindow::switchboxMasterTips;
    // The switchbox-master tips with the Boxes page's.
    std::vector<TipTool> switchboxMasterTips(const BoxPageTipControls& boxPage) const;
    void continueAfterReply() override {}
    bool byteRead(char byte) override;
    // The command as sent, without its line ends.
    void logCommand(const QByteArray& command) override;
    void logReply(const QString&) override {}

    // Whether the channel list the cycle measures has been built.
    virtual bool channelListBuilt() const = 0;
    // Puts the instrument in remote mode, then after half a second asks who it is.
    void remoteThenIdentify(const QString& remoteCommand, const QString& identifyCommand);
    int unitsOf(int channel) const;
    using ThermometerWindow::showChannelRows;
    void showChannelRows() { showChannelRows(ChannelNames); }

    // A handled reply ends the tick unless the cycle moved on to the next channel.
    bool replyEndsTick_ = false;
    // A written command counts as instrument activity for the silence watchdog.
    bool sendsStampWatchdog_ = false;
};
