/*
 * Checks how the reference standard page and ReferenceCoeffs.txt work together, and how raw
 * reference readings are converted. The window reads the file when it is made. OK checks the boxes
 * of the chosen standard, writes thirteen lines and loads them again, and CorrectReference then
 * converts with the loaded settings, not with what stands in the boxes. The file must therefore be
 * in place before makeDatalogger(). The last tests call ReadReferenceStandard and ConvertReference
 * without a window. Failed conversions give fixed negative values instead of NaN or infinity:
 * -2000 for ITS-90, -6000 for Callendar-Van Dusen and -5000 for results that are not finite.
 */
#include "datalogger_test_support.h"

#include "logger/reference_standard.h"
#include "platform/app_paths.h"
#include "platform/number_text.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <limits>

namespace {

using Member = Edit* TDataloggerWindow::*;
using Choice = RadioButton* TDataloggerWindow::*;

QString coeffsPath() { return besideExecutable(QStringLiteral("ReferenceCoeffs.txt")); }

// Every line gets a line end, the last one too. Latin-1 makes a character such as ± a single byte,
// which the ITS-90 serial in the save test relies on.
QByteArray crlfLines(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toLatin1() + "\r\n";
    return bytes;
}

// Call it before makeDatalogger(): a window that is already open does not notice the new file
// until it loads again.
void writeCoeffs(const QStringList& lines) { writeFile(coeffsPath(), crlfLines(lines)); }

// Polynomial A to D; every other line as the polynomial column has it.
QStringList polynomialFile(const QString& a, const QString& b, const QString& c, const QString& d)
{
    // The fifth line is the standard's code, the seventh the units, the eighth the mark that a
    // standard is in use and the ninth the serial. Polynomial and None share code 0, so only the
    // eighth line tells them apart.
    return {a, b, c, d, "0", "0", "1", "1", "SN 1", "0", "0", "0", "0"};
}

QStringList its90File(const QString& rwtp)
{
    // Code 9 selects ITS-90 and the eleventh line holds the resistance at the water triple point.
    // The deviation coefficients are all 0, so the ratio to that resistance alone decides the
    // temperature.
    return {"0", "0", "0", "0", "9", "0", "1", "1", "SPRT 9", "0", rwtp, "0", "0"};
}

class ReferenceStandardPageTest : public DataloggerTest {
protected:
    // Chooses a standard and types into its boxes, without pressing OK.
    void enter(Choice choice, const QList<std::pair<Member, QString>>& typed, int type = -1, int units = -1)
    {
        (datalogger->*choice)->setChecked(true);
        for (const auto& [member, text] : typed)
            (datalogger->*member)->setText(text);
        if (type >= 0)
            datalogger->ComboBox7->setItemIndex(type);
        if (units >= 0)
            datalogger->ComboBox8->setItemIndex(units);
    }

