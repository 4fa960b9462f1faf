#include "datalogger_test_support.h"

#include "platform/number_text.h"

#include <QApplication>
#include <functional>

namespace {

using CollectionTest = DataloggerTest;

TEST_F(CollectionTest, ChannelNamesFollowTheNameFormAndPrefixOfEachClass)
{
    // Two rows of a readout come first, so the bath row is the third live row.
    auto* readout = window(FakeReadoutClass, 3, QStringLiteral("COM1"), QStringLiteral("Label2"));
    readout->addRow(QStringLiteral("A0"), QStringLiteral("20.5"));
    readout->addRow(QStringLiteral("B0"), QStringLiteral("20.6"));
    auto* bath = window(FakeBathClass, 4);
    bath->addRow(QStringLiteral("Setpoint"), QStringLiteral("25"), QStringLiteral("\u00B0C"), false);
    bath->addRow(QStringLiteral("Proc Var"), QStringLiteral("24.9"));
    auto* advanced = window(QStringLiteral("TDravenorAdvancedWindow"), 5, QStringLiteral("COM7"));
    advanced->addRow(QStringLiteral("Chan 1"), QStringLiteral("30"));
    auto* universal = new FakeInstrumentWindow(QStringLiteral("TUniversalWindow"), 6, QStringLiteral("COM9"),
                                               QStringLiteral("Label196"), QStringLiteral("StringGrid1"),
                                               QStringLiteral("Panel4"));
    universal->Edit1->setText(QStringLiteral("My Meter"));
    universal->addRow(QStringLiteral("Reading"), QStringLiteral("1.5"));
    auto* hart = window(QStringLiteral("THartProtocolWindow"), 7, QStringLiteral("COM2"), QStringLiteral("Label2"));
    hart->addRow(QStringLiteral("PV"), QStringLiteral("7"), QStringLiteral("\u00B0C"), true, 6);
    auto* vexa = window(QStringLiteral("TVexa10Window"), 8, QStringLiteral("COM4"), QStringLiteral("Label2"));
    vexa->addRow(QStringLiteral("A0"), QStringLiteral("8"));
    auto* receiver = window(QStringLiteral("TGarvoltReceiverWindow"), 9, QStringLiteral("COM5"), QStringLiteral("Label2"));
    receiver->addRow(QStringLiteral("1 Bath  Proc Var COM3"), QStringLiteral("9"));

    makeDatalogger();
    EXPECT_EQ(column(0), (QStringList{"1 Fake 1  A0 COM1", "2 Fake 1  B0 COM1", "3 Bath  Proc Var COM3",
                                      "4 ABlock  Chan 1", "5 My Meter Reading COM9", "6HART  PV COM2",
                                      "7 Vexa 10 A0 COM4"}));

    // The link client's rows keep their name as it stands, and only while the link is on.
    LinkEnabled = true;
    datalogger->CollectDeviceReadings();
    EXPECT_EQ(datalogger->liveChannelCount(), 8);
    EXPECT_EQ(cell(0, 8), QStringLiteral("1 Bath  Proc Var COM3"));
}

TEST_F(CollectionTest, ValueUnitsTimeAndDateAreCopiedFromTheLoggedRowsOnly)
{
    auto* bath = window(FakeBathClass, 3);
    bath->addRow(QStringLiteral("Setpoint"), QStringLiteral("25"), QStringLiteral("\u00B0C"), false);
    bath->addRow(QStringLiteral("Proc Var"), QStringLiteral("24.9"), QStringLiteral("\u00B0C"));
    makeDatalogger();
    ASSERT_EQ(datalogger->liveChannelCount(), 1);
    EXPECT_EQ(cell(1, 1), QStringLiteral("24.900000"));
    EXPECT_EQ(cell(2, 1), QStringLiteral("\u00B0C"));
    EXPECT_EQ(cell(3, 1), QStringLiteral("10:00:02"));
    EXPECT_EQ(cell(4, 1), QStringLiteral("14/12/2026"));
    EXPECT_EQ(cell(8, 1), QString());
}

TEST_F(CollectionTest, ClassSpecificGridsFlagsAndColumns)
{
    // The Pyxant bridge's own converted reading wins when it has one.
    auto* pyxant = window(QStringLiteral("TPyxantWindow"), 3, QStringLiteral("COM1"), QStringLiteral("Label2"));
    pyxant->addRow(QStringLiteral("Ch 1"), QStringLiteral("100.01"), QStringLiteral("Ohms"));
    pyxant->addRow(QStringLiteral("Ch 2"), QStringLiteral("100.02"), QStringLiteral("Ohms"));
    auto* converted = new StringGrid(pyxant, QStringLiteral("StringGrid2"));
    converted->setCell(2, 1, QStringLiteral("0.025"));
    // The well's grid has no date to copy.
    auto* well = window(QStringLiteral("TFluke9173Window"), 4, QStringLiteral("COM2"));
    well->addRow(QStringLiteral("Proc Var"), QStringLiteral("50"));
    // A grid under another name, and a flag in column 6, are read where they are.
    auto* asl = new FakeInstrumentWindow(QStringLiteral("TASLBxxxWindow"), 5, QStringLiteral("COM6"),
                                         QStringLiteral("Label196"), QStringLiteral("stringgrid1"));
    asl->addRow(QStringLiteral("Proc Var"), QStringLiteral("60"));
    auto* hart = window(QStringLiteral("THartProtocolWindow"), 6, QStringLiteral("COM8"), QStringLiteral("Label2"));
    hart->addRow(QStringLiteral("PV"), QStringLiteral("1"), QStringLiteral("mA"), true, 5);
    hart->addRow(QStringLiteral("Current"), QStringLiteral("2"), QStringLiteral("mA"), true, 6);
    // The FFi3 is collected as the FFi2 is, under its own prefix; windows of classes the
    // collection does not read contribute nothing.
    auto* ffi3 = window(QStringLiteral("TPellworthFFi3Window"), 7);
    ffi3->addRow(QStringLiteral("A1-Reg 80"), QStringLiteral("3"));
    auto* unknown = window(QStringLiteral("TSomethingElse"), 8);
    unknown->addRow(QStringLiteral("Proc Var"), QStringLiteral("4"));

    makeDatalogger();
    EXPECT_EQ(column(0), (QStringList{"1Pyxant  Ch 1 COM1", "2Pyxant  Ch 2 COM1", "3 Block  Proc Var COM2",
                                      "4 ASL Block  Proc Var COM6", "5HART  Current COM8",
                                      "6 FFi3 A1-Reg 80 COM3"}));
    EXPECT_EQ(cell(1, 1), QStringLiteral("0.025000"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("100.020000"));
    EXPECT_EQ(cell(4, 3), QString());
    EXPECT_EQ(cell(4, 4), QStringLiteral("14/12/2026"));
}

TEST_F(CollectionTest, RoleColumnsComeFromTheWordsInTheChannelName)
{
    struct Case {
        const char* className;
        const char* rowName;
        const char* ref;
        const char* sp;
    };
    const Case cases[] = {
        {"TFakeBathWindow", "Proc Var", "TRUE", "FALSE"},
        {"TFakeBathWindow", "Setpoint", "FALSE", "TRUE"},
        {"TFakeBathWindow", "Heater", "", ""},
        {"TFakeBathWindow", "Proc Setpoint", "FALSE", "TRUE"},
        {"THartWellWindow", "Ref Sens", "TRUE", "FALSE"},
        {"TDravenorAdvancedWindow", "Chan 2", "TRUE", "FALSE"},
        {"TMensorCPC3000Window", "Proc Var", "", ""},   // its only reference word is "MChannelA"
        {"TMensorCPC3000Window", "MChannelA", "TRUE", "FALSE"},
        {"TPellworthWindow", "A1-Reg 80", "", ""},
        {"TPellworthWindow", "Setpoint", "FALSE", "TRUE"},
        {"TFakeReadoutWindow", "Setpoint", "TRUE", "FALSE"},   // readouts are never setpoint channels
    };
    int tag = 3;
    for (const Case& c : cases) {
        auto* w = window(QString::fromLatin1(c.className), tag, QStringLiteral("COM%1").arg(tag));
        ++tag;
        w->addRow(QString::fromLatin1(c.rowName), QStringLiteral("1"));
    }
    makeDatalogger();
    ASSERT_EQ(datalogger->liveChannelCount(), int(std::size(cases)));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cell(0, i + 1).toStdString());
        EXPECT_EQ(cell(6, i + 1), QString::fromLatin1(cases[i].ref));
        EXPECT_EQ(cell(7, i + 1), QString::fromLatin1(cases[i].sp));
    }
}

