/*
 * Works the datalogger's controls and handlers directly to set up and start a calibration run.
 * startCalibrationRun() fills in the settings and the folder dialog's script before it presses
 * Start.
 */
#include "support/calibration_run.h"

#include "forms/forms.h"
#include "logger/datalogger_window.h"
#include "logger/results_folder_window.h"
#include "support/scripted_dialogs.h"

void clickLiveChannel(TDataloggerWindow* logger, int col, int row)
{
    const QPoint at = logger->DataGrid->cellRect(col, row).center();
    logger->DataGridMouseUp(Qt::LeftButton, Qt::NoModifier, at.x(), at.y());
}

void pressStartAnyway(TDataloggerWindow* logger)
{
    auto& answers = scriptedDialogs().questionAnswers;
    // Counted before the answer is queued: a larger count after the click means no question took
    // it.
    const std::size_t queued = answers.size();
    scriptedDialogs().answerQuestion(DialogButton::Yes);
    logger->SpeedButton2->click();
    // Not asked: the answer must not answer a later question.
    if (answers.size() > queued)
        answers.pop_back();
}

void startCalibrationRun(TDataloggerWindow* logger, const QStringList& setpoints, const QString& park,
                         const QString& runName)
{
    logger->TrackBar3->setPosition(int(setpoints.size()));
    logger->TrackBar3Change();
    for (int i = 0; i < setpoints.size(); ++i)
        logger->StringGrid4->setCell(1, i + 1, setpoints[i]);
    logger->TrackBar4->setPosition(3);
    logger->TrackBar2->setPosition(2);
    logger->ComboBox1->setItemIndex(1);   // every 15 seconds
    logger->Edit1->setText(park);
    // Set before Start is pressed, so it is ready when the dialog opens; runName is copied because
    // the runner may outlive this call.
    ResultsFolderWindow->modalRunner = [runName](TResultsFolderWindow& dialog) {
        dialog.Edit1->setText(runName);
        dialog.BitBtn2Click();
    };
    pressStartAnyway(logger);
}
