// The block-service panel: serial numbers and user-calibration parameters of the
// Dravenor blocks, asked for here and carried out by the block windows.

#include "logger/datalogger_window.h"

#include "forms/forms.h"
#include "platform/dialogs.h"

namespace {

// The windows the panel serves; the black-body source has the same page but is not one.
bool isServedBlock(const Form* window)
{
    return window->caption().contains(QLatin1String("Dravenor Sarnel-Block"))
        || window->caption().contains(QLatin1String("Dravenor Tollin-Block"));
}

void tickInBlocks(const QString& boxName)
{
    MdiFrame* frame = mdiFrame();
    if (!frame)
        return;
    for (Form* window : frame->mdiChildren())
        if (isServedBlock(window))
            if (auto* box = window->component<CheckBox>(boxName))
                box->setChecked(true);
}

bool isInteger(const Edit* edit)
{
    bool ok = false;
    edit->text().trimmed().toInt(&ok);
    return ok;
}

}

void TDataloggerWindow::RequestButtonClick(QObject*)
{
    tickInBlocks(Controller->checked() ? QStringLiteral("CheckBox1") : QStringLiteral("CheckBox2"));
}

void TDataloggerWindow::SendButtonClick(QObject*)
{
    if (!isInteger(Edit39) || !isInteger(Edit40)) {
        boxes().warning(QStringLiteral("Please enter integer values only"));
        return;
    }
    tickInBlocks(Controller->checked() ? QStringLiteral("CheckBox3") : QStringLiteral("CheckBox4"));
}

void TDataloggerWindow::CalCoeffsButtonClick(QObject*)
{
    tickInBlocks(Controller->checked() ? QStringLiteral("CheckBox7") : QStringLiteral("CheckBox8"));
    WaitLabel->setVisible(true);
}