TEST_F(CollectionTest, TranslatedRoleCaptionsAreTheWordsInTheirCurrentText)
{
    PropertyCaptions[31].current = QStringLiteral("Istwert");
    PropertyCaptions[32].current = QStringLiteral("Sollwert");
    auto* bath = window(FakeBathClass, 3);
    bath->addRow(QStringLiteral("Sollwert"), QStringLiteral("25"));
    bath->addRow(QStringLiteral("Istwert"), QStringLiteral("24"));
    makeDatalogger();
    EXPECT_EQ(column(6), (QStringList{"FALSE", "TRUE"}));
    EXPECT_EQ(column(7), (QStringList{"TRUE", "FALSE"}));

    // A caption translated to nothing is no word at all, not part of every name.
    PropertyCaptions[31].current.clear();
    bath->StringGrid1->setCell(0, 2, QStringLiteral("Heater"));
    datalogger->CollectDeviceReadings();
    EXPECT_EQ(cell(6, 2), QString());
}

class SetpointPushTest : public DataloggerTest {
protected:
    void SetUp() override
    {
        DataloggerTest::SetUp();
        bath = window(FakeBathClass, 3);
        bath->addRow(QStringLiteral("Setpoint"), QStringLiteral("25"));
        bath->addRow(QStringLiteral("Proc Var"), QStringLiteral("24.9"));
        bath->Edit1->setText(QStringLiteral("100.0"));
        makeDatalogger();
        datalogger->SetpointChannel = 1;
        CurrentSetpoint = 100;
    }
    FakeInstrumentWindow* bath = nullptr;
};

