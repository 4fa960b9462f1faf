#pragma once

#include "devices/readouts/fluke_reading_window.h"

// The Fluke 1594/1595 Super Thermometer, alone (4 channels) or with one or two 2590
// scanners (14 or 24): every start asks the channel set-up, identifies the instrument
// and reads the enabled channels in turn, one query naming each. With a scanner,
// channel 1 is never read.
class TSuperThermometerWindow : public FlukeReadingWindow {
public:
    TSuperThermometerWindow();

    // The channel set-up dialog: 4, 14 or 24 channels.
    int AskChannelSetup();
    void runStart() override;

protected:
    void prepareStart() override;
    void handleReply(const QString& query, const QString& reply) override;
    bool replyFitsStep(int step, const QString& reply) const override;
    void flagCellClicked(int row) override;

private:
    bool withScanner() const;
    void readingReceived(const QString& reply);
};
