#include "devices/readouts/anville415_window.h"
#include "devices/readouts/anville_protocol.h"
#include "forms/forms.h"
#include "locale_guard.h"
#include "logger/datalogger_window.h"
#include "platform/clock.h"
#include "sim/anville_simulator.h"
#include "support/placed_instrument.h"
#include "support/scripted_dialogs.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using namespace AnvilleProtocol;

TEST(AnvilleProtocolTest, RequestsAndLineSettings)
{
    EXPECT_EQ(request(8), QByteArray("/0C1A8\r\n"));
    EXPECT_EQ(request(16), QByteArray("/0C1A16\r\n"));
    EXPECT_EQ(lineSettings(true), (LineSettings{9600, 8, 'N', 1}));
    EXPECT_EQ(lineSettings(false), (LineSettings{9600, 7, 'O', 1}));
}

TEST(AnvilleProtocolTest, ChannelFieldsAndTheirValues)
{
    // Lines as the window keeps them: without the CR and the character before it.
    struct Case {
        const char* line;
        QStringList fields;
    };
    const Case cases[] = {
        {"/A+20.5K+21.5K", {"+20.5", "+21.5"}},
        // Without a field after it, the last value has no separator: it belongs to no channel.
        {"/A+20.5K+21.5", {"+20.5"}},
        // Two separators in a row give an empty field; the channels after it shift.
        {"/A+20.5KK+21.5K", {"+20.5", "", "+21.5"}},
        {"/A +20.5 -3.0A", {"", "+20.5", "-3.0"}},
        {"/A", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(channelFields(QString::fromLatin1(c.line)), c.fields) << c.line;
    EXPECT_FALSE(isReadingLine(QStringLiteral("/0C1A8")));
    EXPECT_TRUE(isReadingLine(QStringLiteral("/A+1K")));

    struct Value {
        const char* field;
        QChar separator;
        const char* text;
    };
    const Value values[] = {
        {"+20.5", '.', "+20.5"},
        {"+20.5", ',', "+20,5"},
        {"+1.23456789012", '.', "+1.2345678"},
        {"****", '.', "-1000"},
        {"+1*", '.', "-1000"},
        {"", '.', ""},
    };
    for (const Value& v : values)
        EXPECT_EQ(valueText(QString::fromLatin1(v.field), v.separator), QString::fromLatin1(v.text)) << v.field;
}

class AnvilleTest : public PlacedInstrumentTest<TAnville415Window, AnvilleSimulator> {
protected:
    void place(const char* model, const QString& port = QStringLiteral("COM5"))
    {
        placeInstrument(QString::fromLatin1(model), std::make_unique<AnvilleSimulator>(), port);
    }
    // The next line is read: the request it answers was heard and the answer waits.
    void readLine()
    {
        settle();
        answered(*sim, *window);
        runWindow(window, 100, 100);
    }
    // Reads lines until done holds (a line set meanwhile may follow one already sent).
    bool readUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 10 && !done(); ++i)
            readLine();
        return done();
    }
    QString cell(int col, int row) const { return window->StringGrid1->cells(col, row); }
};

