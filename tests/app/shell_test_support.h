#pragma once

#include "app/frame_hooks.h"
#include "app/main_form.h"
#include "app/program.h"
#include "forms/button.h"
#include "forms/form.h"
#include "services/screen_width.h"
#include "support/test_environment.h"

#include <QCoreApplication>
#include <QStringList>

// Starts the program as main does, on a 1920-pixel screen, and ends it after each test.
// The start timer is run by the test (start()), never by waiting for it.
class ShellTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        setScreenWidthOverride(1920);
        frameHooks() = defaultFrameHooks();
        StartProgram();
        ASSERT_NE(MainForm, nullptr);
    }

    void TearDown() override
    {
        EndProgram();
        frameHooks() = defaultFrameHooks();
        setScreenWidthOverride(std::nullopt);
    }

    void start() { MainForm->Timer1Timer(); }

    QList<Form*> children() const { return MainForm->mdiChildren(); }
    Form* child(const QString& caption) const { return MainForm->findChildByCaption(caption); }
    int count(const QString& caption) const
    {
        int n = 0;
        for (Form* f : children())
            n += f->caption() == caption;
        return n;
    }

    // A window of the class with one button whose click records "Class.ButtonClick".
    Form* recordingWindow(const QString& className, const QString& buttonName, QStringList& calls,
                          const QString& caption = {})
    {
        auto* window = new Form(className);
        window->setCaption(caption.isEmpty() ? className + QStringLiteral(" on COM1") : caption);
        addRecordingButton(*window, buttonName, calls);
        window->show();
        return window;
    }

    static void addRecordingButton(Form& window, const QString& buttonName, QStringList& calls)
    {
        auto* button = new Button(&window, buttonName);
        const QString call = window.className() + QStringLiteral(".") + buttonName + QStringLiteral("Click");
        button->onClick = [&calls, call] { calls << call; };
    }
};
