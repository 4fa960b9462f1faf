#pragma once

#include "devices/common/transports/network_scheme.h"
#include "devices/precision/ombrel_window_base.h"

// The Ombrel multi-channel thermometer on "Ethernet": a TCP connection to the address
// in "Obripaddress.txt", the remote command on connect, the identification five
// seconds later, then every command sent from the handling of the reply before it.
class TOmbrelTCPWindow : public OmbrelWindowBase {
public:
    TOmbrelTCPWindow();

    // The instrument's TCP port; tests that can't bind port 1000 change it.
    static int instrumentPort;
    static const QString addressFileName;
    static const QString defaultAddress;

    Panel* Panel1a;     // connection status
    Button* Button17;   // Start
    Timer* Timer1a;     // one shot: identification after the remote command
    Timer* Timer2a;     // connect progress and its time-out
    Timer* Timer4;      // reply watchdog tick

    void Button17Click() { startClicked(); }
    // Set IP Address: asks for the address and writes the address file.
    void Button1Click() { net_.askAddress(); }
    void Timer1aTimer();
    void Timer2aTimer() { net_.connectTick(); }

protected:
    QString connectionTarget() const override;
    void runStart() override;
    void prepareStart() override;
    void startCycle() override;
    void reportOpenFailure() override;
    void identified() override;
    void identifyAgain() override;
    void requestNextChannel() override;
    void restartAfterSilence() override;
    void logProbe(const QString& text) override;
    void logProbeField(const QString& query, const QString& reply) override;

private:
    NetworkScheme net_;
};
