#pragma once

#include "devices/common/frames/asked_units.h"
#include "devices/switchbox/channel_list_thermometer.h"

// The ASL F150 and the AOIP PHP 601: inputs A0 and B0 measured in turn, each in
// Celsius, Fahrenheit, Kelvin or as probe output. After remote mode and the
// identification, each turn is: the channel's unit command, a second (Timer2), its
// measurement; a channel on probe output is then read as a voltage and only that is its
// reading. 15 s without an answer show the logged rows missing and measure the other
// channel. The two models differ only in the data of their Model.
class F150ReadoutWindow : public ChannelListThermometer {
public:
    struct Model {
        const char* className;
        const char* title;
        int identifyAfterMs;   // between remote mode and the identification
        int probeLimit;        // longest probe-output value kept
        int measureLimit;      // longest measured value kept
        bool exchangeLabelsShown;   // ChannelLabel and UnitLabel on the bar
    };

    explicit F150ReadoutWindow(const Model& model);

    Timer* Timer2;   // the measurement a second after the unit command, once
    Label* Label1;   // last reply
    Label* Label3;   // last value text
    Label* Label16;  // identification

    void Timer1Timer() { pollTick(); }
    void Timer2Timer();
    // The channel measured now and named by the answers, 0 for A0.
    int channel() const { return channel_; }

protected:
    void startCycle() override;
    void restartAfterSilence() override;
    bool channelListBuilt() const override { return !ChannelNames.isEmpty(); }
    void parseReply(int, const QString& reply) override;
    // A measurement or a probe-output read is answered by a line that names the channel
    // measured: an echo, noise or the tail of a split line answers neither.
    bool replyFitsRequest(const QByteArray& request, const QString& reply) const override;
    // Every request names its handler: a line none awaits is logged and dropped, and never
    // taken for the answer of a step (which would stop the poll timer with nothing asked).
    bool replyFitsStep(int, const QString&) const override { return false; }
    // The instrument acknowledges a command with "OK" and nothing else: any other line (noise)
    // is no acknowledgement, and never makes it one that acknowledges.
    std::optional<bool> acknowledgementForm(const QString& reply) const override
    {
        return reply.trimmed() == QLatin1String("OK");
    }

private:
    void identified(const QString& reply);
    void measured(const QString& reply);
    void probeOutputRead(const QString& reply);
    // What every answer shows; false when the window went while it handed a reading over.
    void replyRead(const QString& reply);
    // After an answer that is no probe-output read: the probe output, or the other channel.
    void moveOn(const QString& reply);
    // The other channel, its unit command and, a second later, its measurement.
    void otherChannel();
    QString measureRequest() const;

    Model model_;
    int channel_ = 0;
    AskedUnits unitsAsked_;
};
