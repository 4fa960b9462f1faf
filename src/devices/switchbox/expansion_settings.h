#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// The inputs of a two-input thermometer with expansion cards (the Cropico 3001 and the
// thermometers built like it): inputs A0 and B0, each optionally followed by a card of
// four inputs (A1 to A4, B1 to B4). Every input measures a PRT or a thermocouple and is
// configured, before it is measured, with the settings of its input or card.
namespace ExpansionSettings {

constexpr int cardInputs = 4;

// The settings of input 0 or of a card, as the item indices of their option lists; a
// card's four inputs share everything but their own standard or type.
struct InputGroup {
    bool thermocouple = false;
    std::vector<int> standards;   // PRT standard item, one per input
    QStringList types;            // thermocouple type, one per input
    int wires = 1;
    int root2 = 0;
    int current = 0;
    int rjMode = 1;
    int rjStandard = 0;
};
struct Side {
    InputGroup input0;
    bool cardFitted = false;
    InputGroup card;
};
struct Settings {
    Side a;
    Side b;
    // The A card's thermocouples send their RJ standard only with an external junction
    // ("0" otherwise), as some models want.
    bool aCardStandardOnlyExternal = false;
};

struct Channel {
    QString name;            // "A0", "A1" ... "B4"
    bool thermocouple = false;
    QString configuration;   // the configuration command, at most 50 characters
};
// In measuring order: A0, A1 to A4 with the A card, B0, B1 to B4 with the B card.
std::vector<Channel> channels(const Settings& settings);

}
