// Every window of the program as a user opens it, looked over for what a user would
// trip over: captions cut by their controls, controls lying over one another or
// reaching out of their window. The texts are measured in the fonts the windows ask
// for, so the check holds only where those fonts are installed.

#include "app/about_box.h"
#include "app/main_form.h"
#include "devices/common/frames/instrument_window.h"
#include "devices/locale_guard.h"
#include "forms/string_grid.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "devices/precision/ombrel_channel_dialog.h"
#include "forms/form.h"
#include "interface/select_units_window.h"
#include "logger/datalogger_window.h"
#include "interface/setpoint_window.h"
#include "logger/results_folder_window.h"
#include "support/layout_check.h"
#include "support/started_program.h"

#include <QFontInfo>
#include <gtest/gtest.h>

namespace {

class LayoutTest : public StartedProgramTest {};

TEST_F(LayoutTest, TheFontsTheWindowsAreLaidOutForAreInstalled)
{
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("Tahoma"), 8)).family(), QStringLiteral("Tahoma"));
    // A face with Arial's metrics stands in for it under its own name.
    const QString arial = QFontInfo(QFont(QStringLiteral("arial"), 7)).family();
    EXPECT_TRUE(arial == QStringLiteral("Arial") || arial == QStringLiteral("Liberation Sans")) << arial.toStdString();
}

TEST_F(LayoutTest, EveryFormShowsItsCaptionsWholeAndNoControlOverAnother)
{
    QStringList faults;
    MainForm->Datalogger1Click();
    faults << layoutFaults(datalogger());
    MainForm->ToolButton7Click();
    faults << layoutFaults(MainForm->findChildByCaption(QStringLiteral("Data Viewer")));
    MainForm->KelmarHelp1Click();
    faults << layoutFaults(MainForm->findChildByCaption(QStringLiteral("HelpHTMLWindow")));
    MainForm->Interface1Click();
    faults << layoutFaults(MainForm);
    faults << layoutFaults(MainForm->interfaceWindow());
    faults << layoutFaults(MainForm->findChildByCaption(QStringLiteral("NoDevices")));
    faults << layoutFaults(SelectUnitsWindow);
    faults << layoutFaults(SetpointWindow);
    faults << layoutFaults(ResultsFolderWindow);
    TAboutBox about;
    faults << layoutFaults(&about);
    for (auto kind : {OmbrelChannelDialog::Kind::Rtd, OmbrelChannelDialog::Kind::Thermocouple,
                      OmbrelChannelDialog::Kind::Input}) {
        OmbrelChannelDialog dialog(kind, QStringLiteral("1"), {}, QString(), QString());
        faults << layoutFaults(&dialog);
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

TEST_F(LayoutTest, EveryWindowClassShowsItsCaptionsWholeAndNoControlOverAnother)
{
    QStringList faults;
    int checked = 0;
    for (const QString& className : placeableClasses()) {
        Form* window = placeClass(className);
        if (!window) {
            faults << className + QStringLiteral(": not created");
            continue;
        }
        faults << layoutFaults(window);
        window->close();
        ++checked;
    }
    EXPECT_GT(checked, 0);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// Readings as the widest of them show in this locale: a value, the time and the date,
// and a setpoint clear of the "Set" picture beside it.
TEST_F(LayoutTest, GridsShowTheirReadingsWhole)
{
    LocaleGuard locale{LocaleFormats{}};
    Clock::setManual(widestDateTimeSample());
    QStringList faults;
    for (const QString& className : placeableClasses()) {
        auto* window = dynamic_cast<InstrumentWindow*>(placeClass(className));
        if (!window || !window->grid || window->grid->rowCount() < 2) {
            if (window)
                window->close();
            continue;
        }
        window->storeReading(1, QStringLiteral("-1000.00"));
        faults << gridTextFaults(*window->grid, className, {3, 4});
        if (window->component(QStringLiteral("Image3")) && window->setpointEdit) {
            const int setpointRoom = window->grid->colWidths(1) - 30 - 2;
            const int needs = window->grid->fontMetrics().horizontalAdvance(window->grid->cells(1, 1));
            if (needs > setpointRoom)
                faults << className + QStringLiteral(": the setpoint runs under the \"Set\" picture");
        }
        window->close();
    }

    MainForm->Datalogger1Click();
    StringGrid* lastScan = datalogger()->InterfaceGrid;
    lastScan->setRowCount(2);
    const QStringList row{QStringLiteral("Bath  Proc Var COM7"), QStringLiteral("-1000.0000"), QStringLiteral("C"),
                          QStringLiteral("1"), timeText(Clock::now()), dateText(Clock::now())};
    for (int col = 0; col < row.size(); ++col)
        lastScan->setCell(col, 1, row[col]);
    faults << gridTextFaults(*lastScan, QStringLiteral("TDataloggerWindow"), {0, 1, 2, 3, 4, 5});
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

} // namespace
