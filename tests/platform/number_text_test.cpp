/*
 * Checks how numbers, dates and times become text and how text becomes numbers, under formats held
 * for the whole process. Tests set those formats, run tables of inputs through the conversion
 * functions and compare the results with exact expected text. The fixture installs the default
 * formats first and puts the earlier ones back afterwards, so a test may switch to a comma locale
 * midway and just end. A separate helper changes the C library's own numeric locale, to show that
 * the output follows the process's formats and not that setting.
 */
#include "platform/clock.h"
#include "platform/number_text.h"
#include "support/test_environment.h"

#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

// No thousands separator is set here, yet the grouping tests expect a dot between groups under
// these formats.
LocaleFormats commaLocale()
{
    LocaleFormats f;
    f.decimalSeparator = ',';
    // A slash in a date pattern stands for this character, so dd/mm/yy writes 4 March 2026 as
    // 04.03.26.
    f.dateSeparator = '.';
    f.timeSeparator = ':';
    f.shortDateFormat = "dd/mm/yy";
    // Minutes are nn, because mm means the month unless it follows an hour.
    f.longTimeFormat = "hh:nn:ss";
    return f;
}

// Every test starts from the default formats and leaves the process's formats
// as it found them.
class NumberTextTest : public ProgramTest {
protected:
    // The current formats must be read before the defaults go in, or TearDown would restore the
    // defaults instead of what the process had.
    void SetUp() override
    {
        ProgramTest::SetUp();
        saved_ = localeFormats();
        setLocaleFormats(LocaleFormats{});
    }
    // Runs after a failed assertion too, so a test that stops early in a comma locale does not
    // pass it on to the next one.
    void TearDown() override { setLocaleFormats(saved_); }

private:
    LocaleFormats saved_;
};

// Holds the C library's numeric locale at one whose decimal point is a comma, as the
// windowing library leaves it for a user whose environment asks for one. Built here
// from a definition of its numbers alone, so the test needs no installed locale.
class CommaNumericLocale {
public:
    // Writes the two source files, compiles them with localedef into the temporary folder, then
    // points the C library at that folder and selects the result. No step throws or asserts; the
    // outcome is kept in active_, which the test has to check.
    CommaNumericLocale()
    {
        const QString definition = folder_.filePath("comma.def");
        const QString charmap = folder_.filePath("comma.cm");
        // Decimal comma, dot between thousands, groups of three digits.
        write(definition, "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"<U002E>\"\n"
                          "grouping 3;3\nEND LC_NUMERIC\n");
        // The character map names just the four characters that the values above are made of:
        // comma, full stop, three and semicolon.
        write(charmap, "<comment_char> %\n<escape_char> /\n<code_set_name> COMMA-NUMBERS\n"
                       "<mb_cur_max> 1\n<mb_cur_min> 1\nCHARMAP\n<U002C> /x2c COMMA\n"
                       "<U002E> /x2e FULL STOP\n<U0033> /x33 DIGIT THREE\n<U003B> /x3b SEMICOLON\n"
                       "END CHARMAP\n");
        // Forced past the categories it leaves undefined; only its numbers are used.
        QProcess::execute("localedef", {"-c", "-f", charmap, "-i", definition, folder_.filePath("comma")});
        // A null name only asks for the current locale. The answer is copied into a string because
        // a later setlocale call may overwrite the buffer it points to.
        saved_ = std::setlocale(LC_NUMERIC, nullptr);
        savedPath_ = qgetenv("LOCPATH");
        // An unset variable and an empty one both read as an empty array, so this flag is what
        // tells the destructor whether to set or to unset it.
        hadPath_ = qEnvironmentVariableIsSet("LOCPATH");
        // The C library searches this folder for compiled locales, so it has to be set before the
        // locale is selected by name.
        qputenv("LOCPATH", QFile::encodeName(folder_.path()));
        // On failure setlocale returns null and leaves the locale as it was.
        active_ = std::setlocale(LC_NUMERIC, "comma") != nullptr;
    }
    // Puts the locale back before the members go, so the folder with the compiled files is deleted
    // only once the locale is no longer selected.
    ~CommaNumericLocale()
    {
        std::setlocale(LC_NUMERIC, saved_.c_str());
        if (hadPath_)
            qputenv("LOCPATH", savedPath_);
        else
            qunsetenv("LOCPATH");
    }
    bool active() const { return active_; }

private:
    // Writes the text up to its terminating zero. A file that cannot be opened is passed over
    // silently, and active() is what tells whether a locale came of it.
    static void write(const QString& path, const char* text)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    }

    QTemporaryDir folder_;
    std::string saved_;
    QByteArray savedPath_;
    bool hadPath_ = false;
    bool active_ = false;
};

