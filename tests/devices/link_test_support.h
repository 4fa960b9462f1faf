#pragma once

#include "app/main_form.h"
#include "app/test_switches.h"
#include "devices/link/garvolt_receiver_window.h"
#include "devices/link/garvolt_transmitter_window.h"
#include "devices/link/link_channel.h"
#include "forms/forms.h"
#include "interface/interface_window.h"
#include "services/frame_state.h"
#include "support/scripted_dialogs.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

// The shared block's file, where the system keeps shared memory.
inline QString linkBlockPath()
{
    return QStringLiteral("/dev/shm/") + LinkChannel::blockName();
}

inline bool linkBlockExists()
{
    struct stat st {};
    return stat(QFile::encodeName(linkBlockPath()).constData(), &st) == 0;
}

// The program of the fixture Base with the link offered, as the test switch offers it,
// under names of this test and process alone. Every link window is gone after the test,
// and with them the shared block.
template <class Base>
class WithLink : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Short: the names of local sockets have little room.
        linkName = QStringLiteral("%1-%2")
                       .arg(QCoreApplication::applicationPid())
                       .arg(qHash(QByteArray(info->test_suite_name()) + '.' + info->name()) % 0x1000000, 0, 16);
        applyTestSwitches({QStringLiteral("--link-test=") + linkName});
    }
    void TearDown() override
    {
        Base::TearDown();
        EXPECT_FALSE(linkBlockExists()) << linkBlockPath().toStdString();
        LinkChannel::setNameSuffix({});
        LinkEnabled = false;
        LinkServerFeeding = false;
    }

    TInterfaceWindow* interfaceWindow() const { return dynamic_cast<TInterfaceWindow*>(MainForm->interfaceWindow()); }

    template <class Window>
    static Window* only(const QString& className)
    {
        const QList<Form*> windows = MainForm->childrenOfClass(className);
        return windows.size() == 1 ? dynamic_cast<Window*>(windows.first()) : nullptr;
    }
    // The server window from the "Server" button, its timers left to the test.
    TGarvoltTransmitterWindow* openServer()
    {
        scriptedDialogs().answerQuestion(DialogButton::Yes);
        interfaceWindow()->Button3Click();
        auto* server = only<TGarvoltTransmitterWindow>(QStringLiteral("TGarvoltTransmitterWindow"));
        if (server) {
            server->Timer1->setEnabled(false);
            server->Timer2->setEnabled(false);
        }
        return server;
    }
    TGarvoltReceiverWindow* openClient()
    {
        interfaceWindow()->Button2Click();
        auto* client = only<TGarvoltReceiverWindow>(QStringLiteral("TGarvoltReceiverWindow"));
        if (client)
            client->Timer1->setEnabled(false);
        return client;
    }

    QString linkName;
};
