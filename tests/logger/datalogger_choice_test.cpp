#include "datalogger_test_support.h"

#include "../forms/forms_test_support.h"

namespace {

// Rows: 1 bath setpoint, 2 bath process value, 3 and 4 readout channels.
class ChannelChoiceTest : public DataloggerTest {
protected:
    void SetUp() override
    {
        DataloggerTest::SetUp();
        bath = window(FakeBathClass, 3);
        bath->addRow(QStringLiteral("Setpoint"), QStringLiteral("25"));
        bath->addRow(QStringLiteral("Proc Var"), QStringLiteral("24.9"));
        auto* readout = window(FakeReadoutClass, 4, QStringLiteral("COM4"), QStringLiteral("Label2"));
        readout->addRow(QStringLiteral("A0"), QStringLiteral("20.5"));
        readout->addRow(QStringLiteral("B0"), QStringLiteral("20.6"));
        makeDatalogger();
        datalogger->show();
        datalogger->setBounds(0, 0, 1400, 700);
    }

    void click(int col, int row, Qt::MouseButton button = Qt::LeftButton)
    {
        const QPoint at = datalogger->DataGrid->cellRect(col, row).center();
        datalogger->DataGridMouseUp(button, Qt::NoModifier, at.x(), at.y());
    }

    std::pair<int, int> choice() const { return {datalogger->SetpointChannel, datalogger->ReferenceChannel}; }

    FakeInstrumentWindow* bath = nullptr;
};

TEST_F(ChannelChoiceTest, OnlyARowMarkedTrueInItsColumnIsTaken)
{
    click(7, 2);   // "FALSE": not a setpoint channel
    click(6, 1);   // "FALSE": not a reference channel
    EXPECT_EQ(choice(), std::make_pair(0, 0));
    click(7, 1);
    click(6, 3);
    EXPECT_EQ(choice(), std::make_pair(1, 3));
    EXPECT_EQ(datalogger->Panel14->caption(), QStringLiteral("Setpoint = 25.000000"));
    EXPECT_EQ(datalogger->Panel15->caption(), QStringLiteral("Reference = 20.5"));

    // A second reference replaces the first and leaves the setpoint channel alone.
    click(6, 4, Qt::MiddleButton);
    EXPECT_EQ(choice(), std::make_pair(1, 4));
    EXPECT_EQ(datalogger->Panel15->caption(), QStringLiteral("Reference = 20.6"));
    EXPECT_EQ(datalogger->Label30->caption(), QStringLiteral("20.600000"));
    EXPECT_EQ(datalogger->DataGrid->cells(1, 3), QStringLiteral("20.500000"));
    EXPECT_TRUE(scriptedDialogs().shown.empty());
}

TEST_F(ChannelChoiceTest, ARightClickAsksBeforeClearingBoth)
{
    click(7, 1);
    click(6, 3);
    click(3, 0, Qt::RightButton);   // header row
    click(0, 2, Qt::RightButton);   // name column
    EXPECT_TRUE(scriptedDialogs().shown.empty());

    // No: the click acts as a left click on the same cell.
    scriptedDialogs().answerQuestion(DialogButton::No);
    click(6, 4, Qt::RightButton);
    EXPECT_EQ(choice(), std::make_pair(1, 4));
    EXPECT_EQ(scriptedDialogs().texts("question"), QStringList{"Clear All Setpoints and References ?"});

    scriptedDialogs().answerQuestion(DialogButton::Yes);
    click(2, 2, Qt::RightButton);
    EXPECT_EQ(choice(), std::make_pair(0, 0));
    EXPECT_EQ(datalogger->Panel14->caption(), QStringLiteral("No setpoint selected"));
    EXPECT_EQ(datalogger->Panel15->caption(), QStringLiteral("No reference selected"));
}

TEST_F(ChannelChoiceTest, TheDecimalsColumnOpensTheChannelsDecimalsBox)
{
    decimalsAnswer = QStringLiteral("0.00000000");
    click(8, 3);
    ASSERT_EQ(decimalsBoxes.size(), 1);
    EXPECT_EQ(decimalsBoxes[0].text, QStringLiteral("Decimal places for \n3 Fake 1  A0 COM4\n\n\n\n\n"));
    EXPECT_EQ(decimalsBoxes[0].current, QStringLiteral("0.000000"));
    EXPECT_EQ(decimalsBoxes[0].patterns,
              (QStringList{"0.0", "0.00", "0.000", "0.0000", "0.00000", "0.000000", "0.00000000"}));
    EXPECT_EQ(datalogger->ChannelFormats[2], QStringLiteral("0.00000000"));
    // The new pattern shows from the next collection on.
    datalogger->CollectDeviceReadings();
    EXPECT_EQ(datalogger->DataGrid->cells(1, 3), QStringLiteral("20.50000000"));

    // Cancel changes nothing; a right click answered No opens the box as well.
    decimalsAnswer.reset();
    scriptedDialogs().answerQuestion(DialogButton::No);
    click(8, 3, Qt::RightButton);
    EXPECT_EQ(decimalsBoxes.size(), 2);
    EXPECT_EQ(datalogger->ChannelFormats[2], QStringLiteral("0.00000000"));
}

TEST_F(ChannelChoiceTest, TheGridsOwnMouseReleaseMakesTheChoice)
{
    const QPoint at = datalogger->DataGrid->cellRect(7, 1).center();
    pressMouse(datalogger->DataGrid->viewport(), at);
    releaseMouse(datalogger->DataGrid->viewport(), at);
    EXPECT_EQ(datalogger->SetpointChannel, 1);
}

TEST_F(ChannelChoiceTest, TheChosenRowIsPushedAtTheNextCollection)
{
    click(7, 1);
    datalogger->SendSetpoint = true;
    CurrentSetpoint = 42;
    datalogger->CollectDeviceReadings();
    EXPECT_EQ(bath->sentTexts, QStringList{"42"});

    // Ticking the manual setpoint box drops the setpoint channel.
    datalogger->ManualSetpointBox->setChecked(true);
    CurrentSetpoint = 43;
    datalogger->CollectDeviceReadings();
    EXPECT_EQ(bath->sends, 1);
}

} // namespace
