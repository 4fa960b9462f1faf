#include "devices/baths/accutherm_ftb_window.h"
#include "devices/common/codecs/modbus_rtu.h"
#include "devices/common/widgets/setpoint_correction_group.h"
#include "locale_guard.h"
#include "logger/datalogger_window.h"
#include "modbus_register_bath_test.h"
#include "platform/app_paths.h"
#include "platform/port_names.h"
#include "services/text_tables.h"
#include "support/scripted_dialogs.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

namespace {

class AccuthermFTBTest : public ModbusRegisterBathTest {
protected:
    // The bath's set value and process value in tenths, then Start Device.
    TAccuthermFTBWindow* startWith(quint16 setValue, quint16 processValue)
    {
        sim.setRegister(0x1001, setValue);
        sim.setRegister(0x1000, processValue);
        return startOn<TAccuthermFTBWindow>(QStringLiteral("Accurate Thermal FTB"));
    }
};

TEST_F(AccuthermFTBTest, TheFirstRequestGoesOutTwiceThenSetAndProcessValueAlternate)
{
    const qint64 before = Clock::monotonicMs();
    TAccuthermFTBWindow* w = startWith(253, 0);
    ASSERT_NE(w, nullptr);
    // The first copy has a 10 ms pause after each of its 8 bytes.
    EXPECT_GE(Clock::monotonicMs() - before, 80);
    EXPECT_EQ(*w->port().lineSettings(), (LineSettings{9600, 8, 'E', 1}));
    const QByteArray readSetValue = hex("01 03 10 01 00 01 D1 0A");
    ASSERT_TRUE(waitUntil([&] { return sim.frames().size() == 2; }, 2000));
    EXPECT_EQ(sim.frames(), (QList<QByteArray>{readSetValue, readSetValue}));
    EXPECT_EQ(logLines(w).first(), QStringLiteral("SP Out:  <1> <3> <16> <1> <0> <1> <209> <10>"));
    EXPECT_TRUE(logLines(w).last().startsWith(QStringLiteral("Starting Interface: ")));

    // Both answers wait at the first tick: the first is taken.
    tick(w, 14);
    EXPECT_EQ(row(w, 1), QStringLiteral("25.3|C"));
    EXPECT_FALSE(w->StringGrid1->cells(3, 1).isEmpty());
    EXPECT_FALSE(w->StringGrid1->cells(4, 1).isEmpty());
    EXPECT_EQ(w->Label196->caption(), QStringLiteral("1"));
    EXPECT_TRUE(logLines(w).at(1).startsWith(QStringLiteral("In: [14]  <1> <3> <2> <0> <253>")));
    EXPECT_EQ(logLines(w).first(), QStringLiteral("Proc VarREADING Addr (1) :  <1> <3> <16> <0> <0> <1> <128> <202>"));
    ASSERT_TRUE(waitUntil([&] { return sim.frames().size() == 3; }, 2000));
    EXPECT_EQ(sim.frames().last(), hex("01 03 10 00 00 01 80 CA"));

    // A bath at exactly 0.0 reads 0.0; registers are signed.
    sim.setRegister(0x1001, 0xFF83);
    tick(w);
    EXPECT_EQ(row(w, 2), QStringLiteral("0.0|C"));
    tick(w);
    EXPECT_EQ(row(w, 1), QStringLiteral("-12.5|C"));
    // One request per tick from the second on.
    EXPECT_TRUE(waitUntil([&] { return sim.frames().size() == 5; }, 2000));

    TDataloggerWindow* logger = datalogger();
    ASSERT_EQ(logger->liveChannelCount(), 2);
    EXPECT_EQ(logger->DataGrid->cells(0, 2), QStringLiteral("2 Accuthm Proc Var COM3"));
}

TEST_F(AccuthermFTBTest, OnlyTheSoundAnswerToTheRequestIsStored)
{
    TAccuthermFTBWindow* w = startWith(253, 248);
    tick(w, 14);
    tick(w);
    ASSERT_EQ(row(w, 2), QStringLiteral("24.8|C"));

    // Each would read 50.0 if taken.
    const QByteArray wrong[] = {
        ModbusRtu::withCrc(hex("01 83 02")),                 // an exception
        hex("01 03 02 01 F4 00 00"),                         // a bad CRC
        ModbusRtu::withCrc(hex("01 03 04 01 F4 01 F4")),     // two registers for one
    };
    // The answer on its way when the bath changes is read first.
    int onItsWay = 7;
    const auto answerWith = [&](const QByteArray& garbage) {
        ASSERT_TRUE(waitUntil([&] { return w->port().bytesWaiting() >= onItsWay; }));
        sim.setGarbage(garbage);
        tick(w, onItsWay);
        for (int i = 0; i < 2; ++i)
            tick(w, int(garbage.size()));
        onItsWay = int(garbage.size());
    };
    for (const QByteArray& garbage : wrong) {
        answerWith(garbage);
        EXPECT_EQ(row(w, 1), QStringLiteral("25.3|C")) << garbage.toHex().toStdString();
        EXPECT_EQ(row(w, 2), QStringLiteral("24.8|C")) << garbage.toHex().toStdString();
    }
    // Another slave's frame before the answer is passed over.
    answerWith(ModbusRtu::withCrc(hex("02 03 02 01 F4")) + ModbusRtu::withCrc(hex("01 03 02 01 F4")));
    EXPECT_EQ(row(w, 1), QStringLiteral("50.0|C"));
    EXPECT_EQ(row(w, 2), QStringLiteral("50.0|C"));

    // A write's echo ahead of a late answer: no request goes out until the answer came,
    // so it fills its own row.
    sim.setGarbage({});
    sim.setRegister(0x1001, 111);
    sim.setRegister(0x1000, 222);
    tick(w);
    sim.setReplyDelay(200);
    tick(w);
    const QByteArray asked = w->lastRequest();
    const int step = w->pollStep();
    sim.send(ModbusRtu::writeSingleRegister(1, 0x1001, 250));
    tick(w, 8);
    EXPECT_EQ(w->lastRequest(), asked);
    tick(w, 7);
    EXPECT_EQ(row(w, step + 1), step == 0 ? QStringLiteral("11.1|C") : QStringLiteral("22.2|C"));
    EXPECT_EQ(w->pollStep(), 1 - step);
}

// A frame whose tail comes a tick after its head is one answer, and line noise ahead of it is
// none: each value is filed under its own register, never under the next.
TEST_F(AccuthermFTBTest, AFrameSplitOverATickIsReadWholeAndNoiseAnswersNothing)
{
    TAccuthermFTBWindow* w = startWith(253, 248);
    ASSERT_NE(w, nullptr);
    tick(w, 14);
    tick(w);
    ASSERT_EQ(row(w, 2), QStringLiteral("24.8|C"));
    // The answer on its way is read; the answers after it are held and let go in two parts.
    ASSERT_TRUE(waitUntil([&] { return w->port().bytesWaiting() >= 7; }));
    sim.setRegister(0x1001, 111);
    sim.setRegister(0x1000, 222);
    sim.holdReplies(true);
    tick(w);
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(sim.waitUntilLineHeard());
        const int asked = w->pollStep();
        const QByteArray noise("#?~noise");
        sim.send(noise);
        sim.releaseHeldBytes(4);
        tick(w, int(noise.size()) + 4);
        sim.releaseHeldBytes(-1);
        tick(w, 3);
        EXPECT_EQ(row(w, asked + 1), asked == 0 ? QStringLiteral("11.1|C") : QStringLiteral("22.2|C")) << i;
        if (i > 0) {
            EXPECT_EQ(row(w, 2 - asked), asked == 0 ? QStringLiteral("22.2|C") : QStringLiteral("11.1|C")) << i;
        }
        EXPECT_EQ(w->pollStep(), 1 - asked) << i;
    }
}

