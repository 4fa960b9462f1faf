#pragma once

#include <QList>
#include <QString>
#include <vector>

class DeviceRegistry;
class Form;

// A window the frame's tips button switches, and the click handler that does it: the
// window is the one captioned `caption` when that is set, else every window of
// `className`.
struct TipsSwitchRow {
    QString caption;
    QString className;
    QString handler;
};

// The windows the tips button reaches: the data viewer, the datalogger and the interface
// window, then every instrument class whose registry entry names a tips switch.
std::vector<TipsSwitchRow> tipsSwitchRows(const DeviceRegistry& registry);

// Runs, for each window from the first to the last, the handler of every row that
// matches it, in the order of the rows.
void switchWindowTips(const QList<Form*>& windows, const DeviceRegistry& registry);

// The instrument classes whose tips follow the frame's button, with their switches.
// Fills the registry's entries that name none yet.
void registerInstrumentTipsSwitches(DeviceRegistry& registry);
