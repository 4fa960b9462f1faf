/*
 * Runs a chain of queries in which each reply triggers the next. The base class starts it with the
 * identification query; handleReply then asks for a reading, stores it in row 1, hands it over and
 * asks again, as long as handOverReadings returns true.
 */
#include "devices/readouts/fluke_stik_window.h"

#include "devices/common/codecs/reply_values.h"
#include "devices/readouts/fluke_reading_protocol.h"
#include "devices/window_class_registration.h"
#include "forms/check_box.h"
#include "forms/label.h"
#include "forms/panel.h"
#include "forms/string_grid.h"
#include "platform/number_text.h"

using namespace FlukeReadingProtocol;

namespace {

const FlukeReadingModel stik{.className = "TFlukeSTIKWindow", .heading = "Fluke 1551A STIK",
                             .title = "Fluke 1551A STIK", .lineSettings = "9600, n, 8, 1", .terminator = '\r',
                             .timerMs = 500, .eachByte = true};

}

TFlukeSTIKWindow::TFlukeSTIKWindow() : FlukeReadingWindow(stik)
{
    OhmsCheckBox = placed<CheckBox>(Panel3, "OhmsCheckBox", "Ohms", {300, 12, 60, 17});
    Button6 = takeUnitsFromDialog(1);
    StringGrid1->setRowCount(2);
    FormCreate();
}

void TFlukeSTIKWindow::prepareStart()
{
    FlukeReadingWindow::prepareStart();
    // Of the 21 rows given a flag only row 1 is logged, the row handleReply fills.
    setLogFlags(21, {1});
}

void TFlukeSTIKWindow::handleReply(const QString& query, const QString& reply)
{
    addModuleLine(reply);
    if (query == QLatin1String("*IDN?")) {
        // The identification counts towards the trend as a reading does.
        countReadingForTrend();
        Label2->setCaption(reply);
        SendQuery(QString::fromLatin1(fetchQuery));
        return;
    }
    // Any other reply is a reading: stored, then handed over, so the datalogger takes it
    // now rather than with the next one.
    double value = 0;
    // Parsing only tests the reply; its own text is stored, with the locale's decimal separator.
    // "OVLD" is stored as missingReading.
    storeReading(1, parseNumber(withLocaleDecimal(reply), value) ? withLocaleDecimal(reply)
                                                                 : formatGeneral(missingReading));
    countReadingForTrend();
    if (!handOverReadings())
        return;
    // The box is read for every query, so a change applies from the next one.
    SendQuery(QString::fromLatin1(OhmsCheckBox->checked() ? ohmsQuery : fetchQuery));
}

REGISTER_WINDOW_CLASS(TFlukeSTIKWindow)
