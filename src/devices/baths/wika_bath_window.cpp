/*
 * Polls four Modbus registers in turn and files each raw value in the grid row one above its step
 * number. The last step's answer feeds back into the first: it selects which setpoint register is
 * read in the next cycle and written by a new setpoint.
 */
#include "devices/baths/wika_bath_window.h"

#include "devices/window_class_registration.h"
#include "forms/forms.h"
#include "platform/clock.h"
#include "platform/number_text.h"

TWIKABathWindow::TWIKABathWindow()
    : ModbusRegisterWindow(QStringLiteral("TWIKABathWindow"), QStringLiteral("WIKA Calibration Well"),
                           {.line = {9600, 8, 'N', 1}, .everyRequestTwice = true, .restartWhenSilent = true,
                            .handOversPerTrendPoint = 2})
{
    modelTitle_ = QStringLiteral("WIKA Calibration Well");
    readingRows_ = 4;
    setStepCount(4);
    FormCreate();
}

void TWIKABathWindow::prepareStart()
{
    ModbusRegisterWindow::prepareStart();
    StringGrid1->setRowCount(5);
}

quint16 TWIKABathWindow::registerOf(int step) const
{
    // The first entry is a placeholder, since step 0 takes its register from the active setpoint
    // number.
    static constexpr quint16 registers[] = {0, 0x0200, 0x0201, 0x2801};
    return step == 0 ? setpointRegister() : registers[step];
}

QString TWIKABathWindow::requestTag(int step) const
{
    static const QString tags[] = {QStringLiteral("SP"), QStringLiteral("PV"), QStringLiteral("DP"), QStringLiteral("SU")};
    return tags[step];
}

void TWIKABathWindow::registerRead(int step, qint16 raw)
{
    trafficLog().add(formatNumber(QStringLiteral("0.00"), raw));
    trafficLog().add(QString::number(raw));
    const int row = step + 1;
    // Setpoint and process value: raw 253 is stored as 25.3. Each is handed over, matching the two
    // hand-overs per trend point set in the constructor.
    if (row <= 2) {
        // Tenths of a degree whatever the decimal-point setting says.
        storeReading(row, formatNumber(QStringLiteral("0.0"), raw / 10.0), QStringLiteral("C"));
        handOverReading();
        return;
    }
    storeReading(row, QString::number(raw));
    const QString noted = QString::number(raw) + QStringLiteral("   ") + timeText(Clock::now());
    if (row == 3) {
        Label199->setCaption(noted);
        return;
    }
    Label197->setCaption(noted);
    // Another number leaves the last good one in force; 0 would point the setpoint at 2801h, the
    // register holding the number itself.
    if (raw >= 1 && raw <= 4)
        setpointNumber_ = raw;
}

REGISTER_WINDOW_CLASS(TWIKABathWindow)
