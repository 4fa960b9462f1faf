// The FFi2 and FFi3 readers as a user gets them: opened from an interface file on a line
// that several FFi instruments share, each answering at its own Modbus address.

#include "app/main_form.h"
#include "devices/readouts/pellworth_window.h"
#include "forms/forms.h"
#include "interface/interface_file.h"
#include "interface/interface_window.h"
#include "logger/datalogger_window.h"
#include "platform/app_paths.h"
#include "platform/clock.h"
#include "platform/port_names.h"
#include "services/text_tables.h"
#include "sim/libmodbus_rtu_server.h"
#include "sim/modbus_rtu_simulator.h"
#include "support/scripted_dialogs.h"
#include "support/started_program.h"
#include "support/test_files.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

class PellworthTest : public StartedProgramTest {
protected:
    // The window the interface file opens for the device on its port.
    template <class Window>
    Window* openFromFile(const QString& device, const QString& port, const QString& devicePath)
    {
        mapComNameForTest(port, devicePath);
        InterfaceFileRecord record;
        record.port = port;
        record.device = device;
        const QString path = besideExecutable(QStringLiteral("ffi.int"));
        writeFile(path, record.toBytes());
        if (!LoadInterfaceFile(path, *selector()))
            return nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return dynamic_cast<Window*>(MainForm->findChildByCaption(device + QStringLiteral(" on ") + port));
    }
    // Addresses 1 to count, those given ticked.
    static void selectAddresses(TPellworthWindow* w, int count, std::initializer_list<int> ticked)
    {
        w->ComboBox2->setItemIndex(count - 1);
        w->ComboBox2Change();
        for (int address : ticked)
            w->CheckListBox1->setChecked(address - 1, true);
        w->CheckListBox1ClickCheck();
    }
    // One run-out of ModbusTimer, once the line has answered what went out before it.
    void tick(TPellworthWindow* w)
    {
        answered(sim, *w);
        Clock::advanceMs(w->ModbusTimer->interval());
        w->ModbusTimerTimer();
    }
    void ticks(TPellworthWindow* w, int count)
    {
        for (int i = 0; i < count; ++i)
            tick(w);
    }
    static QString log(TPellworthWindow* w) { return w->Memo1->lines().toStringList().join(QLatin1Char('\n')); }
    QList<QByteArray> frames() { return sim.frames(); }
    // An FFi2 reading address 1 alone, whose registers 80 and 82 hold 42 and 43: started
    // and both rows read once; null when the window did not come up.
    TPellworthWindow* startOneAddressReading42And43()
    {
        sim.setFloat(1, 80, 42.0f);
        sim.setFloat(1, 82, 43.0f);
        auto* w = openFromFile<TPellworthWindow>(QStringLiteral("FFi2"), QStringLiteral("COM31"), sim.devicePath());
        if (w == nullptr)
            return nullptr;
        selectAddresses(w, 1, {1});
        w->Button9Click();
        ticks(w, 2);
        return w;
    }

    void readsEachRegisterInItsOwnRowThroughLineFaults(const QString& device);

    ModbusRtuSimulator sim;
};