TEST_F(AnvilleTest, TheFourModelsAskForTheirChannelsAtTheirOwnLineSettings)
{
    struct Model {
        const char* name;
        QByteArray request;
        LineSettings line;
        int channels;
    };
    const Model models[] = {
        {"Anville 410", "/0C1A8", {9600, 7, 'O', 1}, 8},
        {"Anville 415", "/0C1A8", {9600, 8, 'N', 1}, 8},
        {"Anville 420", "/0C1A16", {9600, 7, 'O', 1}, 16},
        {"Anville 425", "/0C1A16", {9600, 8, 'N', 1}, 16},
    };
    int port = 10;
    for (const Model& m : models) {
        SCOPED_TRACE(m.name);
        place(m.name, QStringLiteral("COM%1").arg(++port));
        ASSERT_EQ(window->StringGrid1->rowCount(), m.channels + 1);
        window->Button1Click();
        EXPECT_EQ(window->Panel2->caption(), QString::fromLatin1(m.name) + QStringLiteral(" - Interface"));
        EXPECT_EQ(*window->port().lineSettings(), m.line);
        ASSERT_TRUE(sim->waitForRequests(1));
        EXPECT_EQ(sim->requests(), QList<QByteArray>{m.request});
        EXPECT_EQ(sim->receivedText(), m.request + "\r\n");
        EXPECT_EQ(logLines().first(), QString::fromLatin1(m.request));
        for (int row = 1; row <= 16; ++row)
            EXPECT_EQ(window->rowLogged(row), row <= m.channels) << row;
        readLine();
        EXPECT_EQ(cell(1, m.channels), QStringLiteral("+%1").arg(20 + m.channels / 10.0, 0, 'f', 1));
        EXPECT_EQ(window->trendHistory().rowCount(), m.channels);
        scriptedDialogs().answerQuestion(DialogButton::Yes);
        window->Button4Click();
        window = nullptr;
    }
}

