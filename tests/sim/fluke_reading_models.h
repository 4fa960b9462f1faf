#pragma once

#include "sim/instrument_model.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <functional>

// The Fluke and Hart reading instruments on their text queries, each ended by CR.
// Replies end with CR LF (the Stik's with CR alone). Channel n reads 20 + n / 1000
// unless a value source or a reply of its own is set.
//
// Super-DAQ: "*IDN?", "*OPT?" (character 11 "1" with slot 1 fitted, character 23 with
// slot 2), "ROUT:SCAN (@nnn)" selects a channel (answered only when answersEverything),
// "READ?" reads the selected one.
// Super Thermometer: "*IDN?", "SENSEn:DATA?" reads channel n.
// Stik: "*IDN?", "FETC?" the temperature, "SENS:DATA:OHMS?" the resistance.
// Black Stack: "*IDN?", "SYST:CONF:MNUM?" the module count, "SYST:CONF:MODk:INF?" the
// model of module k, "MEAS? (@n)" channel n of those the modules hold (a channel that
// does not exist goes unanswered).
class FlukeReadingInstrument : public InstrumentModel {
public:
    enum class Kind { SuperDaq, SuperThermometer, Stik, BlackStack };

    explicit FlukeReadingInstrument(Kind kind) : InstrumentModel("\r"), kind(kind) {}

    Kind kind;
    QByteArray identification = "FLUKE,SIM,0001,1.00";
    bool slot1 = false;
    bool slot2 = false;
    QByteArray optionReply;   // non-empty: the whole "*OPT?" reply instead
    // Black Stack: the model number of each module, and the count reply (empty: their number).
    QList<QByteArray> modules{"2566"};
    QByteArray moduleCountReply;
    float temperature = 25.125f;
    float resistance = 109.735f;
    // Every command is answered, the channel selection too ("0").
    bool answersEverything = false;
    QByteArray selectionAnswer = "0";   // what a selection is answered with, when it is
    // The reading of a channel; by default 20 + channel / 1000.
    std::function<double(int channel)> valueSource;
    QHash<int, QByteArray> channelReplies;   // a reply of its own for a channel

    // What has been heard, for the tests.
    int selectedChannel = 1;
    QList<int> channelsRead;

    int blackStackChannels() const;
    QByteArray answer(const QByteArray& request) override;

private:
    QByteArray line(const QByteArray& text) const;
    QByteArray reading(int channel);
};