TEST_F(PellworthTest, SelectedAddressesAreReadRegisterByRegisterIntoTheirOwnRows)
{
    for (int slave : {1, 2, 3}) {
        sim.setFloat(quint8(slave), 80, 100.0f + float(slave));
        sim.setFloat(quint8(slave), 82, 200.0f + float(slave));
    }
    auto* w = openFromFile<TPellworthWindow>(QStringLiteral("FFi2"), QStringLiteral("COM31"), sim.devicePath());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->StringGrid1->cells(0, 1), QStringLiteral("A1-Reg 80"));
    selectAddresses(w, 3, {1, 3});

    w->Button9Click();
    EXPECT_EQ(*w->port().lineSettings(), (LineSettings{9600, 8, 'N', 1}));
    ticks(w, 5);
    ASSERT_TRUE(waitUntil([&] { return frames().size() >= 5; }));
    const QList<QByteArray> heard = frames().mid(0, 5);
    EXPECT_EQ(heard.at(0), hex("01 04 00 50 00 02 71 DA"));
    EXPECT_EQ(heard.at(1), hex("01 04 00 52 00 02 D0 1A"));
    QList<int> addresses;
    for (const QByteArray& frame : heard)
        addresses << quint8(frame.at(0));
    EXPECT_EQ(addresses, (QList<int>{1, 1, 3, 3, 1}));

    EXPECT_EQ(w->StringGrid1->rowCount(), 7);
    const QStringList names = {"A1-Reg 80", "A1-Reg 82", "A2-Reg 80", "A2-Reg 82", "A3-Reg 80", "A3-Reg 82"};
    const QStringList values = {"101.0000000", "201.0000000", "", "", "103.0000000", "203.0000000"};
    const QStringList flags = {"TRUE", "TRUE", "FALSE", "FALSE", "TRUE", "TRUE"};
    for (int row = 1; row <= 6; ++row) {
        EXPECT_EQ(w->StringGrid1->cells(0, row), names.at(row - 1)) << row;
        EXPECT_EQ(w->StringGrid1->cells(1, row), values.at(row - 1)) << row;
        EXPECT_EQ(w->StringGrid1->cells(5, row), flags.at(row - 1)) << row;
    }
    EXPECT_EQ(w->StringGrid1->cells(2, 1), QStringLiteral("C"));
    EXPECT_EQ(w->Label5->caption(), QStringLiteral("1"));
    EXPECT_TRUE(log(w).contains(QStringLiteral("Out: <1> <4> <0> <80> <0> <2> <113> <218> ")));
    EXPECT_TRUE(log(w).contains(QStringLiteral("101.00")));

    // Ticking address 2 while the cycle runs takes effect at once.
    w->CheckListBox1->setChecked(1, true);
    w->CheckListBox1ClickCheck();
    EXPECT_TRUE(w->addressFlags().at(2));

    MainForm->Datalogger1Click();
    TDataloggerWindow* logger = datalogger();
    ASSERT_NE(logger, nullptr);
    logger->CollectDeviceReadings();
    ASSERT_EQ(logger->liveChannelCount(), 4);
    EXPECT_EQ(logger->DataGrid->cells(0, 1), QStringLiteral("1 FFi2 A1-Reg 80 COM31"));
    EXPECT_EQ(logger->DataGrid->cells(0, 3), QStringLiteral("3 FFi2 A3-Reg 80 COM31"));
}

TEST_F(PellworthTest, PressureRowsCarryTheIntegerAndNoDegreeUnit)
{
    sim.setFloat(1, 80, 20.0f);
    sim.setFloat(1, 82, 21.0f);
    sim.setInt32(1, 38, 300);
    sim.setInt32(1, 40, -5);
    auto* w = openFromFile<TPellworthWindow>(QStringLiteral("FFi2"), QStringLiteral("COM31"), sim.devicePath());
    ASSERT_NE(w, nullptr);
    selectAddresses(w, 1, {1});
    w->Button9Click();
    tick(w);
    // The registers follow the mode at once; the row names only at the next start. The
    // temperature asked before the switch is still read as one.
    w->RadioButton2->setChecked(true);
    ticks(w, 3);
    ASSERT_TRUE(waitUntil([&] { return frames().size() >= 4; }));
    EXPECT_EQ(frames().at(2), hex("01 04 00 26 00 02 90 00"));
    EXPECT_EQ(w->StringGrid1->cells(0, 1), QStringLiteral("A1-Reg 80"));
    EXPECT_EQ(w->StringGrid1->cells(1, 1), QStringLiteral("300"));
    EXPECT_EQ(w->StringGrid1->cells(2, 1), QString());
    EXPECT_EQ(w->StringGrid1->cells(1, 2), QStringLiteral("-5"));

    w->Button9Click();
    EXPECT_EQ(w->StringGrid1->cells(0, 1), QStringLiteral("A1-Reg 38"));
    EXPECT_EQ(w->StringGrid1->cells(0, 2), QStringLiteral("A1-Reg 40"));
}

