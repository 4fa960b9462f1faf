/*
 * Checks a TDataloggerWindow from its constructor to its drawing: default texts and states, size
 * within the frame, tips, handbooks, the display formats kept in dps.txt, the device type box and
 * the colours of the run data. A test prepares the frame, the file or a fake readout, builds the
 * window, calls its handlers directly and reads back captions, cells or pixels. The formats are
 * read from the file during construction, so the file is written before makeDatalogger, while
 * readings reach the grid through CollectDeviceReadings. Dialogs and opened documents are checked
 * through the scripted dialogs and the recording shell.
 */
#include "datalogger_test_support.h"

#include "platform/app_paths.h"
#include "platform/number_text.h"
#include "support/recording_shell.h"

#include <QDir>
#include <QFile>

namespace {

using DataloggerWindowTest = DataloggerTest;

TEST_F(DataloggerWindowTest, CreationSetsTheDesignedDefaults)
{
    makeDatalogger();
    // No frame is passed to the constructor, so finding the window here shows that it placed
    // itself in the existing one.
    EXPECT_EQ(frame->findChildByCaption(QStringLiteral("Datalogger")), datalogger);
    EXPECT_EQ(datalogger->className(), QStringLiteral("TDataloggerWindow"));
    EXPECT_TRUE(datalogger->borderless());

    EXPECT_EQ(datalogger->Edit1->text(), QStringLiteral("25.0"));
    EXPECT_EQ(datalogger->Edit2->text(), QStringLiteral("0.5"));
    EXPECT_EQ(datalogger->Edit3->text(), QStringLiteral("0.5"));
    // SetUp left this global at 0, so the value comes from construction and agrees with the text
    // in Edit1.
    EXPECT_EQ(CurrentSetpoint, 25.0);
    EXPECT_FALSE(datalogger->SendSetpoint);
    EXPECT_EQ(datalogger->SetpointChannel, 0);
    EXPECT_EQ(datalogger->ReferenceChannel, 0);
    EXPECT_TRUE(datalogger->StoreFileBase.isEmpty());

    EXPECT_EQ(datalogger->ComboBox4->text(), QStringLiteral("0.0"));
    EXPECT_EQ(datalogger->ComboBox2->items(), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(datalogger->ComboBox2->text(), QStringLiteral("2"));
    const QStringList intervals = datalogger->ComboBox1->items();
    // Stops the test on a wrong count, since index 15 is read below and would lie outside a
    // shorter list.
    ASSERT_EQ(intervals.size(), 16);
    EXPECT_EQ(intervals[0], QStringLiteral("Immediate"));
    EXPECT_EQ(intervals[4], QStringLiteral("5 minutes"));
    EXPECT_EQ(intervals[15], QStringLiteral("60 minutes"));
    EXPECT_EQ(datalogger->ComboBox1->text(), QStringLiteral("1 minute"));

    EXPECT_EQ(datalogger->Label15->caption(), QStringLiteral("4"));
    EXPECT_EQ(datalogger->StringGrid4->rowCount(), 5);
    // Row 30 lies beyond the five rows the grid has now: the names are filled in ahead, and cells
    // has to return text past rowCount.
    EXPECT_EQ(datalogger->StringGrid4->cells(0, 30), QStringLiteral("Temperature 30"));
    EXPECT_EQ(datalogger->StringGrid4->cells(1, 0), QStringLiteral("Setpoint"));
    EXPECT_EQ(datalogger->Label22->caption(), QStringLiteral("10"));
    EXPECT_EQ(datalogger->Label2->caption(), QStringLiteral("3"));
    // One row is the header, so position 7 gives 8 rows, just as the 4 in Label15 goes with 5 rows
    // above.
    datalogger->TrackBar3->setPosition(7);
    EXPECT_EQ(datalogger->StringGrid4->rowCount(), 8);

    EXPECT_FALSE(datalogger->Timer1->enabled());
    EXPECT_EQ(datalogger->Timer1->interval(), 400);
    EXPECT_TRUE(datalogger->SpeedButton1->down());
    EXPECT_FALSE(datalogger->SpeedButton2->down());
    EXPECT_TRUE(datalogger->CheckBox1->checked());
    EXPECT_EQ(datalogger->Label85->caption(), QStringLiteral("-1"));
    EXPECT_EQ(datalogger->Label5->caption(), QStringLiteral("Logger Off"));
    EXPECT_EQ(datalogger->Label7->caption(), QStringLiteral("Next Scan Due:"));
    EXPECT_EQ(datalogger->Label95->caption(), QString());
    EXPECT_EQ(datalogger->CheckBox6->caption(), MessageTexts[37].current);
    // The next check dereferences the pointer, so a missing box has to end the test here.
    ASSERT_NE(datalogger->ManualSetpointBox, nullptr);
    EXPECT_EQ(datalogger->ManualSetpointBox->caption(), QStringLiteral("Set Temperature Manually"));

    const QStringList dataHeaders{"", "Value", "Units", "Time", "Date", "", "Ref", "SP", "Decimals"};
    for (int col = 0; col < 9; ++col)
        EXPECT_EQ(datalogger->DataGrid->cells(col, 0), dataHeaders[col]);
    EXPECT_EQ(datalogger->InterfaceGrid->cells(3, 0), QStringLiteral("Time Acquired"));
    EXPECT_EQ(datalogger->InfoGrid->cells(2, 0), QStringLiteral("Chan Mean"));
    EXPECT_EQ(datalogger->InfoGrid->cells(8, 0), QStringLiteral("Status"));
    EXPECT_EQ(datalogger->StringGrid1->cells(1, 0), QStringLiteral("Serial Number"));
    EXPECT_EQ(datalogger->StringGrid1->cells(5, 0), QStringLiteral("Comments"));
    EXPECT_EQ(datalogger->StringGrid1->colWidths(5), 250);
    EXPECT_EQ(datalogger->ComboBox3->text(), QStringLiteral("Pt100"));
    EXPECT_FALSE(datalogger->ComboBox3->visible());
    EXPECT_FALSE(datalogger->Button5->visible());

    EXPECT_EQ(datalogger->PageControl1->activePage(), datalogger->TabSheet1);
    EXPECT_EQ(datalogger->PageControl3->activePage(), datalogger->TabSheet9);
    EXPECT_EQ(datalogger->PageControl4->activePage(), datalogger->TabSheet13);

    // With no instrument window: one blank row, nothing chosen, row 2 as trigger.
    EXPECT_EQ(datalogger->liveChannelCount(), 0);
    // The header and the blank row make 2, so rowCount - 1 can't be used as the number of
    // channels.
    EXPECT_EQ(datalogger->DataGrid->rowCount(), 2);
    EXPECT_EQ(datalogger->Panel14->caption(), QStringLiteral("No setpoint selected"));
    EXPECT_EQ(datalogger->Panel15->caption(), QStringLiteral("No reference selected"));
    EXPECT_EQ(datalogger->TriggerChannel, 2);
    EXPECT_EQ(datalogger->Edit37->text(), QString());
}

TEST_F(DataloggerWindowTest, TheBlockWindowsComponentsExistHidden)
{
    makeDatalogger();
    // Looks the components up by name, so each must carry exactly this name. A missing one is
    // reported with its name and the loop goes on to the rest.
    for (const char* name : {"Panel19", "Controller", "Indicator", "Edit38", "Edit39", "Edit40", "CalCoeffGrid",
                             "WaitLabel"})
        EXPECT_NE(datalogger->component(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_FALSE(datalogger->Panel19->visible());
    EXPECT_FALSE(datalogger->WaitLabel->visible());
    EXPECT_TRUE(datalogger->Controller->checked());
    EXPECT_EQ(datalogger->CalCoeffGrid->colCount(), 4);
    EXPECT_EQ(datalogger->WaitLabel->caption(), QStringLiteral("Wait......"));
}

TEST_F(DataloggerWindowTest, CreationReadsTheParkingTemperatureInTheLocale)
{
    const LocaleFormats saved = localeFormats();
    LocaleFormats comma = saved;
    comma.decimalSeparator = QLatin1Char(',');
    // The comma is in force only while the window is built. The formats are shared by the whole
    // program, so the saved ones return straight after; Edit1 keeps the text made in between.
    setLocaleFormats(comma);
    makeDatalogger();
    setLocaleFormats(saved);
    EXPECT_EQ(datalogger->Edit1->text(), QStringLiteral("25,0"));
    // The text "25,0" still has to give the number 25, so writing and reading must use the same
    // separator.
    EXPECT_EQ(CurrentSetpoint, 25.0);
}

TEST_F(DataloggerWindowTest, FormShowFillsTheFramesClientAreaBetweenToolBarAndStatusPanel)
{
    makeDatalogger();
    // 34 and 26 are the heights SetUp gave the tool bar and the status panel, and 4 is a margin. A
    // client height of 800, for example, would leave 736.
    const int expectedHeight = frame->clientHeight() - 34 - 26 - 4;
    EXPECT_EQ(datalogger->height(), expectedHeight);
    // Construction has already given the right size, so the window is moved and shrunk to make
    // sure that FormShow itself restores it.
    datalogger->setBounds(100, 50, 300, 200);
    datalogger->FormShow();
    EXPECT_EQ(datalogger->height(), expectedHeight);
    EXPECT_EQ(datalogger->width(), frame->clientWidth() - 4);
    EXPECT_EQ(datalogger->left(), 0);
}

TEST_F(DataloggerWindowTest, TipsFollowTheFramesTipsButton)
{
    // The caption names what a click would do next, so "Hide Tips" means they are showing. It is
    // set before construction because the window takes its first state from it.
    tipsButton->setCaption(DynamicCaptions[3].current);   // "Hide Tips": tips are on
    makeDatalogger();
    EXPECT_TRUE(datalogger->DataGrid->toolTip().contains(QStringLiteral("Information")));
    EXPECT_FALSE(datalogger->Memo1->toolTip().isEmpty());

    tipsButton->setCaption(DynamicCaptions[4].current);
    // Makes the existing window take up the changed caption, so its tips go without building it
    // again.
    datalogger->BitBtn1Click();
    EXPECT_TRUE(datalogger->DataGrid->toolTip().isEmpty());
    EXPECT_TRUE(datalogger->Memo1->toolTip().isEmpty());
}

TEST_F(DataloggerWindowTest, HandbooksOpenBesideTheExecutableOrSaySoWhenMissing)
{
    makeDatalogger();
    datalogger->OpenInterfaceHandbook();
    datalogger->OpenBuilderHandbook();
    // Compares the whole list, so the order of the two calls counts and an extra opening would
    // fail too.
    EXPECT_EQ(recordingShell().opened,
              (QStringList{besideExecutable(QStringLiteral("PDFHandbooks/NorvickInterface.pdf")),
                           besideExecutable(QStringLiteral("PDFHandbooks/NorvickBuilder.pdf"))}));
    EXPECT_TRUE(scriptedDialogs().shown.empty());

    // With the shell reporting failure, the same call has to end in one information box.
    recordingShell().openSucceeds = false;
    datalogger->OpenBuilderHandbook();
    EXPECT_EQ(scriptedDialogs().texts("information"), QStringList{"Cannot Locate Manual."});
}

// Relies on a test folder that holds no dps.txt. The boxes are what the user edits and the Default
// fields are what the window works with, so both are checked.
TEST_F(DataloggerWindowTest, DisplayFormatsDefaultWithoutTheFile)
{
    makeDatalogger();
    EXPECT_EQ(datalogger->ComboBox5->text(), QStringLiteral("0.0"));
    EXPECT_EQ(datalogger->ComboBox6->text(), QStringLiteral("0.000"));
    EXPECT_FALSE(datalogger->CheckBox3->checked());
    EXPECT_EQ(datalogger->DefaultTemperatureFormat, QStringLiteral("0.0"));
    EXPECT_EQ(datalogger->DefaultProbeFormat, QStringLiteral("0.000"));
    EXPECT_FALSE(datalogger->UseDefaultFormats);
    // Only OK writes the file.
    EXPECT_FALSE(QFile::exists(besideExecutable(QStringLiteral("dps.txt"))));
}

TEST_F(DataloggerWindowTest, DisplayFormatsComeFromTheFileAndOkWritesItBack)
{
    const QString path = besideExecutable(QStringLiteral("dps.txt"));
    // The lines are, in order, the temperature format, the probe format and the switch for using
    // them, where 1 means on.
    writeFile(path, "0.00\r\n0.0000\r\n1\r\n");
    auto* readout = window(FakeReadoutClass, 3, QStringLiteral("COM1"), QStringLiteral("Label2"));
    readout->addRow(QStringLiteral("A0"), QStringLiteral("1.23456"), QStringLiteral("Ohms"));
    makeDatalogger();
    EXPECT_EQ(datalogger->DefaultTemperatureFormat, QStringLiteral("0.00"));
    EXPECT_EQ(datalogger->DefaultProbeFormat, QStringLiteral("0.0000"));
    EXPECT_TRUE(datalogger->UseDefaultFormats);
    datalogger->CollectDeviceReadings();
    // A reading in Ohms takes the probe format, so "0.0000" turns 1.23456 into 1.2346.
    EXPECT_EQ(datalogger->DataGrid->cells(1, 1), QStringLiteral("1.2346"));

    datalogger->ComboBox5->setText(QStringLiteral("0.000"));
    datalogger->ComboBox6->setText(QStringLiteral("0.00000"));
    datalogger->CheckBox3->setChecked(false);
    datalogger->Button6Click();   // Cancel: back to the file
    EXPECT_EQ(datalogger->ComboBox5->text(), QStringLiteral("0.00"));
    EXPECT_TRUE(datalogger->CheckBox3->checked());

    // Cancel dropped the first edits, so the same ones are made again and the two buttons can be
    // compared on equal input.
    datalogger->ComboBox5->setText(QStringLiteral("0.000"));
    datalogger->ComboBox6->setText(QStringLiteral("0.00000"));
    datalogger->CheckBox3->setChecked(false);
    datalogger->Button4Click();
    // Compared byte for byte: CRLF follows the last line as well, and the cleared check box is
    // stored as 0.
    EXPECT_EQ(readFile(path), QByteArray("0.000\r\n0.00000\r\n0\r\n"));
    EXPECT_EQ(datalogger->DefaultProbeFormat, QStringLiteral("0.00000"));
    EXPECT_FALSE(datalogger->UseDefaultFormats);
}

TEST_F(DataloggerWindowTest, AShortFileKeepsTheDefaultsOfTheLinesItLacks)
{
    // Only the first of the three lines is there, so the probe format stays at "0.000" and the
    // switch stays off.
    writeFile(besideExecutable(QStringLiteral("dps.txt")), "0.00\r\n");
    makeDatalogger();
    EXPECT_EQ(datalogger->DefaultTemperatureFormat, QStringLiteral("0.00"));
    EXPECT_EQ(datalogger->DefaultProbeFormat, QStringLiteral("0.000"));
    EXPECT_FALSE(datalogger->UseDefaultFormats);
}

TEST_F(DataloggerWindowTest, ALineThatIsNotAPatternOfTheBoxesKeepsItsDefault)
{
    // The first row has the default unit of degrees and takes the temperature format; the second
    // is in Ohms and takes the probe format. One collection therefore tests both lines of the
    // file.
    auto* readout = window(FakeReadoutClass, 3, QStringLiteral("COM1"), QStringLiteral("Label2"));
    readout->addRow(QStringLiteral("A0"), QStringLiteral("21.456"));
    readout->addRow(QStringLiteral("B0"), QStringLiteral("100.12345"), QStringLiteral("Ohms"));
    // Each line is judged by itself. A byte order mark spoils only the first line, so that case
    // keeps "0.0" but still takes "0.0000" for the probe. A space before or after a pattern also
    // makes it unknown, as lines aren't trimmed, while bare line feeds are accepted as line ends.
    // The third line is 1 throughout, so the formats are in use in each case.
    const struct {
        QByteArray file;
        const char* temperature;
        const char* probe;
    } cases[] = {
        {"abc\r\nxyz\r\n1\r\n", "0.0", "0.000"},
        {"\xEF\xBB\xBF" "0.00\r\n0.0000\r\n1\r\n", "0.0", "0.0000"},
        {"0.00000000\r\n#0.00\r\n1\r\n", "0.0", "0.000"},   // the channel box's eight decimals are not offered here
        {"0.00 \r\n 0.0000\r\n1\r\n", "0.0", "0.000"},
        {"0.00\n0.0000\n1\n", "0.00", "0.0000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        writeFile(besideExecutable(QStringLiteral("dps.txt")), c.file);
        makeDatalogger();
        EXPECT_EQ(datalogger->ComboBox5->text(), QString::fromLatin1(c.temperature));
        EXPECT_EQ(datalogger->DefaultTemperatureFormat, QString::fromLatin1(c.temperature));
        EXPECT_EQ(datalogger->DefaultProbeFormat, QString::fromLatin1(c.probe));
        // If the formats were not in use, the cell checks below would say nothing about which
        // pattern was chosen.
        ASSERT_TRUE(datalogger->UseDefaultFormats);
        // The readings are shown, and logged, as numbers.
        datalogger->CollectDeviceReadings();
        // In the first case 21.456 through "0.0" gives 21.5, and 100.12345 through "0.000" gives
        // 100.123. Using formatNumber for the expected text leaves the choice of pattern as the
        // thing being tested.
        EXPECT_EQ(datalogger->DataGrid->cells(1, 1), formatNumber(QString::fromLatin1(c.temperature), 21.456));
        EXPECT_EQ(datalogger->DataGrid->cells(1, 2), formatNumber(QString::fromLatin1(c.probe), 100.12345));
        // The file is read during construction, so the next case needs a new window, and this one
        // must not stay in the frame beside it.
        delete datalogger;
    }
}

TEST_F(DataloggerWindowTest, ADisplayFormatsFileThatIsNoRegularFileGivesTheDefaults)
{
    const QString path = besideExecutable(QStringLiteral("dps.txt"));
    // Builds a new window for each kind of file and deletes it, so that each check goes through
    // the constructor's reading again.
    const auto expectDefaults = [this] {
        makeDatalogger();
        EXPECT_EQ(datalogger->DefaultTemperatureFormat, QStringLiteral("0.0"));
        EXPECT_EQ(datalogger->DefaultProbeFormat, QStringLiteral("0.000"));
        EXPECT_FALSE(datalogger->UseDefaultFormats);
        delete datalogger;
    };
    // Opening a FIFO for reading normally waits for a writer, and there is none here, so a plain
    // open would hang the test.
    ASSERT_TRUE(makeFifo(path));
    expectDefaults();
    // The name has to be free again before the folder and then the link can be made under it.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir(testExecutableFolder()).mkdir(QStringLiteral("dps.txt")));
    expectDefaults();
    ASSERT_TRUE(QDir(testExecutableFolder()).rmdir(QStringLiteral("dps.txt")));
    // Reading /dev/zero never reaches an end or a line break. The path itself is a link, so the
    // kind of file has to be judged by the target.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path));
    expectDefaults();
    // Covers all three windows: falling back to the defaults must not bring up a message.
    EXPECT_TRUE(scriptedDialogs().texts().isEmpty());
}

TEST_F(DataloggerWindowTest, TheDeviceTypeIsChosenFromTheListAndTypingIsIgnored)
{
    auto* readout = window(FakeReadoutClass, 3, QStringLiteral("COM1"), QStringLiteral("Label2"));
    readout->addRow(QStringLiteral("A0"), QStringLiteral("1"));
    readout->addRow(QStringLiteral("B0"), QStringLiteral("2"));
    makeDatalogger();
    datalogger->show();
    datalogger->PageControl1->setActivePage(datalogger->TabSheet8);
    StringGrid* grid = datalogger->StringGrid1;

    // The handler is given pixels and must find the cell from them. Column 2 holds the device
    // type, and row 2 is the second of the two channels.
    const QPoint typeCell = grid->cellRect(2, 2).center();
    datalogger->StringGrid1MouseUp(Qt::LeftButton, Qt::NoModifier, typeCell.x(), typeCell.y());
    EXPECT_TRUE(datalogger->ComboBox3->visible());
    EXPECT_TRUE(datalogger->Button5->visible());
    // The key is passed by reference, and setting it to null is how the handler swallows it.
    QChar typed('x');
    datalogger->StringGrid1KeyPress(typed);
    EXPECT_TRUE(typed.isNull());

    datalogger->ComboBox3->setText(QStringLiteral("Thermistor"));
    // Button5 copies the text of the box into the cell chosen by the mouse and then hides the box.
    datalogger->Button5Click();
    EXPECT_EQ(grid->cells(2, 2), QStringLiteral("Thermistor"));
    EXPECT_FALSE(datalogger->ComboBox3->visible());

    // Column 1 is the serial number, which is typed freely: the box stays hidden and the key comes
    // back unchanged.
    const QPoint serialCell = grid->cellRect(1, 1).center();
    datalogger->StringGrid1MouseUp(Qt::LeftButton, Qt::NoModifier, serialCell.x(), serialCell.y());
    EXPECT_FALSE(datalogger->ComboBox3->visible());
    typed = QLatin1Char('7');
    datalogger->StringGrid1KeyPress(typed);
    EXPECT_EQ(typed, QLatin1Char('7'));
}

TEST_F(DataloggerWindowTest, PaintingTheGridsChangesNothingAndOpensNoBox)
{
    auto* readout = window(FakeReadoutClass, 3, QStringLiteral("COM1"), QStringLiteral("Label2"));
    // "Open" is no number, and this row becomes channel 1, the reference chosen below, which is
    // what leads to "Invalid Reference".
    readout->addRow(QStringLiteral("A0"), QStringLiteral("Open"));
    readout->addRow(QStringLiteral("B0"), QStringLiteral("2"));
    readout->CurrentRowLabel->setCaption(QStringLiteral("0"));
    makeDatalogger();
    // Set before collecting, so that the collection judges this channel and sets Panel15 before
    // the snapshot is taken.
    datalogger->ReferenceChannel = 1;
    datalogger->CollectDeviceReadings();
    datalogger->show();
    QStringList before;
    for (int row = 0; row < datalogger->DataGrid->rowCount(); ++row)
        for (int col = 0; col < 9; ++col)
            before << datalogger->DataGrid->cells(col, row);
    const QString panel15 = datalogger->Panel15->caption();

    for (TabSheet* page : {datalogger->TabSheet1, datalogger->TabSheet2, datalogger->TabSheet3,
                           datalogger->TabSheet8}) {
        // Each page is made active first so that its grids are really drawn; grab then paints at
        // once, without waiting for the event loop.
        datalogger->PageControl1->setActivePage(page);
        (void)datalogger->grab();
    }
    QStringList after;
    for (int row = 0; row < datalogger->DataGrid->rowCount(); ++row)
        for (int col = 0; col < 9; ++col)
            after << datalogger->DataGrid->cells(col, row);
    EXPECT_EQ(after, before);
    EXPECT_EQ(datalogger->Panel15->caption(), panel15);
    // Makes sure the window was in the error state while it was painted; with a valid reference
    // the test would miss a message raised by drawing.
    EXPECT_EQ(panel15, QStringLiteral("Invalid Reference"));
    EXPECT_TRUE(scriptedDialogs().shown.empty());
}

TEST_F(DataloggerWindowTest, RunDataShowsTheRecordOfTheSelectedChannel)
{
    makeDatalogger();
    datalogger->show();
    // InfoGrid sits on a page within a page, so both levels have to be active before it can be
    // drawn.
    datalogger->PageControl1->setActivePage(datalogger->TabSheet2);
    datalogger->PageControl2->setActivePage(datalogger->TabSheet6);
    // Before the first Start there are no records and nothing is drawn.
    (void)datalogger->InfoGrid->grab();

    ChannelResultRecord record;
    record.channelName = QStringLiteral("1 Bath  Proc Var COM3");
    // Marks the run states with -1, after which only index 0 gets a real state; this gives the
    // drawing one row of each kind to tell apart.
    record.runStates.fill(-1);
    record.runStates[0] = 2;
    record.channelReadings[0] = QStringLiteral("25.01");
    // Records and tabs match by position, so there are two of each, and selecting tab 1 shows the
    // second record.
    datalogger->ChannelRecords = {record, record};
    datalogger->setRunDataTabs({QStringLiteral("1 Bath  Proc Var COM3"), QStringLiteral("2 Bath  Proc Var COM4")});
    EXPECT_EQ(datalogger->TabControl1->page(1)->caption(), QStringLiteral("2 Bath  Proc Var COM4"));
    datalogger->TabControl1->setActivePageIndex(1);
    datalogger->TabControl1Change();
    // Grabs the viewport and not the whole grid, because cellRect counts from the viewport's
    // corner and a border would shift the pixels.
    const QImage image = datalogger->InfoGrid->viewport()->grab().toImage();
    const QRect newest = datalogger->InfoGrid->cellRect(2, 1);
    const QRect older = datalogger->InfoGrid->cellRect(2, 2);
    // Index 0 is the newest entry and is drawn in row 1, where state 2 gives the green; row 2
    // shows index 1, whose -1 gives the grey.
    EXPECT_EQ(QColor(image.pixel(newest.center())), QColor(194, 244, 187));
    EXPECT_EQ(QColor(image.pixel(older.center())), QColor(234, 234, 234));
}

} // namespace
