#pragma once

#include "devices/precision/vexa2_window.h"

// The Vexa-22: a Vexa-2 that stores a table of sensors. Before each switchbox
// channel is read it selects that channel's sensor for input B.
class TVexa22Window : public Vexa2Window {
public:
    TVexa22Window();

    TabSheet* TabSheet3;     // "Config"
    StringGrid* StringGrid2; // sensor table: title line, then the lines that follow it
    StringGrid* StringGrid3; // "Channel B" + r, assigned sensor title, sensor number
    ComboBox* ComboBox1;     // SensorTitles, shown over StringGrid3 while choosing
    int SelectedConfigRow = 0;

    QStringList SensorTitles() const;
    void StringGrid3SelectCell(int col, int row, bool& canSelect);
    void ComboBox1CloseUp();
    // The sensor list over the row's sensor cell.
    void placeSensorList(int row);
    void pollTick() override;

protected:
    void sensorTableLine(const QString& line) override;
    int assignedSensor(int channel) const override;

private:
    void buildConfigTab();

    // What one reader tick has taken of the sensor table.
    bool tableStarted_ = false;
    int tableRow_ = 0;
    int tableColumn_ = 0;
};
