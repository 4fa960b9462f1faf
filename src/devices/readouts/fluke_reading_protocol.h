#pragma once

#include <QString>
#include <QStringList>

// The queries of the Fluke and Hart reading instruments and what their replies tell,
// apart from any window.
namespace FlukeReadingProtocol {

// Super-DAQ: the scan channels the option reply ("*OPT?") shows fitted. Character 11
// says slot 1, character 23 slot 2 (counted from 1; a reply too short has none there).
struct ScanLayout {
    int moduleCount = 0;
    QStringList scanChannels;   // "001", then "101" to "120", then "201" to "220"
};
ScanLayout scanLayoutOf(const QString& optionReply);
// The channel selection before each reading.
QString scanSelection(const QString& channel);
constexpr const char* readQuery = "READ?";
// Whether the query asks for a reading ("READ?").
bool asksReading(const QString& query);

// Super Thermometer: the reading query of a channel (1-based).
QString channelDataQuery(int channel);
// Whether the query asks for a reading.
bool asksThermometerReading(const QString& query);

// Stik.
constexpr const char* fetchQuery = "FETC?";
constexpr const char* ohmsQuery = "SENS:DATA:OHMS?";

// Black Stack.
constexpr const char* moduleCountQuery = "SYST:CONF:MNUM?";
QString moduleQuery(int module);
// The module (1 to 8) a query asks about, 0 when it asks about none.
int moduleAsked(const QString& query);
// The number of modules in a count reply: 1 when it is not a whole number.
int moduleCountOf(const QString& reply);
// Channels of a module by the model numbers its information reply holds (the last
// of the table found decides); 0 for a model not in the table.
int channelsForModule(const QString& reply);
QString measureQuery(int channel);

} // namespace FlukeReadingProtocol
