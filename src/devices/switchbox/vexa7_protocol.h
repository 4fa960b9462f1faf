#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

// The Vexa-7 thermometer's SCPI-style conversation and its channel model. Command
// texts end in LF and the window's send routine adds another, as the instrument
// has always received them.
namespace Vexa7Protocol {

inline const QString measurePrefix = QStringLiteral("MEASURE:CHANNEL? ");
inline const QString remoteCommand = QStringLiteral("System:Remote\r\n");
inline const QString identifyCommand = QStringLiteral("*IDN?\n");
inline const QString configurationQuery = QStringLiteral("CONF?\n");
inline const QString localCommand = QStringLiteral("SYSTEM:LOCAL");
inline const QString noBox = QStringLiteral("None");

// "SENSE:TEMP:UNIT C" and so on, for the channel units of ChannelReadingText; none for
// probe output unless it is read in Kelvin.
QString unitsCommand(int units, bool kelvinForProbeOutput = false);
// "CONF:CHAN A0" selects the input whose configuration or channel follows.
QString selectInputCommand(const QString& input);
// Probe output of the channel just measured: resistance of a PRT, voltage of a thermocouple.
QString probeOutputRequest(bool resistanceProbe);

// What the inputs carry: boxes, slave boxes, the expansion card.
struct InputChoices {
    bool onlyExpansionCard = false;   // "A0" to "A4", no box on A
    bool boxOnA = false;
    bool slaveOnA = false;
    bool boxOnB = false;
    bool slaveOnB = false;
    bool expansionPlusBoxes = false;  // "AS1" to "AS4" at the end
};
struct ChannelList {
    QStringList names;        // in measuring order, one per grid row
    int aChannelCount = 1;    // entries before the first B channel
};
ChannelList channelList(const InputChoices& inputs);
// The channel a measurement request names for the channel at index.
QString measuredInput(const ChannelList& list, int index, const InputChoices& inputs);

// The configuration commands of one bank of eight box channels, box channel k (or 8 + k
// for a slave bank) at index k - 1.
using BankCommands = std::array<QString, 8>;
struct InputBanks {
    std::optional<BankCommands> master;   // box channels 1 to 8
    std::optional<BankCommands> slave;    // box channels 9 to 16
};
constexpr int setupStringCount = 32;
// Writes input A's banks from entry 0 and input B's from entry firstOfB, the number of
// A channels of the list they were chosen with, so entry i configures channel i of
// that list. Entries past the end are left out; entries of no bank keep their text.
void placeSetupStrings(std::vector<QString>& strings, int firstOfB, const InputBanks& a, const InputBanks& b);

// What an input's configuration answer says: the input kind ("TC", "PT100"), the part
// shown beside it and whether its channels read probe output as resistance.
struct InputConfiguration {
    QString kind;
    QString detail;
    std::optional<bool> resistanceProbe;
};
InputConfiguration inputConfiguration(const QString& reply);

// Whether a reply can answer a request: a measurement's or a fetch's answer begins with the
// input it reads and a comma (`fetched`: the input the last measurement read); any other
// request's answer is not named.
bool replyNamesInputAsked(const QByteArray& request, const QString& fetched, const QString& reply);

}