TEST_F(PellworthTest, ASetpointTakesTheNextReadsPlaceAndTheReadFollows)
{
    sim.setFloat(2, 80, 30.0f);
    sim.setFloat(2, 82, 31.0f);
    auto* w = openFromFile<TPellworthWindow>(QStringLiteral("FFi2"), QStringLiteral("COM31"), sim.devicePath());
    ASSERT_NE(w, nullptr);
    selectAddresses(w, 2, {2});
    w->Button9Click();
    w->Edit1->setText(QStringLiteral("25.5"));
    w->Button8Click();
    ticks(w, 3);
    ASSERT_TRUE(waitUntil([&] { return frames().size() >= 4; }));
    // To slave 1 whatever the address read; the read it put off follows its answer.
    EXPECT_EQ(frames().at(0), hex("02 04 00 50 00 02 71 E9"));
    EXPECT_EQ(frames().at(1), hex("01 10 80 04 00 02 04 41 CC 00 00 47 99"));
    EXPECT_EQ(frames().at(2), hex("02 04 00 52 00 02 D0 29"));
    EXPECT_FLOAT_EQ(sim.floatValue(0x8004), 25.5f);
    EXPECT_EQ(w->StringGrid1->cells(1, 3), QStringLiteral("30.0000000"));
    EXPECT_EQ(w->StringGrid1->cells(1, 4), QStringLiteral("31.0000000"));

    // A text that is no number is refused once, and the reading goes on.
    w->Edit1->setText(QStringLiteral("hot"));
    w->Button8Click();
    ticks(w, 2);
    ASSERT_TRUE(waitUntil([&] { return frames().size() >= 5; }));
    EXPECT_EQ(scriptedDialogs().texts().count(MessageTexts[27].current + QLatin1Char('\n') + w->caption()), 1);
    for (const QByteArray& frame : frames().mid(3))
        EXPECT_EQ(quint8(frame.at(1)), 0x04);
}

TEST_F(PellworthTest, AnExceptionShowsMissingAndAFaultyReplyStoresNothing)
{
    auto* w = startOneAddressReading42And43();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->StringGrid1->cells(1, 2), QStringLiteral("43.0000000"));

    // A change reaches the request after the one in flight.
    answered(sim, *w);
    sim.setReadException(1, quint8(2));
    ticks(w, 2);
    EXPECT_EQ(w->StringGrid1->cells(1, 1), QStringLiteral("42.0000000"));
    EXPECT_EQ(w->StringGrid1->cells(1, 2), QStringLiteral("-1000"));

    answered(sim, *w);
    sim.setReadException(1, std::nullopt);
    sim.change([](ModbusRtuInstrument& m) { m.badCheck = true; });
    sim.setFloat(1, 82, 99.0f);
    ticks(w, 2);
    EXPECT_EQ(w->StringGrid1->cells(1, 2), QStringLiteral("-1000"));
    EXPECT_TRUE(log(w).contains(QStringLiteral("Reply refused")));
}

TEST_F(PellworthTest, ASilentAddressShowsMissingWhileTheOthersKeepTheirReadings)
{
    for (int slave : {1, 2}) {
        sim.setFloat(quint8(slave), 80, 10.0f);
        sim.setFloat(quint8(slave), 82, 11.0f);
    }
    auto* w = openFromFile<TPellworthWindow>(QStringLiteral("FFi2"), QStringLiteral("COM31"), sim.devicePath());
    ASSERT_NE(w, nullptr);
    selectAddresses(w, 2, {1, 2});
    w->Button9Click();
    ticks(w, 4);
    ASSERT_EQ(w->StringGrid1->cells(1, 3), QStringLiteral("10.0000000"));

    sim.setSlaveSilent(2, true);
    ticks(w, 3);   // address 1 twice, then address 2 unanswered
    EXPECT_TRUE(log(w).contains(QStringLiteral("No response...interface re-started at: ")));
    EXPECT_EQ(w->StringGrid1->cells(1, 3), QStringLiteral("-1000"));
    EXPECT_EQ(w->StringGrid1->cells(1, 4), QStringLiteral("-1000"));
    EXPECT_EQ(w->StringGrid1->cells(1, 1), QStringLiteral("10.0000000"));
    // The restart begins again at the first selected address.
    EXPECT_EQ(w->currentAddress(), 1);
}

TEST_F(PellworthTest, ASilentAddressDoesNotKeepTheLaterOnesFromBeingAsked)
{
    for (int slave : {1, 2, 3}) {
        sim.setFloat(quint8(slave), 80, 10.0f * float(slave));
        sim.setFloat(quint8(slave), 82, 10.0f * float(slave) + 1);
    }
    auto* w = openFromFile<TPellworthWindow>(QStringLiteral("FFi2"), QStringLiteral("COM31"), sim.devicePath());
    ASSERT_NE(w, nullptr);
    selectAddresses(w, 3, {1, 2, 3});
    sim.setSlaveSilent(2, true);
    w->Button9Click();
    for (int i = 0; i < 40 && w->StringGrid1->cells(1, 6).isEmpty(); ++i)
        tick(w);
    // Address 3 is read after address 2 fell silent, and again after the next silence.
    EXPECT_EQ(w->StringGrid1->cells(1, 5), QStringLiteral("30.0000000"));
    EXPECT_EQ(w->StringGrid1->cells(1, 6), QStringLiteral("31.0000000"));
    EXPECT_EQ(w->StringGrid1->cells(1, 3), QStringLiteral("-1000"));
    sim.setFloat(3, 82, 32.0f);
    for (int i = 0; i < 40 && w->StringGrid1->cells(1, 6) != QStringLiteral("32.0000000"); ++i)
        tick(w);
    EXPECT_EQ(w->StringGrid1->cells(1, 6), QStringLiteral("32.0000000"));
    EXPECT_EQ(w->StringGrid1->cells(1, 1), QStringLiteral("10.0000000"));
}

