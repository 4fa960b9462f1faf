#include "app/running_test_guard.h"

#include "forms/mdi_frame.h"
#include "forms/timer.h"
#include "logger/datalogger_window.h"
#include "platform/dialogs.h"

bool TestIsRunning()
{
    MdiFrame* frame = mdiFrame();
    if (!frame)
        return false;
    for (Form* child : frame->mdiChildren()) {
        auto* datalogger = dynamic_cast<TDataloggerWindow*>(child);
        if (datalogger && datalogger->Timer1->enabled())
            return true;
    }
    return false;
}

bool ConfirmDiscardRunningTest()
{
    if (!TestIsRunning())
        return true;
    return dialogs().confirm(QStringLiteral("You have a test running. Going on closes the datalogger and "
                                            "ends the test.\r\n\r\nDo you want to go on?"));
}
