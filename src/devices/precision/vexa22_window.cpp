/*
 * Adds a stored-sensor table to the shared thermometer cycle. At Start the base asks for the
 * table, and its lines arrive one by one in sensorTableLine, which fills a grid and the selection
 * list. The user then assigns a sensor to a box channel through that list, laid over the Config
 * grid. The number kept in that grid's column 2 is what assignedSensor hands back to the base,
 * which sends it once the boxes have switched.
 */
#include "devices/precision/vexa22_window.h"

#include "devices/window_class_registration.h"
#include "forms/combo_box.h"
#include "forms/page_control.h"
#include "forms/string_grid.h"
#include "forms/tab_sheet.h"
#include "forms/timer.h"
#include "services/frame_state.h"

namespace {

// Matches the 16 rows that vexa2FileOptions saves and restores.
constexpr int boxChannels = 16;
// The 5000 is the reader timer's interval in milliseconds; true makes the base request the sensor
// table and deselect the sensor before switching boxes.
const Vexa2Model vexa22Model{"TVexa22Window", "Dravenor Vexa-22 Thermometer", 5000, true};

} // namespace

TVexa22Window::TVexa22Window() : Vexa2Window(vexa22Model)
{
    buildLinkServerBox();
    buildConfigTab();
    FormCreate();
}

void TVexa22Window::buildConfigTab()
{
    TabSheet3 = new TabSheet(PageControl1, QStringLiteral("TabSheet3"));
    TabSheet3->setCaption(QStringLiteral("Config"));
    TabSheet3->setTabVisible(false);
    StringGrid3 = new StringGrid(TabSheet3, QStringLiteral("StringGrid3"));
    StringGrid3->setColCount(3);
    StringGrid3->setRowCount(boxChannels + 1);
    StringGrid3->setColWidths({140, 145, 26});
    StringGrid3->setDefaultRowHeight(18);
    StringGrid3->setBounds(8, 8, 330, 180);
    for (int row = 1; row <= boxChannels; ++row)
        StringGrid3->setCell(0, row, QStringLiteral("Channel B") + QString::number(row));
    StringGrid3->onSelectCell = [this](int col, int row, bool& canSelect) { StringGrid3SelectCell(col, row, canSelect); };
    StringGrid2 = new StringGrid(TabSheet3, QStringLiteral("StringGrid2"));
    StringGrid2->setColCount(10);
    StringGrid2->setRowCount(2);
    StringGrid2->setDefaultColWidth(150);
    StringGrid2->setDefaultRowHeight(18);
    StringGrid2->setBounds(8, 196, 390, 120);
    ComboBox1 = new ComboBox(TabSheet3, QStringLiteral("ComboBox1"));
    ComboBox1->setStyle(ComboStyle::DropDownList);
    ComboBox1->setIgnoreTypedKeys(true);
    // Laid out over the first channel's cell; it moves to the cell chosen.
    placeSensorList(1);
    ComboBox1->setVisible(false);
    QObject::connect(ComboBox1, &QComboBox::activated, ComboBox1, [this] { ComboBox1CloseUp(); });
}

QStringList TVexa22Window::SensorTitles() const
{
    return ComboBox1->items();
}

void TVexa22Window::pollTick()
{
    // Each reader tick collects afresh: the first sensor line of a later tick clears the list and
    // writes from row 1 again.
    tableStarted_ = false;
    tableRow_ = 0;
    tableColumn_ = 0;
    Vexa2Window::pollTick();
}

void TVexa22Window::sensorTableLine(const QString& line)
{
    Timer1->setEnabled(false);
    const bool sensorLine = line.toLower().contains(QLatin1String("sensor"));
    if (sensorLine && !tableStarted_) {
        ComboBox1->clear();
        tableStarted_ = true;
    }
    if (tableStarted_) {
        if (sensorLine) {
            ++tableRow_;
            tableColumn_ = 0;
            ComboBox1->addItem(line);
        }
        // A sensor's lines beyond the table's columns are not kept.
        if (tableColumn_ < StringGrid2->colCount())
            StringGrid2->setCell(tableColumn_, tableRow_, line);
        ++tableColumn_;
        if (tableRow_ >= 2)
            StringGrid2->setRowCount(tableRow_ + 1);
    }
    const QStringList titles = SensorTitles();
    // Titles are looked up again from the stored 1-based numbers, so 3 takes titles[2]; a number
    // beyond the list gives an empty title.
    for (int row = 1; row <= boxChannels; ++row) {
        const QString number = StringGrid3->cells(2, row);
        if (!number.isEmpty())
            StringGrid3->setCell(1, row, titles.value(number.toInt() - 1));
    }
    // Timer3's tick sends the data request, which takes the cycle on from the table to readings.
    Timer3->setEnabled(true);
}

int TVexa22Window::assignedSensor(int channel) const
{
    // Index 0 is input A, which has no sensor row; a result of 0 makes switchBoxes send no select
    // command.
    if (channel < 1 || channel > boxChannels)
        return 0;
    bool ok = false;
    const int sensor = StringGrid3->cells(2, channel).toInt(&ok);
    return ok ? sensor : 0;
}

void TVexa22Window::placeSensorList(int row)
{
    const QRect cell = StringGrid3->cellRect(1, row);
    // The fixed 144 skips the 140-wide first column, so it has to change along with the column
    // widths.
    ComboBox1->setBounds(StringGrid3->x() + 144, StringGrid3->y() + cell.top(), 145, 21);
}

void TVexa22Window::StringGrid3SelectCell(int, int row, bool&)
{
    SelectedConfigRow = row;
    placeSensorList(row);
    ComboBox1->setText(StringGrid3->cells(1, row));
    ComboBox1->setVisible(true);
}

void TVexa22Window::ComboBox1CloseUp()
{
    ComboBox1->setVisible(false);
    const int entry = ComboBox1->itemIndex();
    // Without a chosen entry or a channel row the old assignment stays.
    if (entry < 0 || SelectedConfigRow < 1)
        return;
    StringGrid3->setCell(1, SelectedConfigRow, ComboBox1->items().value(entry));
    // Stored as entry + 1, because 0 means no sensor.
    StringGrid3->setCell(2, SelectedConfigRow, QString::number(entry + 1));
}

REGISTER_WINDOW_CLASS(TVexa22Window, vexa2FileOptions(QStringLiteral("Dravenor Vexa-22"), 4))