TEST_F(PellworthTest, AnAddressAnsweringOnlyFaultyFramesShowsMissing)
{
    auto* w = startOneAddressReading42And43();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->StringGrid1->cells(1, 1), QStringLiteral("42.0000000"));
    answered(sim, *w);
    sim.change([](ModbusRtuInstrument& m) { m.badCheck = true; });
    ticks(w, 3);
    EXPECT_EQ(w->StringGrid1->cells(1, 1), QStringLiteral("-1000"));
    EXPECT_EQ(w->StringGrid1->cells(1, 2), QStringLiteral("-1000"));
}

TEST_F(PellworthTest, AnAnswerLaterThanTheTickIsNeverFiledUnderTheNextRegister)
{
    auto* w = startOneAddressReading42And43();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->StringGrid1->cells(1, 2), QStringLiteral("43.0000000"));
    answered(sim, *w);
    // Each answer comes after the tick that would read it.
    sim.setReplyDelay(300);
    QStringList shown;
    for (int i = 0; i < 12; ++i) {
        Clock::advanceMs(w->ModbusTimer->interval());
        w->ModbusTimerTimer();
        waitUntil([&] { return w->port().bytesWaiting() > 0; }, 400);
        shown << w->StringGrid1->cells(1, 1) + QLatin1Char('/') + w->StringGrid1->cells(1, 2);
    }
    for (const QString& rows : shown) {
        EXPECT_FALSE(rows.startsWith(QStringLiteral("43.0000000"))) << rows.toStdString();
        EXPECT_FALSE(rows.endsWith(QStringLiteral("/42.0000000"))) << rows.toStdString();
    }
}

// An answer lost on the line costs the wait for it once: the question asked again after
// it was waited out is answered at once, and the next register goes out then, not after a
// second late-answer time owed to the answer already waited out. Lost again and again, the
// copies waited out are no more owed than one is.
TEST_F(PellworthTest, ALostAnswerHoldsTheCycleOnce)
{
    auto* w = startOneAddressReading42And43();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->StringGrid1->cells(1, 2), QStringLiteral("43.0000000"));
    for (const int losses : {1, 2}) {
        SCOPED_TRACE(losses);
        const float register80 = 40.0f + 4.0f * float(losses);
        const float register82 = register80 + 1.0f;
        const QString shown80 = QString::number(double(register80), 'f', 7);
        const QString shown82 = QString::number(double(register82), 'f', 7);
        sim.setFloat(1, 80, register80);
        sim.setFloat(1, 82, register82);
        // The answer lost is register 80's, the question a restart asks first.
        if (w->pollStep() != 1)
            tick(w);
        ASSERT_EQ(w->pollStep(), 1);
        answered(sim, *w);
        sim.holdReplies(true);
        const int lost = sim.requestsInAll();
        tick(w);
        for (int i = 0; i < losses; ++i) {
            // Each time asked again, once the answer lost before is no longer owed.
            for (int t = 0; t < 40 && sim.requestsInAll() == lost + i; ++t)
                tick(w);
            ASSERT_TRUE(waitUntil([&] { return sim.oldestHeldReply() == lost + i; }));
            ASSERT_EQ(quint8(frames().last().at(3)), 80);
            ASSERT_TRUE(sim.dropOldestHeldReply());
        }
        sim.holdReplies(false);
        for (int i = 0; i < 40 && sim.requestsInAll() == lost + losses; ++i)
            tick(w);
        ASSERT_EQ(sim.requestsInAll(), lost + losses + 1);
        const qint64 askedAgain = Clock::monotonicMs();
        for (int i = 0; i < 40 && w->StringGrid1->cells(1, 2) != shown82; ++i)
            tick(w);
        EXPECT_EQ(w->StringGrid1->cells(1, 1), shown80);
        EXPECT_EQ(w->StringGrid1->cells(1, 2), shown82);
        EXPECT_LT(Clock::monotonicMs() - askedAgain, 4 * w->ModbusTimer->interval());
    }
}

