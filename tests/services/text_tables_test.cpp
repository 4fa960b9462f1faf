/*
 * Checks the texts that four global tables hold once their Init functions have run, and the
 * function that turns an executable path into the program's title. A text is found by its index
 * alone, so the tests pin chosen indices to exact wording: moving or rewording an entry breaks
 * them. The tables are shared between tests, so the fixture clears them first and each test then
 * calls Init for the tables it reads. The remaining checks cover filler entries, untouched current
 * texts and the length limit.
 */
#include "services/text_tables.h"

#include "support/test_environment.h"

#include <QCoreApplication>

namespace {

class TextTablesTest : public ProgramTest {
protected:
    // The base set-up runs first; the clearing after it keeps one test from passing on texts that
    // an earlier one filled in.
    void SetUp() override
    {
        ProgramTest::SetUp();
        ClearTextTables();
    }
};

// One table row: an index and the exact text due there. The texts are turned into QString with
// fromLatin1, which reads one character per byte, so a literal must stay within Latin-1.
struct Expected {
    int index;
    const char* text;
};

TEST_F(TextTablesTest, MessageTextsHoldTheDefaultsOtherWindowsRelyOn)
{
    InitMessageTexts();
    // Spacing, punctuation and the \r\n pairs are compared literally, so a change to one of these
    // texts in the table needs the same change here.
    const Expected expected[] = {
        {0, "You have a test running. If you add or remove any data channels you MUST re-start your test. "
            "Failure to do so may result in corruption of your test data."},
        {3, "Cannot load translation file, using English captions."},
        {4, "Are you sure you want to exit now?"},
        {8, "Please Connect Directly to a COM Port"},
        {11, "Your instrument interface has been loaded.\r\n\r\nPlease start each device and check that it is "
             "working OK before proceeding."},
        {12, "Sorry, there was a problem opening this file."},
        {14, "Serial Port cannot be opened."},
        {15, "Are you sure you wish to remove this instrument from the interface?"},
        {16, "Please enter valid numbers with maximum greater than minimum."},
        {27, "Please enter a valid number."},
        {29, "You will need to re-start your Vexa-7interface for changes to take effect."},
        {38, "is not a valid setpoint, please-enter."},
    };
    for (const Expected& e : expected) {
        // EXPECT_EQ lets the loop go on after a mismatch, and the streamed index tells which row
        // failed.
        EXPECT_EQ(MessageTexts[e.index].defaultText, QString::fromLatin1(e.text)) << e.index;
        // The same text is also fetched through the lookup function, which must agree with the
        // table entry.
        EXPECT_EQ(defaultMessageText(e.index), QString::fromLatin1(e.text)) << e.index;
    }
}

TEST_F(TextTablesTest, DynamicCaptionsHoldTheDefaultsOtherWindowsRelyOn)
{
    InitDynamicCaptions();
    const Expected expected[] = {
        {3, "Hide Tips"},
        {4, "Show Tips"},
        {5, "Drag and Drop devices from Device Pallet to connect"},
        {6, "Reference = "},
        {8, "No reference selected"},
        {9, "No setpoint selected"},
        {22, "No Devices Connected"},
        {42, "Curve-Fit THEN Convert"},
        {67, "Interface"},
        {68, "Remove"},
        {69, "Start"},
        {70, "Graph"},
        {73, "Comments"},
    };
    for (const Expected& e : expected)
        EXPECT_EQ(DynamicCaptions[e.index].defaultText, QString::fromLatin1(e.text)) << e.index;
}

TEST_F(TextTablesTest, PropertyCaptionsHoldTheDefaultsOtherWindowsRelyOn)
{
    InitPropertyCaptions();
    const Expected expected[] = {
        {0, "Setup"},
        {1, "Value"},
        {2, "Units"},
        {3, "Time"},
        {4, "Date"},
        {31, "Proc Var"},
        {32, "Setpoint"},
        {33, "Indicator"},
        {36, "Add Master Switchbox - Slave -PRT"},
    };
    for (const Expected& e : expected)
        EXPECT_EQ(PropertyCaptions[e.index].defaultText, QString::fromLatin1(e.text)) << e.index;
}

TEST_F(TextTablesTest, BalloonTipsHoldTheirTexts)
{
    InitBalloonTipTexts();
    // A balloon tip is a plain string, not an entry with a default and a current text, so it is
    // compared directly.
    EXPECT_EQ(BalloonTips[3], "Click here to open a \"Quorvel Temperature Data\" file, containing data from "
                              "previous test runs.");
    EXPECT_EQ(BalloonTips[19],
              "The temperature at which the bath/block will return once all setpoints have been completed. "
              "In order to save time, this could be the first setpoint of the next test.\r\n\r\nNOTE:  This "
              "will only happen if \"Park when test is finished\" is ticked.");
    EXPECT_EQ(BalloonTips[30], "Tick to apply coefficients A, B, C, and D in curve-fit.\r\n\r\n(No correction "
                               "will be applied if empty)");
}

// Unused indices hold a filler text, not an empty string, and each table has its own wording; the
// one for dynamic captions has no full stop. Giving one of these indices a real text means taking
// it out of the list here.
TEST_F(TextTablesTest, UnusedEntriesHoldTheFillerOfTheirTable)
{
    InitMessageTexts();
    InitDynamicCaptions();
    InitPropertyCaptions();
    InitBalloonTipTexts();
    for (int i : {1, 2, 39, 74})
        EXPECT_EQ(MessageTexts[i].defaultText, "Reserved for future dialogue messages.") << i;
    for (int i : {0, 1, 2, 15, 16, 74, 124})
        EXPECT_EQ(DynamicCaptions[i].defaultText, "Reserved for future dynamic captions") << i;
    for (int i : {37, 49})
        EXPECT_EQ(PropertyCaptions[i].defaultText, "Reserved for future property window captions.") << i;
    for (int i : {31, 49})
        EXPECT_EQ(BalloonTips[i], "Reserved for future balloon-tips.") << i;
    // The lookup function hands out the filler too, and does not treat an unused index as a
    // special case.
    EXPECT_EQ(defaultMessageText(74), "Reserved for future dialogue messages.");
}

// An entry has two texts, and Init may fill only defaultText. Balloon tips are left out because
// they have no current text.
TEST_F(TextTablesTest, FillingDefaultsLeavesCurrentTextsToTheTranslationFiles)
{
    InitMessageTexts();
    InitDynamicCaptions();
    InitPropertyCaptions();
    for (const TextEntry& e : MessageTexts)
        EXPECT_TRUE(e.current.isEmpty());
    for (const TextEntry& e : DynamicCaptions)
        EXPECT_TRUE(e.current.isEmpty());
    for (const TextEntry& e : PropertyCaptions)
        EXPECT_TRUE(e.current.isEmpty());
}

TEST_F(TextTablesTest, NoDefaultIsLongerThanALengthByteAllows)
{
    InitMessageTexts();
    InitDynamicCaptions();
    InitPropertyCaptions();
    InitBalloonTipTexts();
    // These loops walk whole tables, filler included, so a new text is covered without being
    // listed here. A text of exactly MaxTextLength still passes. QString::size counts UTF-16
    // units, which equals the byte count only while the text stays within a one-byte character
    // set.
    for (const TextEntry& e : MessageTexts)
        EXPECT_LE(e.defaultText.size(), MaxTextLength) << e.defaultText.toStdString();
    for (const TextEntry& e : DynamicCaptions)
        EXPECT_LE(e.defaultText.size(), MaxTextLength) << e.defaultText.toStdString();
    for (const TextEntry& e : PropertyCaptions)
        EXPECT_LE(e.defaultText.size(), MaxTextLength) << e.defaultText.toStdString();
    for (const QString& tip : BalloonTips)
        EXPECT_LE(tip.size(), MaxTextLength) << tip.toStdString();
}

TEST_F(TextTablesTest, DevicePaletteTipNamesTheExecutable)
{
    InitBalloonTipTexts();
    // The title comes from the path of the running test program, so the expected tip follows
    // whatever that program is called. Qt can give this path only while a QCoreApplication exists.
    const QString title = applicationTitleFor(QCoreApplication::applicationFilePath());
    EXPECT_EQ(BalloonTips[0],
              "The Device Palette\r\n\r\nInstruments supported by " + title
                  + " listed by manufacturer.\r\n\r\nDrag-and-drop the icon of your instrument onto one the "
                    "comports shown on the Connected Devices panel to which it is physically connected.");
}

// The directory and the last extension go, the first character stays as it is and the rest becomes
// lower case. So "KelMar" gives "Kelmar", while "kelmar" is not capitalised. Of "my.Tool.exe" only
// ".exe" is dropped, which leaves "my.tool".
TEST_F(TextTablesTest, ApplicationTitleIsTheExecutableNameInLowerCaseAfterItsFirstCharacter)
{
    const struct {
        const char* path;
        const char* title;
    } cases[] = {
        {"C:/Programs/Tesvara.exe", "Tesvara"},
        {"/opt/kelmar/TESVARA.EXE", "Tesvara"},
        {"kelmar", "kelmar"},
        {"/usr/bin/KelMar", "Kelmar"},
        {"/x/my.Tool.exe", "my.tool"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(applicationTitleFor(QString::fromLatin1(c.path)), QString::fromLatin1(c.title)) << c.path;
}

} // namespace