TEST_F(SetpointPushTest, ThePushWritesEdit1ThenSendsOnceAndNotAgain)
{
    datalogger->SendSetpoint = true;
    datalogger->CollectDeviceReadings();
    EXPECT_EQ(bath->Edit1->text(), QStringLiteral("100"));
    EXPECT_EQ(bath->sentTexts, QStringList{"100"});
    EXPECT_EQ(bath->lastSender, datalogger);

    datalogger->CollectDeviceReadings();
    EXPECT_EQ(bath->sends, 1);

    CurrentSetpoint = 37.5;
    datalogger->CollectDeviceReadings();
    EXPECT_EQ(bath->sentTexts, (QStringList{"100", "37.5"}));
}

TEST_F(SetpointPushTest, NothingIsPushedWhileSendSetpointIsClear)
{
    datalogger->CollectDeviceReadings();
    EXPECT_EQ(bath->Edit1->text(), QStringLiteral("100.0"));
    EXPECT_EQ(bath->sends, 0);
}

TEST_F(SetpointPushTest, ThePushUsesTheLocaleDecimalSeparator)
{
    const LocaleFormats saved = localeFormats();
    LocaleFormats comma = saved;
    comma.decimalSeparator = QLatin1Char(',');
    setLocaleFormats(comma);
    datalogger->SendSetpoint = true;
    CurrentSetpoint = 37.5;
    datalogger->CollectDeviceReadings();
    setLocaleFormats(saved);
    EXPECT_EQ(bath->sentTexts, QStringList{"37,5"});
}

TEST_F(SetpointPushTest, OnlyASetpointRowOfASetpointSourceAtTheChosenRowIsPushed)
{
    // A readout and a bath row without setpoint words, each chosen in turn.
    auto* readout = window(FakeReadoutClass, 4, QStringLiteral("COM4"), QStringLiteral("Label2"));
    readout->addRow(QStringLiteral("Setpoint"), QStringLiteral("1"));
    auto* heater = window(FakeBathClass, 5, QStringLiteral("COM5"));
    heater->addRow(QStringLiteral("Heater"), QStringLiteral("40"));
    auto* ffi2 = window(QStringLiteral("TPellworthWindow"), 6, QStringLiteral("COM6"));
    ffi2->addRow(QStringLiteral("Setpoint"), QStringLiteral("2"));
    datalogger->SendSetpoint = true;
    for (int row : {3, 4, 5, 2}) {
        datalogger->SetpointChannel = row;
        datalogger->CollectDeviceReadings();
    }
    EXPECT_EQ(readout->sends + heater->sends + ffi2->sends + bath->sends, 0);
    EXPECT_EQ(bath->Edit1->text(), QStringLiteral("100.0"));
    EXPECT_EQ(heater->Edit1->text(), QString());
}

