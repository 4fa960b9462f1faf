#include "devices/baths/accutherm_ftb_window.h"

#include "devices/window_class_registration.h"
#include "forms/forms.h"
#include "platform/number_text.h"

TAccuthermFTBWindow::TAccuthermFTBWindow()
    : ModbusRegisterWindow(QStringLiteral("TAccuthermFTBWindow"), QStringLiteral("Accurate Thermal Systems"),
                           {.line = {9600, 8, 'E', 1}, .logPlacement = TrafficLog::Placement::InsertFirst,
                            .handOversPerTrendPoint = 10})
{
    setCaption(QStringLiteral("AccuThermFTBWindow"));
    modelTitle_ = QStringLiteral("Accurate Thermal Systems");
    addSettingsButton(QStringLiteral("Settings"));
    NotebookPage* settings = Notebook1->addPage(QStringLiteral("Settings"));
    Label7 = placed<Label>(settings, QStringLiteral("Label7"), QString(), {16, 8, 120, 16});
    useCorrections(settings, QStringLiteral("AccuthermCoeffs.txt"), 32);
    FormCreate();
}

QString TAccuthermFTBWindow::requestTag(int step) const
{
    return step == 0 ? QStringLiteral("SP") : QStringLiteral("PV");
}

QString TAccuthermFTBWindow::singleRequestLine(int step, const QByteArray& request) const
{
    const QString name = step == 0 ? QStringLiteral("Read SV") : QStringLiteral("Proc Var");
    return name + QStringLiteral("READING Addr (%1) : ").arg(slave) + byteList(request);
}

void TAccuthermFTBWindow::registerRead(int step, qint16 raw)
{
    storeReading(step + 1, formatNumber(QStringLiteral("0.0"), raw / 10.0), QStringLiteral("C"));
    handOverReading();
}

void TAccuthermFTBWindow::bytesAtTickChanged()
{
    Label7->setCaption(QStringLiteral("In: [%1] ").arg(bytesAtTick()));
    Label7->setFontColor(bytesAtTick() > 100 ? QColor(Qt::red) : QColor(0, 0, 128));
}

REGISTER_WINDOW_CLASS(TAccuthermFTBWindow)