TEST_F(AccuthermFTBTest, SetpointsGoOutInWholeTenthsTowardZeroCorrectedByTheCoefficients)
{
    LocaleGuard comma(QLatin1Char(','));
    TAccuthermFTBWindow* w = startWith(200, 200);
    tick(w, 14);

    const struct {
        const char* typed;
        quint16 value;
        const char* shown;
    } setpoints[] = {{"25,37", 253, "25,3"}, {"-5", 0xFFCE, "-5,0"}, {"150,7", 1507, "150,7"}, {"-0,07", 0, "0,0"}};
    for (const auto& s : setpoints) {
        w->Memo1->lines().clear();
        typeSetpointInDialog(w, QString::fromLatin1(s.typed));
        const QByteArray write = ModbusRtu::writeSingleRegister(1, 0x1001, s.value);
        tick(w);
        ASSERT_TRUE(waitUntil([&] { return sim.frames().contains(write); })) << s.typed;
        EXPECT_TRUE(logLines(w).contains(QStringLiteral("New setpoint: ") + QString::fromLatin1(s.typed)
                                         + QStringLiteral("  ") + ModbusRegisterWindow::byteList(write)));
        for (int i = 0; i < 3 && w->StringGrid1->cells(1, 1) != QString::fromLatin1(s.shown); ++i)
            tick(w);
        EXPECT_EQ(w->StringGrid1->cells(1, 1), QString::fromLatin1(s.shown)) << s.typed;
    }
    EXPECT_TRUE(sim.frames().contains(hex("01 06 10 01 00 FD 1D 4B")));

    // Saved coefficients apply to the next setpoint: 2 x 10.
    w->corrections()->Edit6->setText(QStringLiteral("2"));
    w->corrections()->Button11Click();
    EXPECT_EQ(readFile(besideExecutable(QStringLiteral("AccuthermCoeffs.txt"))), QByteArray("0\r\n0\r\n2\r\n0\r\n"));
    typeSetpointInDialog(w, QStringLiteral("10"));
    tick(w);
    EXPECT_TRUE(waitUntil([&] { return sim.registerValue(0x1001) == 200; }));
}