TEST_F(SetpointPushTest, ACollectionNestedInTheSendDoesNotSendAgain)
{
    // The send waits while other windows' readings arrive and collect again.
    auto* readout = window(FakeReadoutClass, 4, QStringLiteral("COM4"), QStringLiteral("Label2"));
    readout->addRow(QStringLiteral("A0"), QStringLiteral("19.5"));
    int nested = 0;
    bath->onSend = [&] {
        ++nested;
        datalogger->CollectDeviceReadings();
        readout->StringGrid1->setCell(1, 1, QStringLiteral("19.6"));
        QApplication::processEvents();
        datalogger->CollectDeviceReadings();
    };
    datalogger->SendSetpoint = true;
    datalogger->CollectDeviceReadings();
    EXPECT_EQ(bath->sends, 1);
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(column(0), (QStringList{"1 Bath  Setpoint COM3", "2 Bath  Proc Var COM3", "3 Fake 1  A0 COM4"}));
    EXPECT_EQ(cell(1, 3), QStringLiteral("19.600000"));
}

TEST_F(SetpointPushTest, AWindowClosedDuringTheSendIsLeftAlone)
{
    auto* readout = window(FakeReadoutClass, 4, QStringLiteral("COM4"), QStringLiteral("Label2"));
    readout->addRow(QStringLiteral("A0"), QStringLiteral("19.5"));
    QPointer<FakeInstrumentWindow> sender = bath;
    bath->deleteOnSend = true;
    datalogger->SendSetpoint = true;
    datalogger->CollectDeviceReadings();
    EXPECT_TRUE(sender.isNull());
    EXPECT_EQ(column(0), (QStringList{"1 Fake 1  A0 COM4"}));
}

TEST_F(CollectionTest, CurrentRowMarksFollowEachKindOfLabel)
{
    auto* oneBased = window(FakeBathClass, 3, QStringLiteral("COM1"));
    auto* zeroBased = window(FakeReadoutClass, 4, QStringLiteral("COM2"), QStringLiteral("Label2"));
    auto* first = window(FakeBlockClass, 5, QStringLiteral("COM3"));
    auto* anville = window(QStringLiteral("TAnville415Window"), 6, QStringLiteral("COM4"));
    auto* dti = window(QStringLiteral("TJofraDTIWindow"), 7, QStringLiteral("COM5"));
    for (FakeInstrumentWindow* w : {oneBased, zeroBased, first, anville, dti}) {
        for (const char* name : {"Ch 1", "Ch 2", "Ch 3"})
            w->addRow(QString::fromLatin1(name), QStringLiteral("1"));
        w->CurrentRowLabel->setCaption(QStringLiteral("2"));
    }
    makeDatalogger();
    EXPECT_EQ(column(5), (QStringList{"", "*", "", "", "", "*", "", "*", "", "*", "*", "*", "", "", ""}));

    // A label that holds no row number leaves the mark as the collection starts it.
    for (FakeInstrumentWindow* w : {oneBased, zeroBased, first})
        w->CurrentRowLabel->setCaption(QStringLiteral("Wait"));
    datalogger->CollectDeviceReadings();
    EXPECT_EQ(column(5).mid(0, 9), (QStringList{"", "", "", "", "", "", "*", "*", "*"}));
}

TEST_F(CollectionTest, WindowsComeInTagOrderAndEqualTagsLastListEntryFirst)
{
    auto* late = window(FakeReadoutClass, 9, QStringLiteral("COM9"), QStringLiteral("Label2"));
    late->addRow(QStringLiteral("A0"), QStringLiteral("1"));
    auto* a = window(FakeReadoutClass, 4, QStringLiteral("COM1"), QStringLiteral("Label2"));
    a->addRow(QStringLiteral("A0"), QStringLiteral("1"));
    auto* b = window(FakeReadoutClass, 4, QStringLiteral("COM2"), QStringLiteral("Label2"));
    b->addRow(QStringLiteral("A0"), QStringLiteral("1"));
    makeDatalogger();
    // b was created after a, so it stands before a in the child list.
    EXPECT_EQ(column(0), (QStringList{"1 Fake 1  A0 COM1", "2 Fake 1  A0 COM2", "3 Fake 1  A0 COM9"}));

    a->bringToFront();
    datalogger->CollectDeviceReadings();
    EXPECT_EQ(column(0), (QStringList{"1 Fake 1  A0 COM2", "2 Fake 1  A0 COM1", "3 Fake 1  A0 COM9"}));
}