// Line noise, the request's own echo and a stray byte are no answer, and a frame whose tail
// comes a tick after its head is one: each register's value lands in its own row, never under
// the next register and never given up as -1000. The FFi2 and the FFi3 read alike.
void PellworthTest::readsEachRegisterInItsOwnRowThroughLineFaults(const QString& device)
{
    sim.setFloat(1, 80, 42.0f);
    sim.setFloat(1, 82, 43.0f);
    auto* w = openFromFile<TPellworthWindow>(device, QStringLiteral("COM31"), sim.devicePath());
    ASSERT_NE(w, nullptr);
    selectAddresses(w, 1, {1});
    w->Button9Click();
    ticks(w, 2);
    ASSERT_EQ(w->StringGrid1->cells(1, 2), QStringLiteral("43.0000000"));
    // The answer on its way is read; the ones after it are held and let go as each case says.
    answered(sim, *w);
    sim.holdReplies(true);
    tick(w);
    const QByteArray noise("#?~noise");
    const QByteArray stray(1, char(0xFF));
    const QByteArray echo("echo");
    struct Case {
        const char* what;
        QByteArray before;   // on the line ahead of the answer ("echo": the request itself)
        bool beforeAlone;    // ... read alone at a tick of its own
        int splitAt;         // the answer's bytes before a tick; 0: in one piece
        QByteArray after;    // behind the answer, at the same tick
    };
    const Case cases[] = {
        {"noise at the tick, the answer at the next", noise, true, 0, {}},
        {"noise ahead of the answer", noise, false, 0, {}},
        {"the request's echo at the tick, the answer at the next", echo, true, 0, {}},
        {"the request's echo ahead of the answer", echo, false, 0, {}},
        {"a stray byte at the tick, the answer at the next", stray, true, 0, {}},
        {"a stray byte behind the answer", {}, false, 0, stray},
        {"the answer split over a tick", {}, false, 4, {}},
        {"noise, then the answer split over a tick", noise, false, 3, {}},
    };
    // What a tick will find waiting: each part is waited for at the port before the tick.
    qint64 waiting = 0;
    const auto arrives = [&](qint64 bytes) {
        waiting += bytes;
        return waitUntil([&] { return w->port().bytesWaiting() >= waiting; });
    };
    const auto readTick = [&] {
        tick(w);
        waiting = 0;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(sim.waitUntilLineHeard());
        const int asked = w->pollStep();
        const QString own = asked == 0 ? QStringLiteral("42.0000000") : QStringLiteral("43.0000000");
        const QString others = asked == 0 ? QStringLiteral("43.0000000") : QStringLiteral("42.0000000");
        if (!c.before.isEmpty()) {
            const QByteArray before = c.before == echo ? frames().last() : c.before;
            sim.send(before);
            ASSERT_TRUE(arrives(before.size()));
        }
        if (c.beforeAlone)
            readTick();
        if (c.splitAt > 0) {
            ASSERT_TRUE(arrives(sim.releaseHeldBytes(c.splitAt)));
            readTick();
        }
        ASSERT_TRUE(arrives(sim.releaseHeldBytes(-1)));
        if (!c.after.isEmpty()) {
            sim.send(c.after);
            ASSERT_TRUE(arrives(c.after.size()));
        }
        readTick();
        EXPECT_EQ(w->StringGrid1->cells(1, asked + 1), own);
        EXPECT_EQ(w->StringGrid1->cells(1, 2 - asked), others);
        EXPECT_EQ(w->pollStep(), 1 - asked);
    }
}

TEST_F(PellworthTest, TheFfi2ReadsEachRegisterInItsOwnRowThroughNoiseEchoesAndSplitFrames)
{
    readsEachRegisterInItsOwnRowThroughLineFaults(QStringLiteral("FFi2"));
}

TEST_F(PellworthTest, TheFfi3ReadsEachRegisterInItsOwnRowThroughNoiseEchoesAndSplitFrames)
{
    readsEachRegisterInItsOwnRowThroughLineFaults(QStringLiteral("FFi3"));
}

