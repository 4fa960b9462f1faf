#pragma once

#include "devices/common/frames/asked_units.h"
#include "devices/common/engine/poll_session.h"

#include <QString>
#include <QStringList>

class CommandChain;
class Timer;
class TrafficLog;

// The channel cycle of the Cropico-style SCPI thermometers: inputs A0 and B0, each with an
// optional four-input expansion card, every input a PRT or a thermocouple. Once the
// instrument is in remote mode and has said who it is, the channels that are on are
// measured one at a time, from the one after the current channel round to the first again
// (A0 when none is on): the channel is selected and sent its configuration, settles while
// other windows go on, is sent its units, and a second later (the measurement timer) is
// asked for its measurement. A channel on probe output is then read as resistance (a PRT)
// or voltage (a thermocouple), and only that second value is its reading.
//
// Every request names the handler of its answer; the selection, configuration and units
// are commands whose acknowledgements are logged and never filed as a reading, and a line
// no request awaits is only shown and logged. A Start or a rebuilt channel list (a new
// generation of the session) ends a step in flight: nothing more of it is sent and no
// answer is filed.
//
// No widgets: the window binds its channel list and what the answers show through Window,
// owns the session, the reply-reading poll timer and the measurement timer, and keeps the
// cycle beside its session.
class CropicoChannelCycle {
public:
    struct Measurement {
        int channel = 0;      // the channel the answer names, else the one asked
        QString text;         // the answer's value field as received
        QString value;        // as the grid keeps it: "-1000" for no number or too long a text
        bool isReading = true;   // false: a probe-output channel's measurement, only the way to its probe-output read
        bool probeOutput = false;   // the probe-output read
        int units = 0;        // those the measurement was asked in, whatever was chosen since
    };

    // The instrument's acknowledgement of a set-up command: it answers no request, the
    // identification included, and comes before the answer of the request after it.
    static bool isAcknowledgement(const QString& reply);
    // Whether a reply can answer the request: an echo of the request answers nothing, and a
    // measurement's or probe-output read's answer names a channel of the list before its
    // comma. Anything else on the line (an acknowledgement that came late, a line end alone,
    // the tail of a reply whose head was lost) is no reading, whatever its digits.
    bool answers(const QByteArray& request, const QString& reply) const;

    class Window {
    public:
        virtual ~Window() = default;
        // The channel list in measuring order (channel i is grid row i + 1); empty until built.
        virtual const QStringList& cycleChannels() const = 0;
        // Whether the channel is measured (its selection flag).
        virtual bool channelOn(int channel) const = 0;
        // The channel's configuration command, without its line end.
        virtual QString channelConfiguration(int channel) const = 0;
        // Probe output of a thermocouple is a voltage, of a PRT a resistance.
        virtual bool channelIsThermocouple(int channel) const = 0;
        // 0 Celsius, 1 Fahrenheit, 2 Kelvin, 3 probe output.
        virtual int channelUnits(int channel) const = 0;
        // Every answer the cycle reads, before it is handled.
        virtual void replyRead(const QString& reply) = 0;
        virtual void instrumentIdentified(const QString& reply) = 0;
        // Shows, files and hands over a measurement; the cycle goes on only if the window
        // and its cycle outlived the hand-over.
        virtual void channelMeasured(const Measurement& measurement) = 0;
    };

    // The timers are the window's: the poll timer reads answers and runs while one is
    // awaited; the measurement timer (one shot) is run by the cycle.
    CropicoChannelCycle(PollSession& session, TrafficLog& log, Timer* measurementTimer, Window& window);
    ~CropicoChannelCycle();
    CropicoChannelCycle(const CropicoChannelCycle&) = delete;
    CropicoChannelCycle& operator=(const CropicoChannelCycle&) = delete;

    // The channel being measured, or last measured.
    int channel() const { return channel_; }
    // Begins the cycle over the list as it now stands: the first channel that is on is
    // current, the instrument goes into remote mode and is asked who it is; its answer makes
    // the first channel step.
    void begin();
    // The measurement timer's tick: the current channel's measurement request.
    void measurementDue();
    // The instrument fell silent: the next channel that is on is sent its units (Kelvin for
    // probe output) and, half a second later, its measurement request; it is neither
    // selected nor configured again.
    void askAgainAfterSilence();
    // An answer no request of the cycle awaited: shown and logged, nothing filed.
    void unasked(const QString& reply);
    // After each byte read: false leaves what followed an answer for the next tick, unless
    // the cycle has moved on to the next channel.
    bool readOn();

private:
    using Handler = void (CropicoChannelCycle::*)(const QString& reply);
    // Adds a request whose answer goes to the handler, the reply reader running from then on.
    CommandChain& request(CommandChain& chain, const QString& text, Handler handler);
    void identified(const QString& reply);
    void measured(const QString& reply);
    void probeOutputRead(const QString& reply);
    void file(const QString& reply, bool probeOutput);
    // Every answer read: the reader stops until the next request, the tick ends after it.
    void read(const QString& reply);
    // After an answer that is no probe-output read: the channel's probe output, or the next channel.
    void moveOn(const QString& reply);
    void channelStep();
    // The units and the measurement of a channel, once it has settled.
    void channelSettled(int channel);
    int nextChannelOn() const;
    QString measureRequest() const;
    bool idle() const;

    PollSession& session_;
    TrafficLog& log_;
    Timer* measurementTimer_;
    Window& window_;
    int channel_ = 0;
    AskedUnits asked_;
    bool replyEndsTick_ = false;
};
