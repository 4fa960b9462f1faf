#pragma once

#include "devices/readouts/fluke_reading_window.h"

#include <QStringList>

// The Hart Black Stack modular thermometer: at start `Timer1` reads the identification,
// the module count and each module's model, which gives its channels (one row each);
// then `BlockTimer` reads the enabled channels in turn, one measure query each. The
// graph stays empty.
class TBlackStackWindow : public FlukeReadingWindow {
public:
    TBlackStackWindow();

    Timer* BlockTimer;   // the poll, once the stack is known
    void BlockTimerTimer() { pollTick(); }
    Button* Button6;   // hidden: the units dialog's OK clicks it
    void Button6Click() { storeUnitsChoice(); }
    // As SendQuery, its reply awaited on BlockTimer.
    bool SendPollQuery(const QString& query);

    int ModuleCount = 0;
    QStringList ChannelCommands;

protected:
    void prepareStart() override;
    void handleReply(const QString& query, const QString& reply) override;
    bool replyFitsStep(int step, const QString& reply) const override;

private:
    void moduleDescribed(int module, const QString& reply);
    void startPolling();
    void readingReceived(const QString& reply);
};
