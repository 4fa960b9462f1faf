#pragma once

#include "devices/common/codecs/modbus_tcp.h"
#include "devices/common/transports/network_scheme.h"
#include "devices/common/frames/setpoint_source_window.h"

class CheckBox;
class RadioButton;

// The blocks reached over "Ethernet": the setpoint-source frame with the network scheme
// in place of a serial port. Start connects to the address file's instrument; each
// request goes out on `Timer1`, half a second after the read event that answered the one
// before; the connect watchdog (`Timer2`) retries once as unit 255; once the instrument has
// answered, ten seconds of silence show its rows missing and ask again (connecting again
// when the line dropped). Every read event hands the grid to the datalogger and the link,
// and every tenth advances the trend. A window of the family gives its requests and its
// reply handling.
class NetworkBlockWindow : public SetpointSourceWindow {
public:
    struct Profile {
        QString className;
        QString panelTitle;   // the title panel at creation
        QString pageTitle;    // what the page titles begin with
        QString addressFile;
        const int* port;      // the instrument's TCP port (tests move it)
        // Modbus/TCP: replies cut from the stream by their header's length, kept byte for
        // byte, taken only as the answer to the read awaited (its transaction), and logged
        // as their bytes after this prefix.
        bool modbusTcp = false;
        QString replyLogPrefix;
        // The bar's button to the "Controls" page: empty, "Cal" shown only while the link
        // is offered; else this caption, always shown.
        QString controlsButtonCaption;
        // Every read event hands the grid to the datalogger; false: every reply taken as an
        // answer does, after it stored its reading.
        bool handsOverAtReadEvent = true;
        // false: no setpoint entry on the "Controls" page.
        bool takesSetpoints = true;
        // A text protocol: each request is logged as its text before the count of bytes sent.
        bool logsRequestText = false;
    };
    // What Start connects to when there is no address file.
    static const QString defaultAddress;

    explicit NetworkBlockWindow(const Profile& profile);

    // Button1 is "Set IP Address", Button10 "Cal" (or the window's own caption).
    Panel* Panel1a;            // connection status; a click shows the "Interface" page
    Button* Button11;          // hidden: the next request
    RadioButton* UnitAddressRB;   // "Add = FF", ticked by the connect watchdog only
    CheckBox* IAmTheServer;    // shown only while the link is offered
    Timer* Timer1;             // the pause before the next request
    Timer* Timer2;             // the connect watchdog

    void Button1Click() { net_.askAddress(); }
    // The "Controls" page.
    void Button10Click();
    void Button11Click();
    void Panel1aClick() { showInterfacePage(); }
    void Timer1Timer();
    void Timer2Timer() { net_.connectTick(); }

    NetworkScheme& network() { return net_; }
    // The unit identifier Modbus requests carry: 1, or 255 once the connect watchdog retried.
    bool fallbackUnit() const { return net_.unitIdentifier() == 255; }

protected:
    QString connectionTarget() const override { return net_.address(); }
    void runStart() override;
    void prepareStart() override;
    // Start's own setup of rows and poll position, before the connection opens.
    virtual void setUpStart() = 0;
    // A connection that is up (at Start or after a reconnect) paces its first request.
    void startCycle() override;
    // The status panel shows why; no box.
    void reportOpenFailure() override {}
    void restartAfterSilence() override;
    // The next request waits for the pacing timer.
    void continueAfterReply() override;
    // The step after the one answered.
    virtual void stepAfterReply() { advanceStep(); }
    // Only an awaited reply is the instrument's answer; another is logged and dropped. Over
    // Modbus/TCP the read's answer is what passes its check (modbusAnswer): a sound answer
    // or an exception.
    bool replyFitsStep(int step, const QString& reply) const override;
    QString replyText(const QByteArray& bytes) const override;
    void logReply(const QString& reply) override;
    // Every request as the count of bytes sent (0 while the connection is not up), after
    // its text where the profile logs it.
    void logCommand(const QByteArray& command) override;
    // The read's answer, as replyFitsStep let it through: registers := its register bytes
    // when sound. An exception is logged and shows the rows missing, registers left empty.
    // false for a frame that is no answer (never handed to the parse).
    bool takeReadAnswer(const QString& reply, const QList<int>& rowsOnException, QByteArray& registers);
    // A Modbus/TCP frame checked against the request awaited: the one check of a reply, for
    // whether it answers and for what it holds. One that fails it is logged as refused.
    ModbusTcp::Reply modbusAnswer(const QString& reply) const;

private:
    NetworkScheme net_;
    bool modbusTcp_;
    bool logsRequestText_;
    QString replyLogPrefix_;
};
