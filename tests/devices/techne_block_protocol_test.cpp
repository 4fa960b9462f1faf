/*
 * Checks how the Techne models' commands are built and their replies read, without a window or a
 * port. The model series picks the setpoint letter, and that letter decides both what is sent and
 * which echo is accepted.
 */
#include "devices/blocks/techne_block_protocol.h"
#include "locale_guard.h"

#include <gtest/gtest.h>

using namespace TechneBlockProtocol;

TEST(TechneBlockProtocol, FourModelsOnlyTheHBlockSetsWithS)
{
    ASSERT_EQ(models().size(), 4);
    for (const Model& model : models())
        EXPECT_EQ(model.hSeries, model.key == "Techne H-Block") << model.key.toStdString();
    EXPECT_EQ(models().at(3).deviceName, "Techne TU20xx");
    EXPECT_EQ(setpointLetter(true), 'S');
    EXPECT_EQ(setpointLetter(false), 'o');
}

TEST(TechneBlockProtocol, TheSetpointStepSendsTheSetpointOrTheTemperatureQuery)
{
    // Step 0 asks for the temperature whatever the text. Step 1 sends letter, sign, at least four
    // digits and two decimals, so -12.5 becomes "o-0012.50". Empty or unusable text falls back to
    // the query, but only the unusable one is marked refused. 1E45 has 46 digits and would make 53
    // bytes with letter, sign, decimals and line end.
    const struct {
        int step;
        QString text;
        bool hSeries;
        QByteArray bytes;
        bool refused;
    } cases[] = {
        {0, "50", false, "T", false},
        {1, "50", false, "o+0050.00\r\n", false},
        {1, "-12.5", false, "o-0012.50\r\n", false},
        {1, "0", false, "o+0000.00\r\n", false},
        {1, "1500", false, "o+1500.00\r\n", false},
        {1, "12345", false, "o+12345.00\r\n", false},   // four digits at least, not at most
        {1, "50", true, "S+0050.00\r\n", false},
        {1, "", false, "T", false},
        {1, "abc", false, "T", true},
        {1, "1E45", false, "T", true},   // longer than the 50-byte command
    };
    for (const auto& c : cases) {
        // The qualified name is needed because the variable `command` hides the function from its
        // own initializer onwards.
        const Command command = TechneBlockProtocol::command(c.step, c.text, c.hSeries);
        EXPECT_EQ(command.bytes, c.bytes) << c.text.toStdString();
        EXPECT_EQ(command.setpointRefused, c.refused) << c.text.toStdString();
    }
    LocaleGuard comma(',');
    EXPECT_EQ(TechneBlockProtocol::command(1, "-12,5", false).bytes, "o-0012.50\r\n");
}

TEST(TechneBlockProtocol, TemperatureLinesAndSetpointEchoes)
{
    // Row 2 is the temperature, row 1 the setpoint, and 0 means that the line is not taken. An
    // unreadable temperature still gets its row, with the value -1000. The text keeps "TB" but
    // loses the letter of an echo.
    const struct {
        QByteArray line;
        bool hSeries;
        int row;
        double value;
        QString text;
    } cases[] = {
        {"TB37.5", false, 2, 37.5, "TB37.5"},
        {"TBabc", false, 2, -1000, "TBabc"},
        {"o+0050.00", false, 1, 50, "+0050.00"},
        {"S+0050.00", true, 1, 50, "+0050.00"},
        {"o-0012.50", false, 1, -12.5, "-0012.50"},
        // Each model takes only its own letter.
        {"S+0050.00", false, 0, 0, ""},
        {"o+0050.00", true, 0, 0, ""},
        {"", false, 0, 0, ""},
    };
    for (const auto& c : cases) {
        const Reply reply = parseReply(c.line, c.hSeries);
        EXPECT_EQ(reply.row, c.row) << c.line.constData();
        EXPECT_EQ(reply.value, c.value) << c.line.constData();
        EXPECT_EQ(reply.text, c.text) << c.line.constData();
    }
    // Replies are read with a point even under a comma locale, although typed setpoints follow it.
    LocaleGuard comma(',');
    EXPECT_EQ(parseReply("TB37.5", false).value, 37.5);
}