TEST_F(AccuthermFTBTest, ASetpointThatIsNoNumberIsReportedOnceAndPollingGoesOn)
{
    TAccuthermFTBWindow* w = startWith(200, 200);
    tick(w, 14);
    for (const char* text : {"abc", "", "1e9"}) {
        ASSERT_TRUE(waitUntil([&] { return w->port().bytesWaiting() >= 7; }));
        const qsizetype before = sim.frames().size();
        w->Edit1->setText(QString::fromLatin1(text));
        w->Button8Click();
        tick(w);
        tick(w);
        EXPECT_TRUE(w->ModbusTimer->enabled()) << text;
        ASSERT_TRUE(waitUntil([&] { return sim.frames().size() == before + 2; }, 2000)) << text;
        for (const QByteArray& frame : sim.frames())
            EXPECT_EQ(frame.at(1), ModbusRtu::ReadHoldingRegisters) << text;
    }
    // "abc" and the value no register holds; the empty text writes nothing, unreported.
    EXPECT_EQ(scriptedDialogs().texts(), QStringList(2, MessageTexts[27].current + QLatin1Char('\n') + w->caption()));
}

TEST_F(AccuthermFTBTest, ASilentBathIsAskedAgainAndAnUnopenablePortIsReported)
{
    TAccuthermFTBWindow* w = startWith(200, 210);
    ASSERT_TRUE(waitUntil([w] { return w->port().bytesWaiting() >= 14; }));
    sim.setSilent(true);
    tick(w, 14);
    ASSERT_TRUE(waitUntil([&] { return sim.frames().size() == 3; }, 2000));
    tick(w, 0);
    EXPECT_TRUE(logLines(w).contains(QStringLiteral("NOTHING RETURNED FROM DEVICE")));
    EXPECT_EQ(w->Label7->caption(), QStringLiteral("In: [0] "));
    // The same request goes out again at once: whichever answer comes first answers it.
    ASSERT_TRUE(waitUntil([&] { return sim.frames().size() == 4; }, 2000));
    EXPECT_EQ(row(w, 1), QStringLiteral("20.0|C"));
    EXPECT_EQ(w->StringGrid1->cells(1, 2), QString());
    EXPECT_EQ(sim.frames().mid(2), QList<QByteArray>(2, hex("01 03 10 00 00 01 80 CA")));

    // The request sent while it was silent goes unanswered; a later one is answered.
    sim.setSilent(false);
    for (int i = 0; i < 16 && row(w, 2) != QStringLiteral("21.0|C"); ++i) {
        waitUntil([w] { return w->port().bytesWaiting() >= 7; }, 200);
        tick(w, 0);
    }
    EXPECT_EQ(row(w, 2), QStringLiteral("21.0|C"));
    EXPECT_EQ(w->Label7->fontColor(), QColor(0, 0, 128));
    sim.setGarbage(QByteArray(120, 'x'));
    // The next request waits while the second answer to the request sent twice may still come.
    for (int i = 0; i < 12 && w->Label7->caption() != QStringLiteral("In: [120] "); ++i)
        tick(w, 120);
    EXPECT_EQ(w->Label7->caption(), QStringLiteral("In: [120] "));
    EXPECT_EQ(w->Label7->fontColor(), QColor(Qt::red));

    mapComNameForTest(QStringLiteral("COM3"), QStringLiteral("/nonexistent/tty"));
    w->Button9Click();
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")), QStringList{MessageTexts[14].current + "\n\nCOM3 (/nonexistent/tty): no such device"});
    EXPECT_FALSE(w->running());
    EXPECT_FALSE(w->ModbusTimer->enabled());
}

TEST_F(AccuthermFTBTest, TheTrendAdvancesAtEveryTenthHandOver)
{
    TAccuthermFTBWindow* w = startWith(300, 295);
    tick(w, 14);
    for (int i = 0; i < 8; ++i)
        tick(w);
    EXPECT_EQ(w->trendHistory().times().back(), 0);
    tick(w);
    EXPECT_NE(w->trendHistory().times().back(), 0);
    EXPECT_DOUBLE_EQ(w->trendHistory().values(0).back(), 30.0);
    EXPECT_DOUBLE_EQ(w->trendHistory().values(1).back(), 29.5);
}

}
