/*
 * Checks, without a window or a port, the texts and numbers that pass between the program and the
 * instrument. Current and range choices become a span, and the start reply yields the expansions
 * from which the channel list is built. A channel set-up becomes the commands of one measuring
 * step, and an output choice gives the code by which a reading is converted. The functions are
 * called with plain values and the tests share no state, so their order does not matter.
 */
#include "devices/precision/pyxant_protocol.h"
#include "platform/number_text.h"
#include "services/conversions.h"

#include <gtest/gtest.h>

namespace {

using namespace PyxantProtocol;

TEST(PyxantProtocolTest, TheSpanIsTheRangeOverTheCurrentWithHalvesToEven)
{
    struct Case {
        int current;   // 0 = 0.01 mA ... 6 = 10.0 mA
        int range;     // Low, Med, High
        const char* rangeText;
        const char* currentText;
        const char* spanText;
    };
    // The span is a voltage over the current: 125 mV for Low, 500 mV for Med and 2500 mV for High.
    // Med at 1 mA gives 500 / 1 = 500 ohms, High at 0.01 mA gives 2500 / 0.01 = 250000. Low at 10
    // mA gives 12.5, which goes to 12 and not 13.
    const Case cases[] = {
        {3, 1, "0-500ohm", "1", "500"},          {0, 2, "0-250000ohm", "0.01", "250000"},
        {4, 0, "0-62ohm", "2", "62"},            // 62.5 to the even neighbour
        {6, 0, "0-12ohm", "10", "12"},           // 12.5 likewise
        {2, 0, "0-250ohm", "0.5", "250"},        {1, 1, "0-5000ohm", "0.1", "5000"},
        {5, 2, "0-500ohm", "5", "500"},          {0, 0, "0-12500ohm", "0.01", "12500"},
    };
    for (const Case& c : cases) {
        const CurrentTexts texts = currentTexts(c.current, c.range);
        EXPECT_EQ(texts.range, QLatin1String(c.rangeText)) << c.current << ' ' << c.range;
        EXPECT_EQ(texts.current, QLatin1String(c.currentText)) << c.current << ' ' << c.range;
        EXPECT_EQ(texts.span, QLatin1String(c.spanText)) << c.current << ' ' << c.range;
    }
    // The last code breaks the run of the others, so it can't be worked out from the index. The
    // table holds six entries, and referenceChoices must not exceed that.
    const QString codes[] = {"201", "202", "203", "204", "205", "3"};
    for (int i = 0; i < referenceChoices; ++i)
        EXPECT_EQ(referenceCode(i), codes[i]);
}

TEST(PyxantProtocolTest, TheStartReplyNamesItsExpansionsAsFieldsAndIsNeverAReading)
{
    struct Case {
        const char* line;
        bool isStartReply;
        bool a;
        bool b;
    };
    // The instrument's name may stand in a later field and still mark a start reply. In that case
    // 20517 begins with 20 but is not the field 20, so it names no expansion. A comma alone does
    // not make a start reply, as "1.0025,OHM" shows.
    const Case cases[] = {
        {"PYXANT", true, false, false},          {"PYXANT,10", true, true, false},
        {"PYXANT,20", true, false, true},        {"PYXANT,10,20", true, true, true},
        {"PYXANT,110,1020", true, false, false}, // no field is an expansion, though the texts occur
        {"DRAVENOR,PYXANT,20517,1.02", true, false, false},
        {"100.0200", false, false, false},       {"1.0025,OHM", false, false, false},
        {"-5E-3", false, false, false},          {"", false, false, false},
    };
    for (const Case& c : cases) {
        const std::optional<Expansions> reply = startReply(QString::fromLatin1(c.line));
        // Asserted before the reply is dereferenced. Lines that are no start reply have no
        // expansions to compare and are skipped.
        ASSERT_EQ(reply.has_value(), c.isStartReply) << c.line;
        if (!reply)
            continue;
        EXPECT_EQ(reply->a, c.a) << c.line;
        EXPECT_EQ(reply->b, c.b) << c.line;
    }

    const auto names = [](int first, int last) {
        QStringList list;
        for (int n = first; n <= last; ++n)
            list << QStringLiteral("CHAN %1").arg(n);
        return list;
    };
    // Without an expansion CHAN 1 is offered, after 2 and 3. With one it gives way to the numbers
    // from 10 up.
    EXPECT_EQ(channelList({}).names, (QStringList{"CHAN 2", "CHAN 3", "CHAN 1"}));
    EXPECT_EQ(channelList({}).numbers, (QStringList{"2", "3", "1"}));
    EXPECT_EQ(channelList({.a = true}).names, QStringList({"CHAN 2", "CHAN 3"}) + names(10, 19));
    EXPECT_EQ(channelList({.b = true}).names, QStringList({"CHAN 2", "CHAN 3"}) + names(10, 29));
    // Channels 2 and 3 plus 10 to 29 make 22. The ranges of the two expansions overlap, so 10 to
    // 19 must not be listed twice.
    EXPECT_EQ(channelList({.a = true, .b = true}).numbers.size(), 22);
}

TEST(PyxantProtocolTest, AStepConfiguresTheChannelByItsTabOrItsOutputChoice)
{
    const ChannelSetup ohms{.function = Function::Ohms, .current = "1", .span = "500", .reference = "203"};
    ChannelSetup ratio = ohms;
    ratio.function = Function::Ratio;
    ratio.reference = "3";
    ChannelSetup volts = ohms;
    volts.function = Function::Volts;
    ChannelSetup boxOhms = ohms;
    // Without source settings the current, range and reference commands drop out, leaving the
    // function and the channel.
    boxOhms.sendsSourceSettings = false;
    ChannelSetup boxRatio = ratio;
    boxRatio.sendsSourceSettings = false;
    struct Case {
        const char* channel;
        const char* choice;
        ChannelSetup setup;
        QStringList commands;
    };
    const QStringList voltage{"SENSE:FUNC VOLT", "SENSE:VOLT:RANG 0.1", "SENSE:CHAN 2"};
    // An output choice brings its own range and reference: 400 and 205 here, although the set-ups
    // hold 500 and 203 or 3.
    const QStringList fixedResistance{"SENSE:FUNC FRES", "CURR 1", "SENS:FRES:RANG 400,1", "SENSE:CHAN 2",
                                      "SENSE:FRES:REF 205"};
    // With an empty choice the set-up's function decides. A choice overrides it, so "Volts"
    // measures voltage even with an ohms set-up.
    const Case cases[] = {
        {"CHAN 25", "", ohms, {"SENSE:FUNC FRES", "CURR 1", "SENS:FRES:RANG 500,1", "SENSE:CHAN 25", "SENSE:FRES:REF 203"}},
        {"CHAN 1", "", ratio, {"SENSE:FUNC RAT", "CURR 1", "SENS:FRES:RANG 500,1", "SENSE:CHAN 1", "SENSE:RAT:REF 3"}},
        {"CHAN 2", "", volts, voltage},
        {"CHAN 2", "Volts", ohms, voltage},
        {"CHAN 2", "TC TYPE K", ratio, voltage},
        {"CHAN 2", "Ohms", volts, fixedResistance},
        {"CHAN 2", "PRT IEC60751(4-Wire)", ratio, fixedResistance},
        {"CHAN 1", "", boxOhms, {"SENSE:FUNC FRES", "SENSE:CHAN 1"}},
        {"CHAN 1", "", boxRatio, {"SENSE:FUNC RAT", "SENSE:CHAN 1"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stepCommands(QString::fromLatin1(c.channel), QString::fromLatin1(c.choice), c.setup), c.commands)
            << c.channel << ' ' << c.choice;
}

TEST(PyxantProtocolTest, OutputChoicesConvertWithTheirStandardsConstants)
{
    const QStringList choices = outputChoices();
    ASSERT_EQ(choices.size(), 12);
    EXPECT_EQ(choices.first(), QStringLiteral("None"));
    EXPECT_EQ(choices.last(), QStringLiteral("TC TYPE T"));
    // The code is not the list index: index 7 gives 5 but index 8 gives 7, and no choice has code
    // 6. The size asserted above keeps the loop inside this table.
    const int codes[] = {0, 0, 0, 1, 2, 3, 4, 5, 7, 8, 9, 10};
    for (int i = 0; i < choices.size(); ++i)
        EXPECT_EQ(conversionCode(choices[i]), codes[i]) << choices[i].toStdString();
    EXPECT_FALSE(converts(QString()));
    EXPECT_FALSE(converts(QStringLiteral("Volts")));
    EXPECT_FALSE(converts(QStringLiteral("Ohms")));
    EXPECT_TRUE(converts(QStringLiteral("TC TYPE B")));

    struct Case {
        int code;
        double reading;
        const char* shown;
    };
    // Readings come in volts or ohms. For type K, 0.004096 V is 4.096 mV, close to 100 °C. A
    // resistance without a solution gives -6000 instead of a temperature.
    const Case cases[] = {
        {5, 0.004096, "99.963286"},    // type K, volts in, mV to the polynomial
        {1, 138.5055, "100.000000"},   // IEC 60751 at 100 ohm
        {1, 100.0, "0.000000"},
        {1, 0.0, "-6000.000000"},      // no solution
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatNumber(QStringLiteral("0.000000"), convertReading(c.code, c.reading)), QLatin1String(c.shown))
            << c.code << ' ' << c.reading;
    // Below 0 °C the C term counts: 60.2558 ohms lies a tenth of a millikelvin off -100 °C.
    EXPECT_NEAR(convertReading(1, 60.2558), -100.000099, 2e-6);
    // Compared with the shared conversion, which takes millivolts: 0.012 V must arrive as 12.0,
    // and a negative voltage must keep its sign.
    EXPECT_EQ(convertReading(8, 0.012), ThermocoupleToTemperature('R', 12.0));
    EXPECT_EQ(convertReading(10, -0.001), ThermocoupleToTemperature('T', -1.0));
}

} // namespace