// One value with its expected text for each of the two decimal separators.
struct NumberCase {
    double value;
    const char* dot;
    const char* comma;
};

struct PatternCase {
    const char* pattern;
    double value;
    const char* expected; // in the "." locale
};

} // namespace

// The general format keeps at most 15 significant digits and drops trailing zeros: 0.1 + 0.2 is
// held as slightly more than 0.3 but rounds to 0.3 at the 15th digit.
TEST_F(NumberTextTest, GeneralFormatInBothLocales)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Negative zero is written without its sign. 999999999999999.9 has 15 digits before the point,
    // but rounding carries it to 1E15 and so into exponent form.
    const NumberCase cases[] = {
        {0.0, "0", "0"},
        {-0.0, "0", "0"},
        {100.456, "100.456", "100,456"},
        {-0.5, "-0.5", "-0,5"},
        {25.5, "25.5", "25,5"},
        {-1000, "-1000", "-1000"},
        {253 / 10.0, "25.3", "25,3"},
        {0.1 + 0.2, "0.3", "0,3"},
        {2.0 / 3.0, "0.666666666666667", "0,666666666666667"},
        {1234567890.123456789, "1234567890.12346", "1234567890,12346"},
        // Exponent form from 1E15 on, and below 0.0001, decided after rounding to 15 digits.
        {1e14, "100000000000000", "100000000000000"},
        {999999999999999.0, "999999999999999", "999999999999999"},
        {1e15, "1E15", "1E15"},
        {999999999999999.9, "1E15", "1E15"},
        {1234567890123456.0, "1.23456789012346E15", "1,23456789012346E15"},
        {1e100, "1E100", "1E100"},
        {0.0001, "0.0001", "0,0001"},
        {0.000442615029219009, "0.000442615029219009", "0,000442615029219009"},
        {0.00009999999999999995, "0.0001", "0,0001"},
        {0.00009, "9E-5", "9E-5"},
        {0.0000442615029219009, "4.42615029219009E-5", "4,42615029219009E-5"},
        {1.5e-7, "1.5E-7", "1,5E-7"},
        {-1e-300, "-1E-300", "-1E-300"},
        {nan, "NAN", "NAN"},
        {inf, "INF", "INF"},
        {-inf, "-INF", "-INF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatGeneral(c.value), c.dot) << c.dot;
    // The same values run again with a decimal comma; whole numbers, NAN and INF must come out
    // unchanged, as they have no separator.
    setLocaleFormats(commaLocale());
    for (const auto& c : cases)
        EXPECT_EQ(formatGeneral(c.value), c.comma) << c.comma;
}

TEST_F(NumberTextTest, PatternsRoundHalfAwayFromZeroOnTheEighteenDigitValue)
{
    // A 0 in a pattern forces a digit, a # shows one only if it is needed: 0.## writes 1 as "1"
    // without a point, and #.00 writes 0.5 as ".50". The minus sign takes no digit place, so 0000
    // turns -12.5 into -0013. E+00 writes the sign of a positive exponent, E-00 leaves it out.
    const PatternCase cases[] = {
        {"0.00", 37.5, "37.50"},
        {"0.00", -1000, "-1000.00"},
        {"0.00", 0.125, "0.13"},  // exact half: away from zero
        {"0.00", -0.125, "-0.13"},
        {"0.00", 0.005, "0.01"},
        {"0.00", 25.675, "25.68"}, // held as 25.6750000000000007
        {"0.00", 2.675, "2.67"},   // held as 2.67499999999999982
        {"0.00", 129809.495, "129809.49"},
        {"0.00", 99.995, "100.00"}, // carry through every digit
        {"0.00", -0.001, "0.00"},   // no "-0.00"
        {"0", 0.5, "1"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0", 253, "253"},
        {"0000", 3750, "3750"},
        {"0000", 5, "0005"},
        {"0000", -12.5, "-0013"},
        {"0000", 12345, "12345"},
        {"0.0000000", 25.123456789, "25.1234568"},
        {"0.0000000", 0, "0.0000000"},
        {"0.0", 25, "25.0"},
        {"0.0", 253 / 10.0, "25.3"},
        {"0.0", 0.05, "0.1"},
        {"0.0", -0.04, "0.0"},
        {"00.00000", 5.5, "05.50000"},
        {"0000.00", 37.5, "0037.50"},
        {"0.000000", 1.0 / 3.0, "0.333333"},
        {"#0.0", 0.25, "0.3"},
        {"#.00", 0.5, ".50"},
        {"0.##", 1.5, "1.5"},
        {"0.##", 1, "1"},
        {"##0.0#", 1234.5, "1234.5"},
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0.00", 999.999, "1,000.00"},
        {"0.0' C'", 25.5, "25.5 C"},
        {"0.00E+00", 12345, "1.23E+04"},
        {"0.00E+00", 0.000123, "1.23E-04"},
        {"0.00E-00", 12345, "1.23E04"},
        {"0.00", 1e20, "1E20"}, // beyond 18 digits: general format
        {"", 25.5, "25.5"},
    };
    // The failure message carries pattern and value, since many rows share a pattern.
    for (const auto& c : cases)
        EXPECT_EQ(formatNumber(c.pattern, c.value), c.expected)
            << '"' << c.pattern << "\" " << c.value;
}

// Patterns are written with a dot and a comma whatever the locale; only the output takes the
// locale's separators, so "#,##0.00" gives 1.234.567,89 here.
TEST_F(NumberTextTest, PatternsWriteTheLocaleSeparators)
{
    setLocaleFormats(commaLocale());
    EXPECT_EQ(formatNumber("0.00", 2.5), "2,50");
    EXPECT_EQ(formatNumber("0.0", 25.5), "25,5");
    EXPECT_EQ(formatNumber("0000", 3750), "3750");
    EXPECT_EQ(formatNumber("#,##0.00", 1234567.891), "1.234.567,89");
}

TEST_F(NumberTextTest, ParsingAcceptsOnlyNumbersInTheLocaleForm)
{
    struct Accepted {
        const char* text;
        double value;
    };
    // Spaces around the number are allowed, and digits may be lacking on one side of the point.
    // 1e-400 is too small for a double and is accepted as 0.
    const Accepted dotAccepted[] = {
        {"25.5", 25.5},    {" 25.5  ", 25.5}, {"-0.5", -0.5},  {"+3", 3},       {"007", 7},
        {"1.", 1},         {".5", 0.5},       {"1e3", 1000},   {"1.5E-7", 1.5e-7}, {"-1.5e+2", -150},
        {"1e-400", 0},
    };
    // Tab and carriage return are not skipped as spaces are, and grouped digits are refused. 1e400
    // overflows a double and is refused, unlike the underflow above. INF and NAN are refused
    // although formatGeneral writes them, so those texts cannot be read back.
    const char* const dotRefused[] = {"",   " ",   "abc", "1.2.3", ".",   "-",    "1e",    "1e+", "25.5x",
                                      "0x10", "1,5", "1 000", "\t1",   "1\r", "1e400", "INF", "NAN", "--1"};
    for (const auto& c : dotAccepted) {
        // No row expects -99, so a parse that reports success without storing its result is
        // caught.
        double v = -99;
        EXPECT_TRUE(parseNumber(c.text, v)) << '"' << c.text << '"';
        EXPECT_DOUBLE_EQ(v, c.value) << '"' << c.text << '"';
    }
    for (const char* text : dotRefused) {
        double v = -99;
        EXPECT_FALSE(parseNumber(text, v)) << '"' << text << '"';
    }

    setLocaleFormats(commaLocale());
    const Accepted commaAccepted[] = {{"25,5", 25.5}, {" -0,5 ", -0.5}, {",5", 0.5}, {"1,5E-7", 1.5e-7}};
    // The dot is not taken for a thousands separator: "25.5" is refused here and not read as 255.
    const char* const commaRefused[] = {"25.5", ".", ",", "1,2,3", "1.5"};
    for (const auto& c : commaAccepted) {
        double v = -99;
        EXPECT_TRUE(parseNumber(c.text, v)) << '"' << c.text << '"';
        EXPECT_DOUBLE_EQ(v, c.value) << '"' << c.text << '"';
    }
    for (const char* text : commaRefused) {
        double v = -99;
        EXPECT_FALSE(parseNumber(text, v)) << '"' << text << '"';
    }
    // The fallback comes back only for refused text, as the second call shows with a dot under
    // comma formats.
    EXPECT_EQ(parseNumberOr("25,5", -1000), 25.5);
    EXPECT_EQ(parseNumberOr("25.5", -1000), -1000);
}

TEST_F(NumberTextTest, DateTimePatterns)
{
    // Wednesday 4 March 2026, 09:05:07.045
    const double morning = dayCountFromDateTime(2026, 3, 4, 9, 5, 7, 45);
    // An hour past noon, so the 24-hour and 12-hour forms differ: 21:30 against 9:30 PM.
    const double evening = dayCountFromDateTime(2026, 3, 4, 21, 30, 0);
    struct DateCase {
        const char* pattern;
        double when;
        const char* expected;
    };
    // With one-digit day, month, hour, minute and second, doubled letters show their padding: d
    // gives 4 and dd gives 04. Text in single or double quotes is copied as it stands. Both ampm
    // and am/pm turn h into the 12-hour clock.
    const DateCase cases[] = {
        {"yyyy", morning, "2026"},
        {"yy", morning, "26"},
        {"mmmm", morning, "March"},
        {"mmm", morning, "Mar"},
        {"mm", morning, "03"},
        {"m", morning, "3"},
        {"dddd", morning, "Wednesday"},
        {"dd", morning, "04"},
        {"d", morning, "4"},
        {"hh", morning, "09"},
        {"h", morning, "9"},
        {"nn", morning, "05"},
        {"n", morning, "5"},
        {"ss", morning, "07"},
        {"s", morning, "7"},
        {"zzz", morning, "045"},
        {"hh:nn:ss", morning, "09:05:07"},
        {"hh:mm", morning, "09:05"},       // m right after an hour is minutes
        {"HH:MM:SS", morning, "09:05:07"}, // letters in either case
        {"dd_mm_yyyy_hh_nn_ss", morning, "04_03_2026_09_05_07"},
        {"yyyy_mmmm_dd_hh_nn_ss", morning, "2026_March_04_09_05_07"},
        {"yyyy mmmm dd hh nn ss", morning, "2026 March 04 09 05 07"},
        {"dd/mmmm/yyyy hh:nn:ss", evening, "04/March/2026 21:30:00"},
        {"'Point' hh \"at\" nn", morning, "Point 09 at 05"},
        {"h:nn ampm", evening, "9:30 PM"},
        {"h:nn am/pm", morning, "9:05 am"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatDateTime(c.pattern, c.when), c.expected) << c.pattern;
}

// Valid day counts run from the start of year 1 up to, but not including, the start of year 10000.
// Anything else, infinities and NaN included, gives an empty text and no partial one.
TEST_F(NumberTextTest, DayCountsOutsideTheCalendarGiveNoText)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double first = dayCountFromDateTime(1, 1, 1);
    const double end = dayCountFromDateTime(10000, 1, 1);
    // The last entry lies a tenth of a millisecond before year 10000 and is already outside,
    // because rounding to whole milliseconds would reach it.
    const double outside[] = {std::nan(""), inf, -inf, 1e300, -1e300, first - 1.0 / 86400.0, end,
                              end - 0.1 / 86400000.0};
    for (double when : outside) {
        SCOPED_TRACE(when);
        // The name patterns once looked a month or day name up at index -1.
        EXPECT_EQ(formatDateTime("ddd dddd mmm mmmm yyyy hh:nn:ss.zzz ampm", when), QString());
        EXPECT_EQ(timeText(when), QString());
        EXPECT_EQ(dateText(when), QString());
    }
    // The first day itself is valid, and so is the last minute of year 9999 below.
    EXPECT_EQ(formatDateTime("ddd dd mmm yyyy hh:nn", first), "Mon 01 Jan 0001 00:00");
    EXPECT_EQ(formatDateTime("ddd dd mmm yyyy hh:nn", end - 1.0 / 1440.0), "Fri 31 Dec 9999 23:59");
}

TEST_F(NumberTextTest, TimeAndDateTextsFollowTheLocale)
{
    const double when = dayCountFromDateTime(2026, 3, 4, 9, 5, 7);
    EXPECT_EQ(timeText(when), "09:05:07");
    EXPECT_EQ(dateText(when), "04/03/2026");
    // Only the fraction of the day counts for the time, so a duration in days can be shown as a
    // clock: 5 / 86400 of a day is five seconds.
    EXPECT_EQ(timeText(5.0 / 86400.0), "00:00:05"); // a countdown of 5 s
    // 23:59:59.9996 shows as the next midnight, not 23:59:59.
    EXPECT_EQ(formatDateTime("dd hh:nn:ss", dayCountFromDateTime(2026, 3, 4) + 0.9999999999), "05 00:00:00");

    setLocaleFormats(commaLocale());
    EXPECT_EQ(dateText(when), "04.03.26");
    // The slash is replaced in a pattern given by the caller too, not just in the locale's short
    // date.
    EXPECT_EQ(formatDateTime("dd/mmmm/yyyy", when), "04.March.2026");
}

// Qt writes months as M and minutes as m, while these patterns use m and n, so each system pattern
// has to be translated before it is used.
TEST_F(NumberTextTest, LocaleFormatsComeFromTheSystemLocaleInOurPatternLetters)
{
    // Month 3 and minute 5 differ, so mixing up the two letters shows, and hour 21 reveals a
    // 12-hour clock.
    const double when = dayCountFromDateTime(2026, 3, 4, 21, 5, 7);
    struct LocaleCase {
        const char* name;
        QChar decimal;
        const char* date;
        const char* time;
    };
    // The Bulgarian patterns end in literal letters, which must pass through as text and not be
    // read as pattern letters.
    const LocaleCase cases[] = {
        {"C", '.', "04/03/2026", "21:05:07"},
        {"en_GB", '.', "04/03/2026", "21:05:07"},
        {"en_US", '.', "3/4/26", "9:05:07 PM"},
        {"de_DE", ',', "04.03.26", "21:05:07"},
        {"fi_FI", ',', "4.3.2026", "21.05.07"},
        {"bg_BG", ',', "4.03.26 \u0433.", "21:05:07 \u0447."},
    };
    for (const auto& c : cases) {
        const LocaleFormats formats = localeFormatsOf(QLocale(c.name));
        setLocaleFormats(formats);
        EXPECT_EQ(formats.decimalSeparator, c.decimal) << c.name;
        EXPECT_EQ(dateText(when), QString::fromUtf8(c.date)) << c.name;
        EXPECT_EQ(timeText(when), QString::fromUtf8(c.time)) << c.name;
    }
}

TEST_F(NumberTextTest, NumbersAreWrittenAlikeWhateverNumericLocaleTheCLibraryHolds)
{
    // Must live to the end of the test: its destructor switches the C library back.
    CommaNumericLocale comma;
    ASSERT_TRUE(comma.active()) << "no locale with a decimal comma could be made";
    char written[32];
    // Proves that the C library really writes a comma now; otherwise the checks below would pass
    // without testing anything.
    std::snprintf(written, sizeof written, "%.1f", 2.5);
    ASSERT_STREQ(written, "2,5") << "the C library does not write with the comma locale";

    // The process's formats are still the defaults, so a dot is expected although the C library
    // would write a comma.
    EXPECT_EQ(formatGeneral(20.0123), "20.0123");
    EXPECT_EQ(formatGeneral(-0.000442615029219009), "-0.000442615029219009");
    EXPECT_EQ(formatGeneral(1234567890123456.0), "1.23456789012346E15");
    EXPECT_EQ(formatNumber("0.00", 2.675), "2.67");
    // 1000.0625 is exact in binary, so this is a true half and rounds away from zero to 1000.063.
    EXPECT_EQ(formatNumber("0.000", -1000.0625), "-1000.063");
    EXPECT_EQ(formatNumber("0.00E+00", 12345), "1.23E+04");
    // With a comma in both places, the separator must still appear once and in the right position.
    setLocaleFormats(commaLocale());
    EXPECT_EQ(formatGeneral(20.0123), "20,0123");
    EXPECT_EQ(formatNumber("#,##0.00", 1234567.891), "1.234.567,89");
}