TEST_F(CollectionTest, TheTriggerChannelIsTheFirstOrdinaryRowWithAReading)
{
    auto* bath = window(FakeBathClass, 3);
    bath->addRow(QStringLiteral("Setpoint"), QStringLiteral("25"));
    auto* readout = window(FakeReadoutClass, 4, QStringLiteral("COM4"), QStringLiteral("Label2"));
    readout->addRow(QStringLiteral("A0"), QStringLiteral("-1000"));
    readout->addRow(QStringLiteral("B0"), QStringLiteral("21.5"));
    makeDatalogger();
    EXPECT_EQ(datalogger->TriggerChannel, 3);
    EXPECT_EQ(datalogger->Edit37->text(), QStringLiteral("21.500000"));
    EXPECT_EQ(datalogger->Label79->caption(), QStringLiteral("Datalogger trigger channel: 3 Fake 1  B0 COM4"));

    // With no qualifying row it is row 2, whatever row 2 holds.
    readout->StringGrid1->setCell(1, 2, QStringLiteral("-1000"));
    datalogger->CollectDeviceReadings();
    EXPECT_EQ(datalogger->TriggerChannel, 2);
    EXPECT_EQ(datalogger->Edit37->text(), QStringLiteral("-1000.000000"));
}

TEST_F(CollectionTest, ARebuiltRowIsJudgedAsTriggerByItsNameAndTheCaptionsAsTheyStandNow)
{
    auto* readout = window(FakeReadoutClass, 3, QStringLiteral("COM4"), QStringLiteral("Label2"));
    readout->addRow(QStringLiteral("A0"), QStringLiteral("20.5"));
    readout->addRow(QStringLiteral("B0"), QStringLiteral("21.5"));
    makeDatalogger();
    ASSERT_EQ(datalogger->TriggerChannel, 1);

    // Each step changes row 1's reading, so row 1 is rebuilt, and says where the trigger is then.
    struct Step {
        const char* what;
        std::function<void()> change;
        int trigger;
    };
    const Step steps[] = {
        {"renamed a setpoint row", [&] { readout->StringGrid1->setCell(0, 1, QStringLiteral("A0 Setpoint")); }, 2},
        {"named back", [&] { readout->StringGrid1->setCell(0, 1, QStringLiteral("A0")); }, 1},
        {"its name the process value's word now", [] { PropertyCaptions[31].current = QStringLiteral("a0"); }, 2},
        {"the word translated back", [] { PropertyCaptions[31].current = PropertyCaptions[31].defaultText; }, 1},
        {"its name the setpoint's word now", [] { PropertyCaptions[32].current = QStringLiteral("A0"); }, 2},
    };
    double reading = 20.5;
    for (const Step& step : steps) {
        step.change();
        reading += 0.1;
        readout->StringGrid1->setCell(1, 1, QString::number(reading));
        datalogger->CollectDeviceReadings();
        EXPECT_EQ(datalogger->TriggerChannel, step.trigger) << step.what;
    }
}

TEST_F(CollectionTest, NothingChangesWhileTheProgramCloses)
{
    auto* bath = window(FakeBathClass, 3);
    bath->addRow(QStringLiteral("Setpoint"), QStringLiteral("25"));
    bath->addRow(QStringLiteral("Proc Var"), QStringLiteral("24.9"));
    makeDatalogger();
    datalogger->SetpointChannel = 1;
    datalogger->SendSetpoint = true;
    CurrentSetpoint = 30;
    const QStringList names = column(0);
    const QString panel14 = datalogger->Panel14->caption();
    const QString panel15 = datalogger->Panel15->caption();
    const QString trigger = datalogger->Edit37->text();

    AppClosing = true;
    bath->StringGrid1->setCell(1, 2, QStringLiteral("26"));
    bath->addRow(QStringLiteral("Heater"), QStringLiteral("5"));
    datalogger->CollectDeviceReadings();
    EXPECT_EQ(column(0), names);
    EXPECT_EQ(cell(1, 2), QStringLiteral("24.900000"));
    EXPECT_EQ(datalogger->Panel14->caption(), panel14);
    EXPECT_EQ(datalogger->Panel15->caption(), panel15);
    EXPECT_EQ(datalogger->Edit37->text(), trigger);
    EXPECT_EQ(bath->sends, 0);
}

