// The test setup commands: the test parameters and the chosen channels saved to and
// loaded from ".tsu" files, and the default setup beside the executable.

#include "forms/forms.h"
#include "logger/datalogger_window.h"
#include "logger/test_setup_record.h"
#include "platform/app_paths.h"
#include "platform/dialogs.h"

#include <QFileInfo>

namespace {

QString defaultSetupPath() { return besideExecutable(QStringLiteral("default.tsu")); }

}

void TDataloggerWindow::LoadTestSetupDialog()
{
    const std::optional<QString> fileName = boxes().openFile(
        QStringLiteral("Load Test Setup"), executableFolder(), QStringLiteral("Test SetupFile (*.tsu)"));
    if (fileName)
        ReadTestSetupFile(*fileName);
}

void TDataloggerWindow::LoadDefaultTestSetup()
{
    const QString path = defaultSetupPath();
    if (!QFileInfo::exists(path)) {
        boxes().information(QStringLiteral("Cannot find default file: ") + path);
        return;
    }
    ReadTestSetupFile(path);
}

void TDataloggerWindow::SaveTestSetupDialog()
{
    const std::optional<QString> fileName =
        boxes().saveFile(QStringLiteral("Save Test Setup"), executableFolder(),
                           QStringLiteral("Test Setup File (*.tsu)"), QStringLiteral("tsu"));
    if (fileName)
        WriteTestSetupFile(*fileName);
}

void TDataloggerWindow::SaveDefaultTestSetup()
{
    const QString path = defaultSetupPath();
    if (QFileInfo::exists(path)
        && !boxes().confirm(QStringLiteral("Default File: ") + path
                              + QStringLiteral(" already exists, do you wish to replace it?")))
        return;
    WriteTestSetupFile(path);
}

void TDataloggerWindow::ReadTestSetupFile(const QString& fileName)
{
    const std::optional<TestSetupRecord> setup = readTestSetupFile(fileName);
    if (!setup) {
        boxes().information(QStringLiteral("There is a problem with setup, please try another."));
        return;
    }

    TrackBar3->setPosition(setup->pointCount);
    TrackBar4->setPosition(setup->stabilityReadings);
    TrackBar2->setPosition(setup->readingsAfterStability);
    TrackBar2Change();
    TrackBar4Change();
    TrackBar3Change();

    // An index outside the list would leave no interval for the run loop to
    // schedule by; such a file keeps the interval the window has.
    if (setup->intervalIndex >= 0 && setup->intervalIndex < ComboBox1->count())
        ComboBox1->setItemIndex(setup->intervalIndex);

    // Row numbers are taken as stored, whatever the live grid holds now; only a
    // negative one, which no row has, means no channel.
    SetpointChannel = qMax(0, int(setup->setpointChannel));
    ReferenceChannel = qMax(0, int(setup->referenceChannel));

    // A point the record holds no text for (an older record has fewer slots) is
    // left empty rather than keeping a setpoint of the previous setup.
    const int points = TrackBar3->position();
    for (int point = 1; point <= points; ++point)
        StringGrid4->setCell(1, point, setup->setpointTexts.value(point - 1));

    Edit2->setText(setup->spreadTolerance);
    Edit3->setText(setup->offsetLimit);
    Edit1->setText(setup->parkingTemperature);

    CheckBox1->setChecked(setup->parkWhenFinished);
    if (ManualSetpointBox)
        ManualSetpointBox->setChecked(setup->manualSetpoints);
    if (setup->manualSetpoints)
        SetpointChannel = 0;

    UseDefaultFormats = setup->useDefaultFormats;
    CheckBox3->setChecked(setup->useDefaultFormats);

    DataGrid->invalidate();
    boxes().information(QStringLiteral("Setup file loaded OK."));
}

bool TDataloggerWindow::WriteTestSetupFile(const QString& fileName)
{
    TestSetupRecord setup;
    setup.pointCount = TrackBar3->position();
    setup.stabilityReadings = TrackBar4->position();
    setup.readingsAfterStability = TrackBar2->position();
    setup.intervalIndex = ComboBox1->itemIndex();
    setup.setpointChannel = SetpointChannel;
    setup.referenceChannel = ReferenceChannel;
    setup.referenceStandardCode = ReferenceStandardCode;
    setup.referenceUnitsCode = ReferenceUnitsCode;
    for (int point = 1; point <= setup.pointCount; ++point)
        setup.setpointTexts << StringGrid4->cells(1, point);
    setup.parkWhenFinished = CheckBox1->checked();
    setup.manualSetpoints = manualSetpoints();
    setup.useDefaultFormats = UseDefaultFormats;
    setup.spreadTolerance = Edit2->text();
    setup.offsetLimit = Edit3->text();
    setup.parkingTemperature = Edit1->text();

    QString reason;
    if (writeTestSetupFile(fileName, setup, &reason))
        return true;
    boxes().error(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, reason));
    return false;
}
