// The HART field device as a user gets it: placed from the palette on a COM port,
// started against its simulator, its two rows collected by the datalogger.

#include "devices/baths/julabo_bath_window.h"
#include "devices/readouts/hart_protocol_window.h"
#include "forms/forms.h"
#include "logger/datalogger_window.h"
#include "platform/port_names.h"
#include "sim/hart_simulator.h"
#include "sim/julabo_simulator.h"
#include "support/calibration_run.h"
#include "support/instrument_answers.h"
#include "support/placed_instrument.h"
#include "support/scripted_dialogs.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using namespace HartProtocol;

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

const QString degreesC = QStringLiteral("\u00B0C");

class HartProtocolWindowTest : public PlacedInstrumentTest<THartProtocolWindow, HartSimulator> {
protected:
    void place(const QString& port = QStringLiteral("COM5"))
    {
        placeInstrument(QStringLiteral("HART Protocol Device"), std::make_unique<HartSimulator>(), port);
    }
    // The reply to the last frame is read at the timer's tick and the next frame goes out.
    void readReply()
    {
        settleFrames();
        answered(*sim, *window);
        runWindow(window, 2000, 2000);
    }
    bool readUntil(const std::function<bool()>& done, int most = 8)
    {
        for (int i = 0; i < most && !done(); ++i)
            readReply();
        return done();
    }
    // Waits until the simulator has heard the frame the window sent last.
    void settleFrames()
    {
        const QByteArray last = window->lastRequest();
        if (!last.isEmpty())
            waitUntil([&] { return sim->requests().endsWith(last); });
    }
    QString cell(int col, int row) const { return window->StringGrid1->cells(col, row); }
    QList<int> commands() { return sim->commands(); }
};

TEST_F(HartProtocolWindowTest, StartAsksTheIdentityAndThenAlternatesThePrimaryVariableAndTheCurrent)
{
    for (const bool trailingByte : {false, true}) {
        SCOPED_TRACE(trailingByte);
        place();
        sim->setIdentity({0x26, 0x05, hex("01 02 03"), 7});
        sim->setTrailingByte(trailingByte);
        EXPECT_EQ(window->Panel2->caption(), QStringLiteral("Hart Protocol"));
        EXPECT_EQ(cell(0, 1), QStringLiteral("PV"));
        EXPECT_EQ(cell(0, 2), QStringLiteral("Current"));
        window->Button1Click();
        EXPECT_EQ(*window->port().lineSettings(), (LineSettings{1200, 8, 'O', 1}));
        EXPECT_TRUE(window->port().rtsRaised());
        ASSERT_TRUE(sim->waitForRequests(1));
        EXPECT_EQ(sim->requests().first().toHex(' '), (QByteArray(15, char(0xFF)) + hex("02 80 00 00 82")).toHex(' '));
        EXPECT_EQ(window->F200Timer->interval(), 2000);
        EXPECT_EQ(cell(6, 1), QStringLiteral("TRUE"));
        EXPECT_EQ(cell(6, 2), QStringLiteral("TRUE"));

        readReply();
        EXPECT_EQ(window->Label199->caption(), QStringLiteral("Manufacturer's ID: 38"));
        EXPECT_EQ(window->Label200->caption(), QStringLiteral("Preambles: 7"));
        ASSERT_TRUE(sim->waitForRequests(2));
        EXPECT_EQ(sim->requests().at(1).toHex(' '),
                  (QByteArray(7, char(0xFF)) + hex("82 26 05 01 02 03 01 00 A0")).toHex(' '));

        readReply();
        EXPECT_EQ(cell(1, 1), QStringLiteral("25.0000"));
        EXPECT_EQ(cell(2, 1), degreesC);
        EXPECT_FALSE(cell(3, 1).isEmpty());
        EXPECT_FALSE(cell(4, 1).isEmpty());
        EXPECT_EQ(cell(1, 2), QString());
        EXPECT_EQ(window->Label196->caption(), QStringLiteral("1"));
        sim->setPrimaryVariable(26.5f, 32);
        readReply();
        EXPECT_EQ(cell(1, 2), QStringLiteral("12.0000"));
        EXPECT_EQ(cell(2, 2), QStringLiteral("mA"));
        EXPECT_EQ(window->Label196->caption(), QStringLiteral("2"));
        readReply();
        EXPECT_EQ(cell(1, 1), QStringLiteral("26.5000"));
        EXPECT_EQ(commands().mid(0, 4), (QList<int>{0, 1, 2, 1}));
        EXPECT_EQ(sim->preambleCounts().mid(0, 4), (QList<int>{15, 7, 7, 7}));
        EXPECT_EQ(sim->refused(), 0);
        // Both rows get a point at every accepted reading.
        const TrendHistory& trend = window->trendHistory();
        ASSERT_EQ(trend.rowCount(), 2);
        EXPECT_EQ(trend.values(0).back(), 26.5);
        EXPECT_EQ(trend.values(1).back(), 12.0);
        EXPECT_EQ(trend.values(1)[TrendHistory::pointCount - 3], 0.0) << "no point before the first current";

        const QStringList log = logLines();
        EXPECT_TRUE(log.contains(QStringLiteral("26.5000")));
        EXPECT_FALSE(log.filter(QRegularExpression(QStringLiteral("^2[0-9] bytes at  \\d"))).isEmpty());
        EXPECT_FALSE(log.filter(QRegularExpression(QStringLiteral("^(<255>){5}<134><38><5>"))).isEmpty());
        EXPECT_TRUE(log.filter(QStringLiteral("ERROR")).isEmpty());

        TDataloggerWindow* logger = datalogger();
        ASSERT_EQ(logger->liveChannelCount(), 2);
        EXPECT_EQ(logger->DataGrid->cells(0, 1), QStringLiteral("1HART  PV COM5"));
        EXPECT_EQ(logger->DataGrid->cells(0, 2), QStringLiteral("2HART  Current COM5"));
        EXPECT_DOUBLE_EQ(logger->DataGrid->cells(1, 1).toDouble(), 26.5);
        EXPECT_EQ(logger->DataGrid->cells(2, 1), degreesC);
        EXPECT_DOUBLE_EQ(logger->DataGrid->cells(1, 2).toDouble(), 12.0);
        // The rows of a HART device are never marked as the current one.
        EXPECT_EQ(logger->DataGrid->cells(5, 1), QString());
        EXPECT_EQ(logger->DataGrid->cells(5, 2), QString());

        scriptedDialogs().answerQuestion(DialogButton::Yes);
        window->Button4Click();
        sim.reset();
    }
}

