#pragma once

#include "devices/readouts/fluke_reading_window.h"

#include <QStringList>

// The Fluke 1586A Super-DAQ scanner: after the identification the option reply tells
// which input slots are fitted, one row per scan channel is built (the front channel
// and 20 per slot), and the enabled channels are read in turn, each selected and then
// read 100 ms later.
class TSuperDAQWindow : public FlukeReadingWindow {
public:
    TSuperDAQWindow();

    int ModuleCount = 0;
    QStringList ScanChannels{QStringLiteral("001")};

protected:
    void prepareStart() override;
    void handleReply(const QString& query, const QString& reply) override;

private:
    void slotsFound(const QString& reply);
    void readingReceived(const QString& reply);
    // Selects the channel of PollStep and asks its reading.
    void selectAndRead();
};
