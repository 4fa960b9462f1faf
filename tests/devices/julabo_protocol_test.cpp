#include "devices/baths/julabo_protocol.h"
#include "locale_guard.h"

#include <gtest/gtest.h>

TEST(JulaboProtocol, TheFiveCommandsOfTheCycle)
{
    struct Case {
        int step;
        QString setpoint;
        bool circulator;
        QByteArray bytes;
    };
    const Case cases[] = {
        {0, "25", false, "in_pv_00\r"},
        {1, "25.5", false, "out_sp_00 25.5\r"},
        {1, "", false, "in_pv_00\r"},
        {2, "25", true, "out_mode_01 0\r"},
        {3, "25", false, "in_sp_00\r"},
        {4, "25", false, "out_mode_05 0\r"},
        {4, "25", true, "out_mode_05 1\r"},
    };
    for (const Case& c : cases) {
        const auto command = JulaboProtocol::command(c.step, c.setpoint, c.circulator);
        EXPECT_EQ(command.bytes, c.bytes) << c.step;
        EXPECT_FALSE(command.setpointRefused);
    }
}

TEST(JulaboProtocol, SetpointGoesOutWithADecimalPointOnACommaLocale)
{
    LocaleGuard locale(',');
    EXPECT_EQ(JulaboProtocol::command(1, "25,5", false).bytes, "out_sp_00 25.5\r");
    EXPECT_EQ(JulaboProtocol::command(1, "-1,5E-7", false).bytes, "out_sp_00 -1.5E-7\r");
}

TEST(JulaboProtocol, ASetpointLongerThanTheCommandBufferIsRefused)
{
    // "out_sp_00 " + text + CR must fit 62 bytes: 51 characters of text at most.
    const auto fits = JulaboProtocol::command(1, QString(51, '1'), false);
    EXPECT_FALSE(fits.setpointRefused);
    EXPECT_EQ(fits.bytes.size(), 62);
    const auto tooLong = JulaboProtocol::command(1, QString(52, '1'), false);
    EXPECT_TRUE(tooLong.setpointRefused);
    EXPECT_EQ(tooLong.bytes, "in_pv_00\r");
}

TEST(JulaboProtocol, OnlyTheTwoQueriesStoreARow)
{
    EXPECT_EQ(JulaboProtocol::rowOfStep(0), 2);
    EXPECT_EQ(JulaboProtocol::rowOfStep(3), 1);
    for (int step : {1, 2, 4})
        EXPECT_EQ(JulaboProtocol::rowOfStep(step), 0);
    EXPECT_EQ(JulaboProtocol::diagnosticText(0, "25.03"), "PV: 25.03");
    EXPECT_EQ(JulaboProtocol::diagnosticText(3, "25.00"), "SP: 25.00");
}