TEST_F(HartProtocolWindowTest, UnitCodesNameTheirUnitsAndUnlistedOnesShowTheirNumber)
{
    place();
    window->Button1Click();
    const struct {
        quint8 code;
        const char* units;
    } cases[] = {{45, "45"}, {237, "MPa"}, {7, "bar"}, {32, "\u00B0C"}};
    for (const auto& c : cases) {
        sim->setPrimaryVariable(float(c.code), c.code);
        ASSERT_TRUE(readUntil([&] { return cell(1, 1) == QString::number(c.code) + QStringLiteral(".0000"); }))
            << int(c.code);
        EXPECT_EQ(cell(2, 1), QString::fromUtf8(c.units));
    }
}

// Replies the checks refuse: a wrong parity, or a sound frame of fewer than 20 bytes.
TEST_F(HartProtocolWindowTest, ARefusedReplyLogsErrorStoresNothingAndItsCommandIsSentAgain)
{
    const struct {
        const char* name;
        std::function<void(HartSimulator&, bool)> fault;
    } cases[] = {
        {"bad parity", [](HartSimulator& s, bool on) { s.setCorruptParity(on); }},
        {"19 bytes", [](HartSimulator& s, bool on) { s.setReplyPreambles(on ? 0 : 5); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        place();
        window->Button1Click();
        ASSERT_TRUE(readUntil([&] { return cell(1, 2) == QStringLiteral("12.0000"); }));
        // The answer to command 1 is sound; those to command 2 from now on are not.
        settleFrames();
        answered(*sim, *window);
        const QString storedAt = cell(3, 2);
        sim->setLoopCurrent(4.0f);
        c.fault(*sim, true);
        readReply();
        ASSERT_EQ(window->command(), 2);
        window->Memo1->lines().clear();
        readReply();
        readReply();
        settleFrames();
        answered(*sim, *window);
        EXPECT_EQ(commands().mid(commands().size() - 4), (QList<int>{1, 2, 2, 2}));
        EXPECT_EQ(logLines().filter(QStringLiteral("ERROR")).size(), 2);
        EXPECT_EQ(cell(1, 2), QStringLiteral("12.0000"));
        EXPECT_EQ(cell(3, 2), storedAt);
        EXPECT_EQ(window->Label196->caption(), QStringLiteral("2"));
        c.fault(*sim, false);
        ASSERT_TRUE(readUntil([&] { return cell(1, 2) == QStringLiteral("4.0000"); }, 3));
        EXPECT_EQ(window->command(), 1);
        scriptedDialogs().answerQuestion(DialogButton::Yes);
        window->Button4Click();
        sim.reset();
    }
}

TEST_F(HartProtocolWindowTest, NoiseAndAReplySplitOverTicksAreReadAsTheFramesTheyAre)
{
    place();
    window->Button1Click();
    ASSERT_TRUE(readUntil([&] { return cell(1, 2) == QStringLiteral("12.0000"); }));
    // Bytes that start no frame are refused at once and the command asked for again.
    settleFrames();
    answered(*sim, *window);
    sim->setGarbage(hex("00 13 37"));
    readReply();
    ASSERT_EQ(cell(1, 1), QStringLiteral("25.0000"));
    window->Memo1->lines().clear();
    readReply();
    EXPECT_EQ(logLines().filter(QStringLiteral("ERROR")).size(), 1);
    EXPECT_EQ(logLines().filter(QStringLiteral("<0>")).size(), 1);
    settleFrames();
    answered(*sim, *window);
    // A reply that comes in parts is put together across ticks.
    sim->setGarbage({});
    sim->setReplySplit(8, 300);
    sim->setLoopCurrent(5.0f);
    readReply();
    for (int i = 0; i < 12 && cell(1, 2) != QStringLiteral("5.0000"); ++i) {
        waitUntil([&] { return window->port().bytesWaiting() > 0; }, 1000);
        runWindow(window, 500, 500);
    }
    EXPECT_EQ(cell(1, 2), QStringLiteral("5.0000"));
    EXPECT_EQ(sim->commands().mid(sim->commands().size() - 3, 2), (QList<int>{2, 2}));
    EXPECT_FALSE(logLines().filter(QRegularExpression(QStringLiteral("^8 bytes at"))).isEmpty());
}

TEST_F(HartProtocolWindowTest, ASilentDeviceIsAskedAgainAndItsRowsShowMissing)
{
    place();
    window->Button1Click();
    ASSERT_TRUE(readUntil([&] { return cell(1, 2) == QStringLiteral("12.0000"); }));
    silence();
    sim->clearRecords();
    // Ticks go on while the answer is awaited; ten seconds on, the device is asked again.
    runWindow(window, 8000, 2000);
    EXPECT_EQ(sim->requestCount(), 0);
    EXPECT_EQ(cell(1, 1), QStringLiteral("25.0000"));
    runWindow(window, 4000, 2000);
    // The answer given up on is owed as long again before anything else is asked.
    runWindow(window, int(window->session().lateAnswerHoldMs()) + 2000, 2000);
    ASSERT_TRUE(sim->waitForRequests(1));
    EXPECT_FALSE(logLines().filter(QRegularExpression(QStringLiteral("^Restarted: \\d"))).isEmpty());
    EXPECT_EQ(sim->requests().first(), commandZeroFrame());
    EXPECT_EQ(cell(1, 1), QStringLiteral("-1000"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("-1000"));
    EXPECT_EQ(cell(2, 1), degreesC);
    EXPECT_DOUBLE_EQ(datalogger()->DataGrid->cells(1, 1).toDouble(), -1000);
    EXPECT_DOUBLE_EQ(datalogger()->DataGrid->cells(1, 2).toDouble(), -1000);

    // Still silent: asked again after each silence, never stopping.
    runWindow(window, 12000, 2000);
    passLateAnswerWait();
    EXPECT_TRUE(sim->waitForRequests(2));
    sim->setSilent(false);
    // The copies asked while it was silent may still be answered, one after another, each
    // owed in turn before anything else is asked.
    EXPECT_TRUE(readUntil([&] { return cell(1, 1) == QStringLiteral("25.0000"); }, 24));
}

// An identity that fails its check leaves the address as it was (zero after creation):
// the device does not answer frames to it, and after the silence it is asked who it is again.
TEST_F(HartProtocolWindowTest, AFailedIdentityIsLoggedAndAskedForAgainAfterTheSilence)
{
    place();
    sim->setCorruptParity(true);
    window->Button1Click();
    readReply();
    EXPECT_FALSE(logLines().filter(QStringLiteral("ERROR")).isEmpty());
    EXPECT_EQ(window->Label199->caption(), QStringLiteral("Data"));
    ASSERT_TRUE(sim->waitForRequests(2));
    EXPECT_EQ(sim->requests().at(1), longFrame(defaultPreambles, QByteArray(5, '\0'), ReadPrimaryVariable));
    sim->setCorruptParity(false);
    EXPECT_TRUE(readUntil([&] { return cell(1, 1) == QStringLiteral("25.0000"); }, 25));
    EXPECT_FALSE(logLines().filter(QRegularExpression(QStringLiteral("^Restarted: \\d"))).isEmpty());
    EXPECT_EQ(window->Label199->caption(), QStringLiteral("Manufacturer's ID: 38"));
}

TEST_F(HartProtocolWindowTest, StartWhileRunningAsksTheIdentityAgainAndBeginsWithThePrimaryVariable)
{
    place();
    window->Button1Click();
    ASSERT_TRUE(readUntil([&] { return cell(1, 1) == QStringLiteral("25.0000"); }));
    ASSERT_EQ(window->command(), 2);
    settleFrames();
    sim->clearRecords();
    window->Button1Click();
    // The identity goes out once the answer to the frame given up on can no longer come.
    EXPECT_EQ(sim->requestCount(), 0);
    passLateAnswerWait();
    ASSERT_TRUE(sim->waitForRequests(1));
    EXPECT_EQ(sim->requests().first(), commandZeroFrame());
    readReply();
    settleFrames();
    const HartProtocol::Identity& identity = window->identity();
    EXPECT_EQ(sim->requests().mid(0, 2),
              (QList<QByteArray>{commandZeroFrame(), longFrame(identity.preambles, identity.address, 1)}));

    // A port that cannot be opened is reported and nothing runs on.
    clearTestComMappings();
    mapComNameForTest(QStringLiteral("COM5"), QStringLiteral("/nonexistent/tty"));
    window->Button1Click();
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")), QStringList{MessageTexts[14].current + "\n\nCOM5 (/nonexistent/tty): no such device"});
    EXPECT_FALSE(window->F200Timer->enabled());
}

// A HART reading as the reference of a calibration run, a bath on COM6 setting the points.
TEST_F(HartProtocolWindowTest, ThePrimaryVariableServesAsTheReferenceOfARunningTest)
{
    place();
    JulaboSimulator bathSim(25.0, 25.0);
    auto* bath = placeWindow<TJulaboBathWindow>(QStringLiteral("Julabo Calibration Bath"), QStringLiteral("COM6"),
                                                &bathSim);
    ASSERT_NE(bath, nullptr);
    window->Button1Click();
    bath->Button1Click();
    const auto run = [&](int ms) {
        for (int t = 0; t < ms; t += 1000) {
            if (t % 2000 == 0)
                readReply();
            else
                Clock::advanceMs(1000);
            waitForInstrumentAnswers(*bath);
            bath->BlockTimerTimer();
        }
    };
    run(8000);
    TDataloggerWindow* logger = datalogger();
    QStringList names;
    for (int row = 1; row <= logger->liveChannelCount(); ++row)
        names << logger->DataGrid->cells(0, row);
    const int pvRow = int(names.indexOf(QStringLiteral("1HART  PV COM5"))) + 1;
    const int bathRow = int(names.indexOf(QStringLiteral("3 Bath  Setpoint COM6"))) + 1;
    ASSERT_GT(pvRow, 0) << names.join(u',').toStdString();
    ASSERT_GT(bathRow, 0) << names.join(u',').toStdString();
    clickLiveChannel(logger, 7, bathRow);
    clickLiveChannel(logger, 6, pvRow);
    ASSERT_EQ(logger->ReferenceChannel, pvRow);
    startCalibrationRun(logger, {QStringLiteral("30"), QStringLiteral("35")}, QStringLiteral("25"),
                        QStringLiteral("Hart Run"));
    ASSERT_TRUE(logger->Timer1->enabled());
    sim->setPrimaryVariable(29.5f, 32);
    run(16000);
    logger->Timer1Timer();
    EXPECT_EQ(logger->Panel17->caption(), QStringLiteral("Point 1 of 2"));
    EXPECT_EQ(logger->Panel15->caption(), QStringLiteral("Reference = 29.5"));
    EXPECT_DOUBLE_EQ(bathSim.setpoint(), 30.0);
}

}