TEST_F(CollectionTest, DefaultFormatsFollowTheUnitsText)
{
    auto* readout = window(FakeReadoutClass, 3, QStringLiteral("COM1"), QStringLiteral("Label2"));
    const QStringList units{"Ohms", "Probe", "Volts", "mV", "\u00B0C"};
    for (const QString& u : units)
        readout->addRow(u, QStringLiteral("12.34567"), u);
    makeDatalogger();
    EXPECT_EQ(datalogger->ChannelFormats, QStringList(5, QStringLiteral("0.000000")));

    datalogger->DefaultTemperatureFormat = QStringLiteral("0.0");
    datalogger->DefaultProbeFormat = QStringLiteral("0.0000");
    datalogger->UseDefaultFormats = true;
    datalogger->CollectDeviceReadings();
    EXPECT_EQ(datalogger->ChannelFormats, (QStringList{"0.0000", "0.0000", "0.0000", "0.0", "0.0"}));
    EXPECT_EQ(column(1), (QStringList{"12.3457", "12.3457", "12.3457", "12.3", "12.3"}));

    // Without the defaults a chosen pattern stays, and an error text is shown as it is.
    datalogger->UseDefaultFormats = false;
    datalogger->ChannelFormats[0] = QStringLiteral("0.00");
    readout->StringGrid1->setCell(1, 2, QStringLiteral("Err 3"));
    datalogger->CollectDeviceReadings();
    EXPECT_EQ(cell(1, 1), QStringLiteral("12.35"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("Err 3"));
}

TEST_F(CollectionTest, TheReferenceRowShowsTheCorrectedReadingOrInvalidReference)
{
    auto* readout = window(FakeReadoutClass, 3, QStringLiteral("COM1"), QStringLiteral("Label2"));
    readout->addRow(QStringLiteral("A0"), QStringLiteral("20.123456"));
    makeDatalogger();
    EXPECT_EQ(datalogger->Panel15->caption(), QStringLiteral("No reference selected"));
    datalogger->ReferenceChannel = 1;
    datalogger->ChannelFormats[0] = QStringLiteral("0.00");
    datalogger->CollectDeviceReadings();
    EXPECT_EQ(datalogger->Label30->caption(), QStringLiteral("20.123456"));
    EXPECT_EQ(datalogger->Label29->caption(), QStringLiteral("20.12"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("20.12"));
    EXPECT_EQ(datalogger->Panel15->caption(), QStringLiteral("Reference = 20.1"));
    EXPECT_DOUBLE_EQ(datalogger->CorrectedReference, 20.123456);

    readout->StringGrid1->setCell(1, 1, QStringLiteral("Open"));
    datalogger->CollectDeviceReadings();
    EXPECT_EQ(cell(1, 1), QStringLiteral("0.000000"));
    EXPECT_EQ(datalogger->Panel15->caption(), QStringLiteral("Invalid Reference"));
    EXPECT_EQ(datalogger->CorrectedReference, 0);

    // The sentinel of a failed reading is a number like any other.
    readout->StringGrid1->setCell(1, 1, QStringLiteral("-1000"));
    datalogger->CollectDeviceReadings();
    EXPECT_EQ(datalogger->Panel15->caption(), QStringLiteral("Reference = -1000.0"));
}

TEST_F(CollectionTest, TheSetpointPanelShowsTheChosenRowOrTheManualSetpoint)
{
    auto* bath = window(FakeBathClass, 3);
    bath->addRow(QStringLiteral("Setpoint"), QStringLiteral("25"));
    makeDatalogger();
    EXPECT_EQ(datalogger->Panel14->caption(), QStringLiteral("No setpoint selected"));
    datalogger->SetpointChannel = 1;
    datalogger->CollectDeviceReadings();
    EXPECT_EQ(datalogger->Panel14->caption(), QStringLiteral("Setpoint = 25.000000"));

    datalogger->ManualSetpointBox->setChecked(true);
    EXPECT_EQ(datalogger->SetpointChannel, 0);
    datalogger->StringGrid4->setCell(1, 1, QStringLiteral("150"));
    datalogger->CollectDeviceReadings();
    EXPECT_EQ(datalogger->Panel14->caption(), QStringLiteral("Setpoint = 150"));
}

TEST_F(CollectionTest, EverythingFollowsTheNumberOfLiveRowsEvenBelowTwo)
{
    auto* readout = window(FakeReadoutClass, 3, QStringLiteral("COM1"), QStringLiteral("Label2"));
    for (const char* name : {"A0", "B0", "C0", "D0"})
        readout->addRow(QString::fromLatin1(name), QStringLiteral("20"));
    makeDatalogger();
    ASSERT_EQ(datalogger->liveChannelCount(), 4);
    EXPECT_EQ(datalogger->DataGrid->rowCount(), 5);

    for (int rows : {1, 0}) {
        SCOPED_TRACE(rows);
        for (int row = 1; row <= 4; ++row)
            readout->StringGrid1->setCell(5, row, row <= rows ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
        datalogger->CollectDeviceReadings();
        EXPECT_EQ(datalogger->liveChannelCount(), rows);
        EXPECT_EQ(datalogger->ChannelFormats.size(), rows);
        EXPECT_EQ(datalogger->TraceColours.size(), rows);
        EXPECT_EQ(datalogger->DataloggerGraphHistory.channelCount(), rows);
        EXPECT_EQ(datalogger->ColourGrid->rowCount(), rows);
        // One blank data row stays on show; the rows of the old channels are gone.
        EXPECT_EQ(datalogger->DataGrid->rowCount(), 2);
        EXPECT_EQ(datalogger->StringGrid1->rowCount(), 2);
        EXPECT_EQ(cell(0, 2), QString());
        EXPECT_EQ(cell(0, 1), rows == 1 ? QStringLiteral("1 Fake 1  A0 COM1") : QString());
    }
}

TEST_F(CollectionTest, RowsBeyondTwentyAreClearedLikeTheOthers)
{
    auto* block = window(FakeBathClass, 3);
    for (int i = 1; i <= 24; ++i)
        block->addRow(QStringLiteral("Proc %1").arg(i), QStringLiteral("1"));
    block->CurrentRowLabel->setCaption(QStringLiteral("23"));
    makeDatalogger();
    EXPECT_EQ(cell(5, 23), QStringLiteral("*"));
    EXPECT_EQ(cell(6, 22), QStringLiteral("TRUE"));

    for (int i = 1; i <= 24; ++i)
        block->StringGrid1->setCell(0, i, QStringLiteral("Heater %1").arg(i));
    block->CurrentRowLabel->setCaption(QStringLiteral("busy"));
    datalogger->CollectDeviceReadings();
    EXPECT_EQ(cell(5, 23), QString());
    EXPECT_EQ(cell(6, 22), QString());

    // Fewer rows: the stale rows beyond the new count are emptied as well.
    for (int i = 4; i <= 24; ++i)
        block->StringGrid1->setCell(5, i, QStringLiteral("FALSE"));
    datalogger->CollectDeviceReadings();
    EXPECT_EQ(cell(0, 24), QString());
    EXPECT_EQ(datalogger->DataGrid->rowCount(), 4);
}

TEST_F(CollectionTest, UnitsUnderTestGridTakesTheChannelNames)
{
    auto* readout = window(FakeReadoutClass, 3, QStringLiteral("COM1"), QStringLiteral("Label2"));
    readout->addRow(QStringLiteral("A0"), QStringLiteral("20"));
    readout->addRow(QStringLiteral("B0"), QStringLiteral("20"));
    readout->addRow(QStringLiteral("C0"), QStringLiteral("20"));
    makeDatalogger();
    datalogger->StringGrid1->setCell(1, 2, QStringLiteral("SN 42"));
    datalogger->CollectDeviceReadings();
    EXPECT_EQ(datalogger->StringGrid1->rowCount(), 4);
    EXPECT_EQ(datalogger->StringGrid1->cells(0, 3), QStringLiteral("3 Fake 1  C0 COM1"));
    EXPECT_EQ(datalogger->StringGrid1->cells(1, 2), QStringLiteral("SN 42"));
}

} // namespace
