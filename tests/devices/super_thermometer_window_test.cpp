#include "devices/readouts/super_thermometer_window.h"
#include "fluke_reading_test_support.h"
#include "forms/forms.h"
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>

namespace {

class SuperThermometerWindowTest : public FlukeReadingTest<TSuperThermometerWindow> {
protected:
    void SetUp() override
    {
        FlukeReadingTest::SetUp();
        placeReader(QStringLiteral("159x Super Thermometer"), Kind::SuperThermometer);
    }
    // Start with the channel set-up answered by the option at `index`.
    void startWith(int index)
    {
        scriptedDialogs().answerChoice(index);
        window->Button1Click();
    }
    QStringList flagTexts() const
    {
        QStringList texts;
        for (int row = 1; row < window->StringGrid1->rowCount(); ++row)
            texts << cell(5, row);
        return texts;
    }
};

TEST_F(SuperThermometerWindowTest, TheChannelSetUpDecidesRowsFlagsAndTheFirstChannelRead)
{
    EXPECT_EQ(window->StringGrid1->rowCount(), 5);
    const struct {
        int choice;
        int channels;
        int firstRead;
    } cases[] = {{0, 4, 1}, {1, 14, 2}, {2, 24, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channels);
        heard();
    sim->clearRecords();
        scriptedDialogs().clear();
        startWith(c.choice);
        ASSERT_EQ(scriptedDialogs().shown.size(), 1u);
        EXPECT_EQ(scriptedDialogs().shown[0].kind, QStringLiteral("choice"));
        EXPECT_EQ(scriptedDialogs().shown[0].title, QStringLiteral("Channel Setup"));
        EXPECT_EQ(window->ChannelCount, c.channels);
        ASSERT_EQ(window->StringGrid1->rowCount(), c.channels + 1);
        EXPECT_EQ(cell(0, c.channels), QStringLiteral("Ch ") + QString::number(c.channels));
        QStringList expected(c.channels, QStringLiteral("FALSE"));
        expected[c.firstRead - 1] = QStringLiteral("TRUE");
        EXPECT_EQ(flagTexts(), expected);
        pollUntil(3);
        const QByteArray query = "SENSE" + QByteArray::number(c.firstRead) + ":DATA?";
        EXPECT_EQ(sim->requests().mid(0, 3), (QList<QByteArray>{"*IDN?", query, query}));
        // Each reply is filed under the channel it answers, with no units.
        EXPECT_EQ(cell(1, c.firstRead), QString::number(20 + c.firstRead / 1000.0));
        EXPECT_EQ(cell(2, c.firstRead), QString());
        EXPECT_EQ(liveNames(), QStringList{QStringLiteral("1 Fluke 1586  Ch %1 COM5").arg(c.firstRead)});
    }
}

TEST_F(SuperThermometerWindowTest, WithAScannerChannelOneIsClearedAgainAtEveryToggle)
{
    startWith(1);
    pollUntil(2);
    clickTick(1);
    EXPECT_FALSE(window->RowLogFlags[1]);
    EXPECT_EQ(cell(5, 1), QString());
    clickTick(3);
    EXPECT_EQ(flagTexts().mid(0, 3), (QStringList{"", "TRUE", "TRUE"}));
    const int before = sim->requestCount();
    pollUntil(before + 4);
    EXPECT_FALSE(sim->requests().mid(before).contains("SENSE1:DATA?"));
    EXPECT_TRUE(sim->requests().mid(before).contains("SENSE3:DATA?"));
    EXPECT_EQ(cell(1, 3), QStringLiteral("20.003"));
}

TEST_F(SuperThermometerWindowTest, AloneWithEveryChannelOffChannelOneIsStillAskedAndBlanked)
{
    startWith(0);
    pollUntil(3);
    clickTick(1);
    const int before = sim->requestCount();
    pollUntil(before + 2);
    EXPECT_EQ(sim->requests().mid(before, 2), (QList<QByteArray>{"SENSE1:DATA?", "SENSE1:DATA?"}));
    EXPECT_EQ(cell(1, 1), QString());
    EXPECT_EQ(cell(3, 1), QString());
    EXPECT_TRUE(liveNames().isEmpty());
}

TEST_F(SuperThermometerWindowTest, AfterSilenceTheQueryNamesTheChannelOfTheRowItsReplyIsFiledUnder)
{
    startWith(1);
    pollUntil(2);
    clickTick(3);
    pollUntil(sim->requestCount() + 2);
    // The channel whose answer is awaited when the instrument falls silent.
    fallSilent();
    const QByteArray pending = sim->requests().last();
    const int asked = sim->requestCount();
    runWindow(window, 17000);
    // Asked again once the answer given up on can no longer come.
    passLateAnswerWait();
    ASSERT_TRUE(sim->waitForRequests(asked + 1));
    EXPECT_EQ(logLinesWith(QStringLiteral("Restarted: ")), 1);
    EXPECT_EQ(sim->requests().mid(asked), QList<QByteArray>{pending});
    EXPECT_EQ(cell(1, 2), QStringLiteral("-1000"));
    EXPECT_EQ(cell(1, 3), QStringLiteral("-1000"));

    sim->setSilent(false);
    const int channel = pending.mid(5, 1).toInt();
    runWindow(window, 17000);
    ASSERT_TRUE(tickUntil([&] { return cell(1, channel) != QStringLiteral("-1000"); }));
    EXPECT_EQ(cell(1, channel), QString::number(20 + channel / 1000.0));
}

}