    QStringList shownInformation() const { return scriptedDialogs().texts(QStringLiteral("information")); }
};

// ---- the page and the settings file

TEST_F(ReferenceStandardPageTest, PageStartsAtNoneWithTheDesignedBoxes)
{
    makeDatalogger();
    TDataloggerWindow& w = *datalogger;
    EXPECT_EQ(w.GroupBox12->caption(), QStringLiteral("Reference Temperature Conversion"));
    EXPECT_TRUE(w.RadioButton1->checked());
    EXPECT_EQ(w.ComboBox7->items(),
              (QStringList{"Type B Thermocouple", "Type E Thermocouple", "Type J Thermocouple", "Type K Thermocouple",
                           "Type N Thermocouple", "Type R Thermocouple", "Type S Thermocouple",
                           "Type T Thermocouple"}));
    EXPECT_EQ(w.ComboBox7->itemIndex(), 0);
    EXPECT_EQ(w.ComboBox8->items(), (QStringList{"milliVolts", "Volts", "microVolts"}));
    EXPECT_EQ(w.ComboBox8->text(), QStringLiteral("Volts"));
    EXPECT_EQ(w.Edit21->text(), QStringLiteral("3609.5"));
    EXPECT_EQ(w.Edit24->text(), QStringLiteral("1"));
    EXPECT_EQ(w.StringGrid4->colCount(), 2);
    EXPECT_EQ(w.ThermocoupleInverseTable, thermocoupleInverseTable());
    // Type B at 0 mV converts to this same 98.423321 in the correction test, so index 0 of a row
    // is the constant term.
    EXPECT_EQ(w.ThermocoupleInverseTable[0][0], 98.423321);
    // With 0 as the constant and 1 as the linear term, this row gives back its input unchanged.
    EXPECT_EQ(w.ThermocoupleInverseTable[23], (std::array<double, 11>{0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    // The five buttons are one group.
    w.RadioButton3->setChecked(true);
    w.RadioButton5->setChecked(true);
    int checked = 0;
    for (RadioButton* button : {w.RadioButton1, w.RadioButton2, w.RadioButton3, w.RadioButton4, w.RadioButton5})
        checked += button->checked() ? 1 : 0;
    EXPECT_EQ(checked, 1);
    EXPECT_TRUE(w.RadioButton5->checked());
}

TEST_F(ReferenceStandardPageTest, OkWritesTheChosenStandardsColumnAndLoadingShowsIt)
{
    // The units set and the units shown are separate fields because None and ITS-90 write 1
    // whatever the box says: both are entered with 0 here and come back as Volts.
    struct Case {
        const char* name;
        Choice choice;
        QList<std::pair<Member, QString>> typed;
        int type;
        int units;
        QStringList lines;
        int shownUnits;
    };
    using W = TDataloggerWindow;
    // The thermocouple code is the list index plus one, so index 5 gives 6; ITS-90 is 9 and
    // Callendar-Van Dusen 10. Texts are saved as typed, such as "1.50" or " 0.013" with its space.
    // Edit33 and Edit34 go to the last two lines, and the resistance from Edit36 or Edit108 to the
    // eleventh.
    const QList<Case> cases{
        {"none", &W::RadioButton1, {{&W::Edit22, "5"}, {&W::Edit10, "SN-1"}}, -1, 0,
         {"0", "0", "1", "0", "0", "0", "1", "0", "SN-1", "0", "0", "0", "0"}, 1},
        {"polynomial", &W::RadioButton2,
         {{&W::Edit22, "1.5E-6"}, {&W::Edit23, "-2.5E-4"}, {&W::Edit24, "1.50"}, {&W::Edit25, " 0.013"},
          {&W::Edit10, "P 77"}},
         -1, 0, {"1.5E-6", "-2.5E-4", "1.50", " 0.013", "0", "0", "0", "1", "P 77", "0", "0", "0", "0"}, 0},
        {"thermocouple", &W::RadioButton3,
         {{&W::Edit26, "3.1"}, {&W::Edit27, "-0.02"}, {&W::Edit28, "4E-6"}, {&W::Edit10, "TC 5"}}, 5, 2,
         {"3.1", "-0.02", "4E-6", "0", "6", "0", "2", "1", "TC 5", "0", "0", "0", "0"}, 2},
        {"ITS-90", &W::RadioButton4,
         {{&W::Edit29, "-1.2E-4"}, {&W::Edit30, "2E-5"}, {&W::Edit31, "7"}, {&W::Edit32, "3E-7"},
          {&W::Edit33, "-1.5E-4"}, {&W::Edit34, "1E-5"}, {&W::Edit35, "3.37"}, {&W::Edit36, "25.4991"},
          {&W::Edit10, "SPRT \u00B01"}},
         -1, 0,
         {"-1.2E-4", "2E-5", "7", "3E-7", "9", "0", "1", "1", "SPRT \u00B01", "3.37", "25.4991", "-1.5E-4", "1E-5"},
         1},
        {"Callendar-Van Dusen", &W::RadioButton5,
         {{&W::Edit110, "3.9083E-3"}, {&W::Edit111, "-5.775E-7"}, {&W::Edit112, "-4.183E-12"},
          {&W::Edit108, "100.02"}, {&W::Edit10, "PRT 3"}},
         -1, 2,
         {"3.9083E-3", "-5.775E-7", "-4.183E-12", "0", "10", "0", "2", "1", "PRT 3", "0", "100.02", "0", "0"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetTestDoubles();
        makeDatalogger();
        enter(c.choice, c.typed, c.type, c.units);
        ASSERT_TRUE(datalogger->SaveReferenceStandard());
        EXPECT_EQ(readFile(coeffsPath()), crlfLines(c.lines));

        // Run twice for each case: on the window that saved, and on a new one that can know the
        // values only from the file.
        const auto showsTheSaved = [&](const TDataloggerWindow& w) {
            EXPECT_TRUE((w.*c.choice)->checked());
            for (const auto& [member, text] : c.typed) {
                // "None" saves no coefficients: its boxes load cleared.
                const QString expected = c.choice == &W::RadioButton1 && member != &W::Edit10 ? "0" : text;
                EXPECT_EQ((w.*member)->text(), expected) << (w.*member)->name().toStdString();
            }
            if (c.type >= 0) {
                EXPECT_EQ(w.ComboBox7->itemIndex(), c.type);
            }
            EXPECT_EQ(w.ComboBox8->itemIndex(), c.shownUnits);
            // These are the first four lines of the file as text. For ITS-90 they leave out the
            // boxes saved in lines ten to thirteen.
            EXPECT_EQ(w.ReferenceCoefficientTexts, c.lines.mid(0, 4));
            EXPECT_EQ(w.ReferenceStandardCode, c.lines[4].toInt());
            EXPECT_EQ(w.ReferenceUnitsCode, c.lines[6].toInt());
        };
        // The click saves and then loads the page again, which is how the 5 typed under None turns
        // into 0.
        datalogger->Button1Click();
        showsTheSaved(*datalogger);

        delete datalogger;
        makeDatalogger();
        showsTheSaved(*datalogger);
        EXPECT_TRUE(scriptedDialogs().shown.empty());
        delete datalogger;
    }
}

TEST_F(ReferenceStandardPageTest, LineEightOtherThanOneLoadsNone)
{
    // The line has to be exactly "1": with a space after it, it no longer counts.
    for (const QString& line8 : {QStringLiteral("0"), QString(), QStringLiteral("1 "), QStringLiteral("2")}) {
        SCOPED_TRACE(line8.toStdString());
        resetTestDoubles();
        QStringList lines = its90File(QStringLiteral("25.5"));
        lines[7] = line8;
        writeCoeffs(lines);
        makeDatalogger();
        EXPECT_TRUE(datalogger->RadioButton1->checked());
        // The resistance of 25.5 in the file is not shown, as None loads its own values into the
        // coefficient boxes. The serial below still comes from the file.
        EXPECT_EQ(datalogger->Edit36->text(), QStringLiteral("0"));
        EXPECT_EQ(datalogger->Edit10->text(), QStringLiteral("SPRT 9"));
        EXPECT_EQ(datalogger->CorrectReference(25.5), 25.5);
        // The code keeps the 9 from the file although None is in effect, so it must not be used to
        // tell which standard converts.
        EXPECT_EQ(datalogger->ReferenceStandardCode, 9);
        delete datalogger;
    }
}

TEST_F(ReferenceStandardPageTest, MissingFileIsRecreatedWithTheNoneColumnAndItsValues)
{
    makeDatalogger();
    // The third line is 1 because the None column is the polynomial that returns its input: 0, 0,
    // 1, 0 gives x.
    EXPECT_EQ(readFile(coeffsPath()), QByteArray("0\r\n0\r\n1\r\n0\r\n0\r\n0\r\n1\r\n0\r\n\r\n0\r\n0\r\n0\r\n0\r\n"));
    EXPECT_TRUE(scriptedDialogs().shown.empty());
    EXPECT_EQ(datalogger->ReferenceInEffect.kind, ReferenceStandardKind::None);
    EXPECT_EQ(datalogger->ReferenceInEffect.ReferenceCoefficients, (std::array<double, 4>{0, 0, 1, 0}));
    EXPECT_EQ(datalogger->ReferenceCoefficientTexts, (QStringList{"0", "0", "1", "0"}));
    EXPECT_EQ(datalogger->ReferenceStandardCode, 0);
    EXPECT_EQ(datalogger->ReferenceUnitsCode, 1);
    EXPECT_TRUE(datalogger->RadioButton1->checked());
}

TEST_F(ReferenceStandardPageTest, UnparsableCoefficientLineLoadsItsDefaultAndSaysWhich)
{
    // A = 0.5, B = 0.25, C = 2, D = 1 at x = 2: 4 + 1 + 4 + 1.
    struct Case {
        int line;
        const char* message;
        double correctedAt2;
    };
    // Without the bad line the result is 10. A, B and D fall back to 0 and drop their term: 10 - 4
    // = 6, 10 - 1 = 9 and 10 - 1 = 9. C falls back to 1, so its term shrinks from 4 to 2 and
    // leaves 8.
    const QList<Case> cases{{0, "Invalid Coefficient A", 6.0},
                            {1, "Invalid Coefficient B", 9.0},
                            {2, "Invalid Coefficient C", 8.0},
                            {3, "Invalid Coefficient D", 9.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        resetTestDoubles();
        QStringList lines = polynomialFile("0.5", "0.25", "2", "1");
        lines[c.line] = QStringLiteral("abc");
        writeCoeffs(lines);
        makeDatalogger();
        EXPECT_EQ(shownInformation(), QStringList{c.message});
        EXPECT_TRUE(datalogger->RadioButton2->checked());
        EXPECT_EQ(datalogger->CorrectReference(2.0), c.correctedAt2);
        // Only the number falls back; the text list keeps what the file says.
        EXPECT_EQ(datalogger->ReferenceCoefficientTexts[c.line], QStringLiteral("abc"));
        delete datalogger;
    }
}

TEST_F(ReferenceStandardPageTest, RefusedBoxOnOkWritesNothingAndShowsTheSavedSettings)
{
    using W = TDataloggerWindow;
    struct Case {
        Choice choice;
        QList<std::pair<Member, QString>> typed;
        const char* message;
    };
    // The letters A to D are reused within ITS-90: Edit35 reports A and Edit36 reports B, while
    // Edit33 reports D. With both Edit36 and Edit34 wrong, the single message is D, so Edit34 is
    // checked first and the check stops at the first refusal.
    const QList<Case> cases{
        {&W::RadioButton2, {{&W::Edit25, "1,5"}}, "Invalid Coefficient D"},
        {&W::RadioButton3, {{&W::Edit27, ""}}, "Invalid Coefficient B"},
        {&W::RadioButton4, {{&W::Edit33, "x"}}, "Invalid Coefficient D"},
        {&W::RadioButton4, {{&W::Edit35, "x"}}, "Invalid Coefficient A"},
        {&W::RadioButton4, {{&W::Edit36, "x"}}, "Invalid Coefficient B"},
        {&W::RadioButton4, {{&W::Edit36, "x"}, {&W::Edit34, "y"}}, "Invalid Coefficient D"},
        {&W::RadioButton5, {{&W::Edit112, "1e"}}, "Invalid Coefficient C"},
        {&W::RadioButton5, {{&W::Edit108, "Ro"}}, "Invalid Coefficient D"},
    };
    // C = 2 differs from the None default of 1, so the checks below can tell the saved settings
    // from a fallback.
    const QByteArray saved = crlfLines(polynomialFile("0", "0", "2", "0"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        resetTestDoubles();
        writeFile(coeffsPath(), saved);
        makeDatalogger();
        enter(c.choice, c.typed);
        datalogger->Button1Click();
        EXPECT_EQ(scriptedDialogs().texts(), QStringList{c.message});
        EXPECT_EQ(readFile(coeffsPath()), saved);
        // The refusal loads the file again, so the page leaves the standard that was being entered
        // and the refused text is gone.
        EXPECT_TRUE(datalogger->RadioButton2->checked());
        EXPECT_EQ(datalogger->Edit24->text(), QStringLiteral("2"));
        for (const auto& typed : c.typed)
            EXPECT_EQ((datalogger->*typed.first)->text(), QStringLiteral("0"));
        // Still the saved polynomial: 2 * 3 = 6.
        EXPECT_EQ(datalogger->CorrectReference(3.0), 6.0);

        // The click has put the saved texts back, so the bad ones are entered again for the direct
        // call. The dialogs are cleared to count its message alone.
        enter(c.choice, c.typed);
        scriptedDialogs().clear();
        EXPECT_FALSE(datalogger->SaveReferenceStandard());
        EXPECT_EQ(scriptedDialogs().texts(), QStringList{c.message});
        delete datalogger;
    }
}

// ---- the correction

TEST_F(ReferenceStandardPageTest, CorrectsByEachStandardSavedOnThePage)
{
    using W = TDataloggerWindow;
    // Every box the conversion reads is typed, so what the page showed before does not count.
    struct Page {
        Choice choice;
        QList<std::pair<Member, QString>> typed;
        int type = -1;
        int units = -1;
    };
    // The three boxes are the deviation coefficients in microvolts; at 0 the plain conversion of
    // the type remains.
    const auto thermocouple = [](int type, int units, const QString& a = "0") {
        return Page{&W::RadioButton3, {{&W::Edit26, a}, {&W::Edit27, "0"}, {&W::Edit28, "0"}}, type, units};
    };
    const auto cvd = [](const QString& b, const QString& c) {
        return Page{&W::RadioButton5,
                    {{&W::Edit110, "3.9083E-3"}, {&W::Edit111, b}, {&W::Edit112, c}, {&W::Edit108, "100"}}};
    };
    const Page pt100 = cvd("-5.775E-7", "-4.183E-12");
    // Only the resistance at the water triple point varies, so the expected values follow from the
    // ratio of the raw reading to it.
    const auto sprt = [](const QString& rwtp) {
        return Page{&W::RadioButton4,
                    {{&W::Edit29, "0"}, {&W::Edit30, "0"}, {&W::Edit31, "0"}, {&W::Edit32, "0"}, {&W::Edit33, "0"},
                     {&W::Edit34, "0"}, {&W::Edit35, "0"}, {&W::Edit36, rwtp}}};
    };
    const auto polynomial = [](const QString& a, const QString& b, const QString& c, const QString& d) {
        return Page{&W::RadioButton2, {{&W::Edit22, a}, {&W::Edit23, b}, {&W::Edit24, c}, {&W::Edit25, d}}};
    };
    // Item indexes of the type box and the units box, in the order the first test lists them.
    constexpr int B = 0, K = 3, mV = 0, V = 1, uV = 2;
    const double kAt4096 = ThermocoupleToTemperature('K', 4.096);
    // Deviation of 10 µV/°C, taken once at the uncorrected temperature.
    const double kWithDeviation = ThermocoupleToTemperature('K', 4.096 - 10.0 * kAt4096 / 1000.0);

    struct Case {
        const char* name;
        Page page;
        double raw;
        double expected;
        double tolerance;
    };
    // The polynomial case is 0.001 * 1000 - 0.02 * 100 + 1.5 * 10 + 0.3 = 14.3. The three K cases
    // are one voltage, 4.096 mV, in three units. At ratio 1 ITS-90 gives the water triple point,
    // 0.01 °C, and the other two ratios give the zinc and mercury points. For Pt100, 100 * (1 +
    // 0.39083 - 0.005775) = 138.5055 ohms at 100 °C. A tolerance of 0 asks for the exact value.
    const QList<Case> cases{
        {"none", Page{&W::RadioButton1, {}}, 3609.5, 3609.5, 0},
        {"polynomial identity", polynomial("0", "0", "1", "0"), 3609.5, 3609.5, 0},
        {"polynomial", polynomial("0.001", "-0.02", "1.5", "0.3"), 10.0, 14.3, 1e-12},
        {"K in milliVolts", thermocouple(K, mV), 4.096, 99.963, 0.001},
        {"K in Volts", thermocouple(K, V), 0.004096, 99.963, 0.001},
        {"K in microVolts", thermocouple(K, uV), 4096.0, 99.963, 0.001},
        {"K with deviation", thermocouple(K, mV, "10"), 4.096, kWithDeviation, 1e-9},
        {"B at 0 mV", thermocouple(B, mV), 0.0, 98.423321, 1e-9},
        {"K beyond its span", thermocouple(K, mV), 60.0, ThermocoupleToTemperature('K', 60.0), 1e-9},
        {"ITS-90 at Rwtp", sprt("25.5"), 25.5, 0.01, 1e-6},
        {"ITS-90 above", sprt("25.5"), 25.5 * 2.56891868, 419.527, 0.001},
        {"ITS-90 below", sprt("25.5"), 25.5 * 0.84414211, -38.834, 0.001},
        {"ITS-90 R = 0", sprt("25.5"), 0.0, -2000.0, 0},
        {"ITS-90 Rwtp = 0", sprt("0"), 25.5, -2000.0, 0},
        {"CVD 100 °C", pt100, 138.5055, 100.0, 0.001},
        {"CVD -50 °C", pt100, 80.3063, -50.0, 0.001},
        {"CVD 0 °C", pt100, 100.0, 0.0, 1e-9},
        {"CVD B = 0", cvd("0", "0"), 110.0, -6000.0, 0},
    };
    // One window serves all the cases, so each case also has to replace the settings left by the
    // one before.
    makeDatalogger();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enter(c.page.choice, c.page.typed, c.page.type, c.page.units);
        datalogger->Button1Click();
        // A refused box would leave the previous settings in effect and the value check would then
        // mislead, so the test stops here.
        ASSERT_TRUE(scriptedDialogs().shown.empty());
        ASSERT_TRUE((datalogger->*c.page.choice)->checked());
        EXPECT_NEAR(datalogger->CorrectReference(c.raw), c.expected, c.tolerance);
    }
}

TEST_F(ReferenceStandardPageTest, TestCorrectionShowsTheGeneralTextOfTheCorrection)
{
    writeCoeffs(polynomialFile("0", "0", "2", "0.25"));
    makeDatalogger();
    datalogger->Button7->click();
    // The box starts at 3609.5, and 2 * 3609.5 + 0.25 = 7219.25.
    EXPECT_EQ(datalogger->Label73->caption(), QStringLiteral("7219.25"));

    datalogger->Edit21->setText(QStringLiteral("1E300"));
    datalogger->Button7Click();
    // The square of 1E300 is beyond a double, and 0 times infinity is NaN. The evaluation
    // therefore must not form the powers on their own, even though A and B are 0.
    EXPECT_EQ(datalogger->Label73->caption(), QStringLiteral("2E300"));

    datalogger->Edit21->setText(QStringLiteral("abc"));
    datalogger->Button7Click();
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("error")).size(), 1);
    // A text that is no number ends the click with one error and leaves the last result standing.
    EXPECT_EQ(datalogger->Label73->caption(), QStringLiteral("2E300"));
}

TEST_F(ReferenceStandardPageTest, Its90MarksTheReferenceRowCelsiusOnlyWithAReferenceChannel)
{
    writeCoeffs(its90File(QStringLiteral("25.5")));
    makeDatalogger();
    datalogger->Edit21->setText(QStringLiteral("25.5"));

    // With 0 there is no reference row to mark: the conversion still runs, and neither the heading
    // in row 0 nor the cell of channel 1 changes.
    datalogger->ReferenceChannel = 0;
    datalogger->Button7Click();
    EXPECT_NEAR(parseNumberOr(datalogger->Label73->caption(), 0), 0.01, 1e-6);
    EXPECT_EQ(cell(2, 0), QStringLiteral("Units"));
    EXPECT_EQ(cell(2, 1), QString());

    // Row 1 of the grid is channel 1, so its units cell is the one that takes the mark.
    datalogger->ReferenceChannel = 1;
    datalogger->Button7Click();
    EXPECT_EQ(cell(2, 1), QStringLiteral("Cel"));

    // Another standard leaves the units cell alone.
    delete datalogger;
    writeCoeffs(polynomialFile("0", "0", "1", "0"));
    makeDatalogger();
    datalogger->ReferenceChannel = 1;
    datalogger->Button7Click();
    EXPECT_EQ(cell(2, 1), QString());
}

TEST_F(ReferenceStandardPageTest, StandardAndCoefficientsTakeEffectTogetherAtOk)
{
    writeCoeffs(polynomialFile("0", "0", "2", "0"));
    makeDatalogger();
    TDataloggerWindow& w = *datalogger;
    ASSERT_EQ(w.CorrectReference(10.0), 20.0);

    // Typed and chosen, not saved: nothing changes, the test conversion included.
    w.Edit24->setText(QStringLiteral("3"));
    // A value of 30 here would mean that the box is read directly instead of the loaded settings.
    EXPECT_EQ(w.CorrectReference(10.0), 20.0);
    w.RadioButton4->setChecked(true);
    w.Edit36->setText(QStringLiteral("10"));
    EXPECT_EQ(w.CorrectReference(10.0), 20.0);
    w.Edit21->setText(QStringLiteral("10"));
    w.Button7Click();
    // The test button also uses the settings in effect: 2 * 10 = 20, not an ITS-90 result from the
    // unsaved boxes.
    EXPECT_EQ(w.Label73->caption(), QStringLiteral("20"));

    // This button drops what was typed by loading the saved file again.
    w.Button2->click();
    EXPECT_TRUE(w.RadioButton2->checked());
    EXPECT_EQ(w.Edit24->text(), QStringLiteral("2"));
    EXPECT_EQ(w.Edit36->text(), QStringLiteral("0"));

    w.Edit24->setText(QStringLiteral("3"));
    w.Button1->click();
    // Now the 3 is saved, and 3 * 10 = 30.
    EXPECT_EQ(w.CorrectReference(10.0), 30.0);

    // The same for the boxes the ITS-90 conversion reads.
    w.RadioButton4->setChecked(true);
    w.Edit36->setText(QStringLiteral("25.5"));
    w.Button1Click();
    const double atRwtp = w.CorrectReference(25.5);
    EXPECT_NEAR(atRwtp, 0.01, 1e-6);
    w.Edit36->setText(QStringLiteral("100"));
    w.Edit29->setText(QStringLiteral("0.5"));
    // With 100 as the resistance the ratio would fall from 1 to 0.255, so an equal result proves
    // that the new text was not read.
    EXPECT_EQ(w.CorrectReference(25.5), atRwtp);
    w.RadioButton1->setChecked(true);
    // Choosing None is not enough by itself; the reading passes unchanged only after the click
    // below.
    EXPECT_EQ(w.CorrectReference(25.5), atRwtp);
    w.Button1Click();
    EXPECT_EQ(w.CorrectReference(25.5), 25.5);
}

TEST_F(ReferenceStandardPageTest, UnitsCodeOutsideTheBoxFallsBackToVolts)
{
    // Code 4 is the item at index 3, type K. The units box has items 0 to 2, so 7 selects none of
    // them.
    writeCoeffs({"0", "0", "0", "0", "4", "0", "7", "1", "", "0", "0", "0", "0"});
    makeDatalogger();
    EXPECT_TRUE(datalogger->RadioButton3->checked());
    EXPECT_EQ(datalogger->ComboBox7->itemIndex(), 3);
    EXPECT_EQ(datalogger->ComboBox8->text(), QStringLiteral("Volts"));
    // The code from the file is kept as it is; only the box and the conversion fall back.
    EXPECT_EQ(datalogger->ReferenceUnitsCode, 7);
    // Taken as Volts, 0.004096 is 4.096 mV, the voltage of the K cases above.
    EXPECT_NEAR(datalogger->CorrectReference(0.004096), 99.963, 0.001);
}

// ---- file failures

TEST_F(ReferenceStandardPageTest, UnreadableFileIsReportedAndNoneTakesEffect)
{
    // A folder with the file's name exists but cannot be opened as a file, so this is a failed
    // read and not the missing file that gets recreated.
    ASSERT_TRUE(QDir(testExecutableFolder()).mkdir(QStringLiteral("ReferenceCoeffs.txt")));
    makeDatalogger();
    const QStringList errors = scriptedDialogs().texts(QStringLiteral("error"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(coeffsPath()));
    EXPECT_TRUE(datalogger->RadioButton1->checked());
    EXPECT_EQ(datalogger->CorrectReference(5.0), 5.0);
    EXPECT_EQ(datalogger->ReferenceCoefficientTexts, (QStringList{"0", "0", "1", "0"}));
    // The folder is still there: the None values were not written over it.
    EXPECT_TRUE(QFileInfo(coeffsPath()).isDir());
}

TEST_F(ReferenceStandardPageTest, FailedWriteIsReportedLeavesNoFileAndKeepsWhatWasTyped)
{
    writeCoeffs(polynomialFile("0", "0", "2", "0"));
    makeDatalogger();
    const QString blocked = QDir(testExecutableFolder()).filePath(QStringLiteral("blocked"));
    ASSERT_TRUE(QDir().mkdir(blocked));
    // The file inside keeps the folder from being removed as empty, so the save cannot put its own
    // file in that place.
    ASSERT_TRUE(QFile::copy(coeffsPath(), QDir(blocked).filePath(QStringLiteral("keep.txt"))));
    // The path changes only after loading, so the polynomial with C = 2 is already in effect.
    datalogger->ReferenceCoeffsPath = blocked;
    datalogger->Edit24->setText(QStringLiteral("3"));
    // Listed before the click, so that a helper file left behind by the failed save would show as
    // a difference.
    const QStringList entriesBefore = QDir(testExecutableFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    datalogger->Button1Click();
    const QStringList errors = scriptedDialogs().texts(QStringLiteral("error"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Cannot create file \"") + blocked + QStringLiteral("\".")));
    // Unlike a refused box, a failed write does not load the page again, so the user can try once
    // more without typing.
    EXPECT_EQ(datalogger->Edit24->text(), QStringLiteral("3"));
    // The unsaved 3 has no effect: 2 * 10 = 20.
    EXPECT_EQ(datalogger->CorrectReference(10.0), 20.0);
    EXPECT_EQ(QDir(testExecutableFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), entriesBefore);
    EXPECT_EQ(QDir(blocked).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"keep.txt"});
    EXPECT_FALSE(datalogger->SaveReferenceStandard());
}

// ---- the conversion of the settings in effect

TEST(ReferenceConversion, NeverGivesNanOrInfinity)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const auto polynomial = [](double a, double b) {
        ReferenceStandardSettings s;
        s.kind = ReferenceStandardKind::Polynomial;
        s.ReferenceCoefficients = {a, b, 1.0, 0.0};
        return s;
    };
    const auto thermocouple = [](double c, int units) {
        ReferenceStandardSettings s;
        s.kind = ReferenceStandardKind::Thermocouple;
        s.thermocoupleType = 3;
        s.ReferenceCoefficients = {0.0, 0.0, c, 0.0};
        s.outputUnits = units;
        return s;
    };
    ReferenceStandardSettings none;
    ReferenceStandardSettings its90;
    its90.kind = ReferenceStandardKind::Its90;
    ReferenceStandardSettings cvd;
    cvd.kind = ReferenceStandardKind::CallendarVanDusen;

    struct Case {
        const char* name;
        ReferenceStandardSettings settings;
        double raw;
        double expected;
    };
    // A double ends near 1.8e308. In the first case 1e300 alone times 1e10 passes that, and in the
    // second, infinities of opposite sign would add up to NaN. For the deviation, 1e308 times
    // about 100 degrees is already too large, and 1e306 V becomes 1e309 mV. The last two cases
    // leave the coefficients at their defaults and give the value of their own standard, not
    // -5000.
    const QList<Case> cases{
        {"polynomial overflow", polynomial(1e300, 0.0), 1e10, -5000.0},
        {"polynomial infinity minus infinity", polynomial(1e308, -1e308), 1e5, -5000.0},
        {"deviation overflow", thermocouple(1e308, 0), 4.096, -5000.0},
        {"scaling overflow", thermocouple(0.0, 1), 1e306, -5000.0},
        {"no conversion of NaN", none, nan, -5000.0},
        {"no conversion of infinity", none, inf, -5000.0},
        {"ITS-90 without coefficients", its90, 25.5, -2000.0},
        {"Callendar-Van Dusen without coefficients", cvd, 100.0, -6000.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConvertReference(c.settings, c.raw), c.expected) << c.name;
}

TEST(ReferenceConversion, HandEditedResistanceLineFailsItsConversion)
{
    // The eleventh line has a comma where a point is expected. It gets no usable default
    // resistance, so the conversion fails visibly instead of giving a plausible temperature.
    QStringList its90 = {"0", "0", "0", "0", "9", "0", "1", "1", "", "0", "25,5", "0", "0"};
    EXPECT_EQ(ConvertReference(ReadReferenceStandard(its90).settings, 25.5), -2000.0);
    QStringList cvd = {"3.9083E-3", "-5.775E-7", "-4.183E-12", "0", "10", "0", "1", "1", "", "0", "", "0", "0"};
    EXPECT_EQ(ConvertReference(ReadReferenceStandard(cvd).settings, 100.0), -6000.0);
    // With only this line corrected the same coefficients work, and 138.5055 ohms is 100 °C again.
    cvd[10] = QStringLiteral("100");
    EXPECT_NEAR(ConvertReference(ReadReferenceStandard(cvd).settings, 138.5055), 100.0, 0.001);
}

TEST(ReferenceConversion, Its90LinesAcceptAPointWithADecimalComma)
{
    LocaleFormats comma;
    comma.decimalSeparator = QLatin1Char(',');
    // The formats are shared by the whole process, so they are set back right after reading,
    // before the check, and later tests parse with the defaults.
    setLocaleFormats(comma);
    const LoadedReferenceStandard loaded =
        ReadReferenceStandard({"0", "0", "0", "0", "9", "0", "1", "1", "", "0", "25.5", "0", "0"});
    setLocaleFormats(LocaleFormats{});
    EXPECT_NEAR(ConvertReference(loaded.settings, 25.5), 0.01, 1e-6);
}

} // namespace