TEST_F(PellworthTest, APortThatCannotBeOpenedIsReportedOnceWhileTheCycleKeepsTrying)
{
    auto* w = openFromFile<TPellworthWindow>(QStringLiteral("FFi2"), QStringLiteral("COM31"),
                                             QStringLiteral("/nonexistent/ffi-line"));
    ASSERT_NE(w, nullptr);
    w->Button9Click();
    for (int i = 0; i < 3; ++i) {
        Clock::advanceMs(w->ModbusTimer->interval());
        w->ModbusTimerTimer();
    }
    EXPECT_EQ(scriptedDialogs().texts().count(MessageTexts[14].current + "\n\nCOM31 (/nonexistent/ffi-line): no such device"), 1);
    EXPECT_TRUE(w->ModbusTimer->enabled());
}

TEST_F(PellworthTest, TheFfi3TakesItsTicksAtStartAndTestsOnSlaveOneAtEvenParity)
{
    sim.setFloat(1, 2, 5.5f);
    sim.setFloat(3, 80, 7.0f);
    sim.setFloat(3, 82, 8.0f);
    auto* w = openFromFile<TPellworthFFi3Window>(QStringLiteral("FFi3"), QStringLiteral("COM32"), sim.devicePath());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Label3->caption(), QStringLiteral("Select Highest Address"));
    EXPECT_EQ(w->RadioButton1, nullptr);
    selectAddresses(w, 3, {3});
    w->Button9Click();
    EXPECT_EQ(w->port().lineSettings()->parity, 'N');
    ticks(w, 2);
    // Ticking another address while running changes nothing until Start.
    w->CheckListBox1->setChecked(0, true);
    w->CheckListBox1ClickCheck();
    ticks(w, 2);
    ASSERT_TRUE(waitUntil([&] { return frames().size() >= 4; }));
    for (const QByteArray& frame : frames().mid(0, 4))
        EXPECT_EQ(quint8(frame.at(0)), 3);
    EXPECT_EQ(w->StringGrid1->cells(1, 5), QStringLiteral("7.0000000"));
    EXPECT_FALSE(log(w).contains(QStringLiteral("Out: ")));

    MainForm->Datalogger1Click();
    datalogger()->CollectDeviceReadings();
    ASSERT_EQ(datalogger()->liveChannelCount(), 2);
    EXPECT_EQ(datalogger()->DataGrid->cells(0, 1), QStringLiteral("1 FFi3 A3-Reg 80 COM32"));

}

TEST_F(PellworthTest, TheFfi3TestBoxAsksSlaveOneRegisterTwoOnAnEvenParityLine)
{
    sim.setFloat(1, 2, 5.5f);
    auto* w = openFromFile<TPellworthFFi3Window>(QStringLiteral("FFi3"), QStringLiteral("COM32"), sim.devicePath());
    ASSERT_NE(w, nullptr);
    selectAddresses(w, 3, {3});
    w->CheckBox1->setChecked(true);
    w->Button9Click();
    ASSERT_TRUE(w->port().lineSettings());
    EXPECT_EQ(w->port().lineSettings()->parity, 'E');
    ticks(w, 1);
    ASSERT_TRUE(waitUntil([&] { return !frames().isEmpty(); }));
    EXPECT_EQ(frames().at(0), hex("01 04 00 02 00 02 D0 0B"));
    // The values still fill the current address's rows.
    EXPECT_EQ(w->StringGrid1->cells(1, 5), QStringLiteral("5.5000000"));
}

TEST_F(PellworthTest, LibmodbusAnswersOneAddress)
{
    LibmodbusRtuServer server({0x0000, 8}, {0x0050, 4});
    ASSERT_TRUE(server.isOpen());
    server.setInputFloat(0x50, 12.5f);
    server.setInputFloat(0x52, 13.5f);
    auto* w = openFromFile<TPellworthWindow>(QStringLiteral("FFi2"), QStringLiteral("COM33"), server.devicePath());
    ASSERT_NE(w, nullptr);
    selectAddresses(w, 1, {1});
    w->Button9Click();
    for (int i = 0; i < 8 && w->StringGrid1->cells(1, 2).isEmpty(); ++i) {
        const int answered = server.answered();
        server.waitForAnswers(answered + 1, 500);
        waitUntil([w] { return w->port().bytesWaiting() >= 9; }, 200);
        Clock::advanceMs(w->ModbusTimer->interval());
        w->ModbusTimerTimer();
    }
    EXPECT_EQ(w->StringGrid1->cells(1, 1), QStringLiteral("12.5000000"));
    EXPECT_EQ(w->StringGrid1->cells(1, 2), QStringLiteral("13.5000000"));
}

}
