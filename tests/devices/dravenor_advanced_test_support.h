#pragma once

#include "devices/blocks/dravenor_advanced_window.h"
#include "forms/forms.h"
#include "platform/app_paths.h"
#include "sim/modbus_tcp_simulator.h"
#include "support/started_program.h"
#include "support/wait_until.h"

#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>

// The Dravenor Advanced block placed from the palette on "Ethernet", talking Modbus/TCP to
// a loopback peer. The test paces the requests itself: the pacing timer's pause is made
// long and its handler called by hand.
class DravenorAdvancedTest : public StartedProgramTest {
protected:
    void SetUp() override
    {
        StartedProgramTest::SetUp();
        savedPort = TDravenorAdvancedWindow::instrumentPort;
        QFile::remove(addressFile());
        // Every register a read asks for is there: unknown ones would be refused.
        for (quint16 address = 0x8200; address < 0x8218; address += 2)
            sim.setFloat(address, 0.0f);
        for (quint16 address = 0x8400; address < 0x8408; address += 2)
            sim.setFloat(address, 0.0f);
        for (const auto& [address, value] :
             {std::pair{0x8400, 100.0f}, {0x8404, 101.0f}, {0x8200, 21.5f}, {0x8208, 22.5f}, {0x8210, 23.5f}})
            sim.setFloat(quint16(address), value);
    }
    void TearDown() override
    {
        StartedProgramTest::TearDown();
        TDravenorAdvancedWindow::instrumentPort = savedPort;
        QFile::remove(addressFile());
    }
    static QString addressFile() { return besideExecutable(TDravenorAdvancedWindow::addressFileName); }

    void place(quint16 port)
    {
        TDravenorAdvancedWindow::instrumentPort = port;
        block = placeWindow<TDravenorAdvancedWindow>(QStringLiteral("Dravenor Advanced"), QStringLiteral("Ethernet"));
        ASSERT_NE(block, nullptr);
        block->Timer1->setInterval(3600 * 1000);
    }
    void connect()
    {
        block->Button9Click();
        ASSERT_TRUE(processEventsUntil([&] { return block->connection().isOpen(); }));
    }
    // The pause before the next request is over.
    void pace()
    {
        ASSERT_TRUE(block->Timer1->enabled());
        block->Timer1Timer();
    }
    // The next request, and its answer handled.
    void poll()
    {
        pace();
        ASSERT_TRUE(processEventsUntil([&] { return !block->awaitingReply(); }));
    }
    QString cell(int col, int row) const { return block->StringGrid1->cells(col, row); }
    bool logged(const QString& start) const
    {
        const QStringList lines = block->Memo1->lines().toStringList();
        return std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(start); });
    }

    ModbusTcpSimulator sim;
    TDravenorAdvancedWindow* block = nullptr;
    int savedPort = 0;
};