TEST_F(AnvilleTest, AReadingLineFillsTheChannelsAndEveryLoggedRowIsCurrent)
{
    LocaleGuard comma(QLatin1Char(','));
    place("Anville 415");
    sim->setFields({"+20.5", "****", "+1.23456789012", "-5.25"});
    window->Button1Click();
    readLine();
    EXPECT_EQ(cell(0, 1), QStringLiteral("Channel 1"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("+20,5"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("-1000"));
    EXPECT_EQ(cell(1, 3), QStringLiteral("+1,2345678"));
    EXPECT_EQ(cell(1, 4), QStringLiteral("-5,25"));
    EXPECT_EQ(cell(2, 1), QString());
    EXPECT_FALSE(cell(4, 1).isEmpty());
    EXPECT_TRUE(window->Label2->caption().startsWith(QStringLiteral("/A+20.5K****K")));
    const QStringList log = logLines();
    EXPECT_TRUE(log.filter(QRegularExpression(QStringLiteral("^/A\\+20\\.5K.* {12}\\d"))).size() == 1);
    EXPECT_DOUBLE_EQ(window->trendHistory().values(0).back(), 20.5);

    // Unlogged, row 3 is neither shown nor collected.
    const QPoint at = window->StringGrid1->cellRect(5, 3).center();
    window->gridMouseDown(Qt::LeftButton, Qt::NoModifier, at.x(), at.y());
    EXPECT_FALSE(window->rowLogged(3));
    EXPECT_EQ(cell(1, 3), QString());
    readLine();
    TDataloggerWindow* logger = datalogger();
    ASSERT_EQ(logger->liveChannelCount(), 7);
    EXPECT_EQ(logger->DataGrid->cells(0, 1), QStringLiteral("1 415  Channel 1 COM5"));
    EXPECT_EQ(logger->DataGrid->cells(0, 3), QStringLiteral("3 415  Channel 4 COM5"));
    for (int row = 1; row <= 7; ++row)
        EXPECT_EQ(logger->DataGrid->cells(5, row), QStringLiteral("*")) << row;
}

TEST_F(AnvilleTest, TheLastFieldNeedsItsSeparatorAndTwoSeparatorsShiftTheChannels)
{
    place("Anville 415");
    sim->setLine("/A+20.5K+21.5K\r");
    window->Button1Click();
    readLine();
    EXPECT_EQ(cell(1, 1), QStringLiteral("+20.5"));
    EXPECT_EQ(cell(1, 2), QString());
    EXPECT_FALSE(cell(3, 2).isEmpty());

    sim->setLine("/A+20.5KK+21.5K0\r");
    ASSERT_TRUE(readUntil([&] { return !cell(1, 3).isEmpty(); }));
    EXPECT_EQ(cell(1, 1), QStringLiteral("+20.5"));
    EXPECT_EQ(cell(1, 2), QString());
    EXPECT_EQ(cell(1, 3), QStringLiteral("+21.5"));

    // A line that is no reading changes no row and answers nothing: the reading line read
    // after it, in the same read, is the answer.
    sim->setLine("ERR 3\r/A+22.5K+23.5K0\r");
    ASSERT_TRUE(readUntil([&] { return cell(1, 1) == QStringLiteral("+22.5"); }));
    EXPECT_EQ(cell(1, 2), QStringLiteral("+23.5"));
    EXPECT_TRUE(window->logMemo->lines().toStringList().join(QLatin1Char(124)).contains(QStringLiteral("ERR ")));

    // A runaway line never overruns the buffer: its tail is no reading, the next line is.
    sim->setLine(QByteArray(300, '7') + "\r/A+30.5K0\r");
    EXPECT_TRUE(readUntil([&] { return cell(1, 1) == QStringLiteral("+30.5"); }));
    EXPECT_LT(window->Label2->caption().size(), 191);
}

TEST_F(AnvilleTest, AnInstrumentThatAnswersOnlyLinesThatAreNoReadingIsAskedAgainAfterTenSeconds)
{
    place("Anville 415");
    sim->setLine("ERR 3\r");
    window->Button1Click();
    readLine();
    const int before = sim->requestCount();
    readLine();
    // Nothing answered the request: it is not sent again before the time-out.
    EXPECT_FALSE(sim->waitForRequests(before + 1, 50));
    EXPECT_EQ(window->Label2->caption(), QStringLiteral("ERR "));
    sim->setLine("/A+24.5K0\r");
    Clock::advanceMs(10001);
    window->pollTick();
    EXPECT_TRUE(readUntil([&] { return cell(1, 1) == QStringLiteral("+24.5"); }));
}

// A line that echoes the request sends its CR LF back: the LF heads the reading after it,
// which is still the answer, read at once rather than asked again after ten seconds.
TEST_F(AnvilleTest, AReadingBehindAnEchoOfTheRequestIsRead)
{
    place("Anville 415");
    window->Button1Click();
    readLine();
    ASSERT_EQ(cell(1, 1), QStringLiteral("+20.1"));
    sim->setFields({"+31.5", "+32.5"});
    sim->holdReplies(true);
    readLine();
    ASSERT_EQ(cell(1, 1), QStringLiteral("+20.1"));
    ASSERT_TRUE(waitUntil([&] { return sim->oldestHeldReply() >= 0; }));
    // The request is recorded a moment after its answer is held.
    ASSERT_TRUE(waitUntil([&] { return sim->requestsInAll() > sim->oldestHeldReply(); }));
    const QByteArray echo = sim->requests().last() + "\r\n";
    sim->send(echo);
    sim->releaseHeldBytes(-1);
    ASSERT_TRUE(answered(*sim, *window));
    sim->holdReplies(false);
    EXPECT_TRUE(readUntil([&] { return cell(1, 1) == QStringLiteral("+31.5"); }));
    EXPECT_EQ(cell(1, 2), QStringLiteral("+32.5"));
    EXPECT_TRUE(window->Label2->caption().startsWith(QStringLiteral("/A+31.5K"))) << window->Label2->caption().toStdString();
}

TEST_F(AnvilleTest, SilenceAsksAgainAndMarksTheRowsMissing)
{
    place("Anville 425");
    window->Button1Click();
    readLine();
    ASSERT_EQ(cell(1, 16), QStringLiteral("+21.6"));
    EXPECT_TRUE(sendsAgainAfterSilence(10001));
    const QStringList log = logLines();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const QString& l) { return l.startsWith("Restarted: "); }));
    EXPECT_EQ(sim->requests().last(), QByteArray("/0C1A16"));
    for (int row : {1, 16})
        EXPECT_EQ(cell(1, row), QStringLiteral("-1000")) << row;
    EXPECT_DOUBLE_EQ(datalogger()->DataGrid->cells(1, 16).toDouble(), -1000);
}

}
