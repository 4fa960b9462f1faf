/*
 * Pure string and number functions are tested here without a window or an instrument, mostly
 * through tables of input and expected result. Replies from the instrument become a channel list,
 * a value or a key; choices from the dialogs become a request, a storable choices string and a
 * units code. The request forms link the tests: what the setup functions build must pass
 * isRequest, and unitsOfRequest and probeOfRequest read the same forms back. The tests share no
 * state, so their order is free.
 */
#include "devices/precision/ombrel_protocol.h"
#include "locale_guard.h"

#include <gtest/gtest.h>

namespace {

using namespace OmbrelProtocol;

// The expected list, built independently of channelList: channel 1, eight channels for each module
// numbered from ten times the module, then channel 3. One module gives 1, 10 to 17, 3, which is
// ten entries; channel 2 drops out.
QStringList modules(int fitted)
{
    QStringList channels{"1"};
    for (int m = 1; m <= fitted; ++m)
        for (int c = 0; c < 8; ++c)
            channels << QString::number(10 * m + c);
    return channels << "3";
}

TEST(OmbrelProtocolTest, TheExpansionReplyDecidesTheChannelList)
{
    // The reply is compared as exact text, so "02" and " 1" are not taken for a number of modules.
    // Whatever is not "1" to "4" falls back to the three plain channels, an empty reply included.
    const std::pair<const char*, QStringList> cases[] = {
        {"1", modules(1)}, {"2", modules(2)}, {"3", modules(3)}, {"4", modules(4)},
        {"5", {"1", "2", "3"}}, {"02", {"1", "2", "3"}}, {"0", {"1", "2", "3"}}, {"", {"1", "2", "3"}},
        {" 1", {"1", "2", "3"}},
    };
    for (const auto& [reply, channels] : cases)
        EXPECT_EQ(channelList(QString::fromLatin1(reply)), channels) << reply;
    EXPECT_EQ(modules(1).size(), 10);
    EXPECT_EQ(modules(2).mid(9, 9), (QStringList{"20", "21", "22", "23", "24", "25", "26", "27", "3"}));
    EXPECT_EQ(modules(4).size(), 34);
}

TEST(OmbrelProtocolTest, ARepliedValueIsAnErrorWordANonNumberOrTheNumberAsItCame)
{
    // An error word wins over a number beside it: "Error -222" gives -6000, not -222. Text with
    // neither an error word nor a valid number, the empty reply included, gives -5000.
    const std::pair<const char*, const char*> cases[] = {
        {"23.456", "23.456"}, {"-0.5", "-0.5"}, {"Error -222", "-6000"}, {"INVALID", "-6000"},
        {"Unknown command", "-6000"}, {"No PRT", "-6000"}, {"thermocouple open", "-6000"}, {"ERROR", "-6000"},
        {"abc", "-5000"}, {"", "-5000"}, {"1.2.3", "-5000"},
    };
    for (const auto& [reply, value] : cases)
        EXPECT_EQ(measuredValue(QString::fromLatin1(reply)), QString::fromLatin1(value)) << reply;
    // The instrument's point is turned into the locale's decimal sign, while the error codes have
    // no decimals and stay as they are.
    LocaleGuard comma(QLatin1Char(','));
    EXPECT_EQ(measuredValue(QStringLiteral("23.456")), QStringLiteral("23,456"));
    EXPECT_EQ(measuredValue(QStringLiteral("Prt fault")), QStringLiteral("-6000"));
}

TEST(OmbrelProtocolTest, TheMakersWordTheInstrumentKeyAndTheNextChannel)
{
    EXPECT_TRUE(holdsMakerWord(QStringLiteral("DRAVENOR,OMBREL-MS,A1234,2.01")));
    EXPECT_FALSE(holdsMakerWord(QStringLiteral("ACME,OMBREL-MS,A1234,2.01")));
    // The key keeps letters and digits only, in lower case, so "2.01" ends it as "201".
    EXPECT_EQ(instrumentKey(QStringLiteral("DRAVENOR,OMBREL-MS,A1234,2.01")), QStringLiteral("dravenorombrelmsa1234201"));

    const auto on = [](std::vector<unsigned char> flags) { return flags; };
    // Channels count from 0 and the search wraps round: from 1 with flags 1, 1, 0 it passes 2 and
    // returns to 0. A lone channel follows itself, and with none switched on the result is 0.
    EXPECT_EQ(nextChannel(0, on({1, 1, 0})), 1);
    EXPECT_EQ(nextChannel(1, on({1, 1, 0})), 0);
    EXPECT_EQ(nextChannel(0, on({0, 0, 1})), 2);
    EXPECT_EQ(nextChannel(2, on({0, 0, 1})), 2);
    EXPECT_EQ(nextChannel(1, on({0, 0, 0})), 0);
    EXPECT_EQ(probeCount(QStringLiteral("2")), 2);
    EXPECT_EQ(probeCount(QStringLiteral("two")), 0);
}

TEST(OmbrelProtocolTest, OnlyTheDialogsRequestFormsAreRequests)
{
    // The two spaces after "RES1?" belong to the 500000 form, and rtdSetup writes them too.
    const char* const requests[] = {
        "MEAS:TEMP1? IEC60751(4-Wire),C,460,NORM", "MEAS:TEMP10? IEC60751(3-Wire),K,115,ROOT2",
        "MEAS:TEMP12? 2,F,460,NORM", "MEAS:SCAL:RES10? 460,NORM,4", "MEAS:SCAL:RES1?  500000,NORM,4",
        "MEAS:SCAL:TEMP11? 3,C", "MEAS:TEMP13? TYPE K,C,INT", "MEAS:TEMP13? 1,K,NON", "MEAS:VOLT12? INT,TYPE K",
        "MEAS:VOLT12? NON,TYPE Au-Pt", "MEAS:TEMP3? 1,C", "MEAS:CURR?",
    };
    for (const char* request : requests)
        EXPECT_TRUE(isRequest(QString::fromLatin1(request))) << request;
    // Shaped like the accepted "MEAS:TEMP3? 1,C", but with 88 digits for the probe: 12 + 88 + 2 =
    // 102 characters.
    const QString tooLong = QStringLiteral("MEAS:TEMP1? ") + QString(88, QLatin1Char('1')) + QStringLiteral(",C");
    ASSERT_EQ(tooLong.size(), 102);
    // The whole line has to match, case included: a valid request followed by ";*RST" or preceded
    // by a space is refused.
    const QString rejected[] = {
        "none", "MEAS:TEMP1?", "*RST", "MEAS:TEMP1? IEC60751(4-Wire),C,460,NORM;*RST", "MEAS:TEMP1? IEC60751(5-Wire),C,460,NORM",
        "MEAS:VOLT12? INT,TYPE Q", "meas:curr?", " MEAS:CURR?", "MEAS:TEMP1? 1,X", "SYST:PASS 1234", tooLong,
    };
    for (const QString& line : rejected)
        EXPECT_FALSE(isRequest(line)) << line.toStdString();
}

TEST(OmbrelProtocolTest, ARequestNamesItsUnits)
{
    // Units are read by their place in the form, not by looking for a letter: "INT,TYPE K" gives 1
    // because its K is the thermocouple type, and "TYPE K,F,INT" gives 4 for its F.
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"MEAS:TEMP1? IEC60751(4-Wire),K,460,NORM", 5}, {"MEAS:TEMP1? IEC60751(4-Wire),C,460,NORM", 3},
        {"MEAS:TEMP13? TYPE K,F,INT", 4}, {"MEAS:SCAL:RES1? 460,NORM,4", 2}, {"MEAS:CURR?", 6},
        {"MEAS:VOLT12? INT,TYPE K", 1}, {"MEAS:SCAL:TEMP11? 3,C", 3}, {"MEAS:TEMP1?", std::nullopt},
    };
    for (const auto& [request, units] : cases)
        EXPECT_EQ(unitsOfRequest(QString::fromLatin1(request)), units) << request;
    EXPECT_EQ(unitsText(2), QStringLiteral("Ohm"));
    EXPECT_EQ(unitsText(6), QStringLiteral("mA"));
    EXPECT_EQ(unitsText(0), QString());
}

TEST(OmbrelProtocolTest, DialogChoicesBuildTheRequestTheirChoicesAndUnits)
{
    struct Case {
        ChannelSetup setup;
        const char* request;
        const char* choices;
        int units;
    };
    // Fields left out take their defaults, which show in the choices string: "1|0|1|1" for
    // rtdSetup. The dialog's units index is not the units code: index 0 is K, code 5. Kind and
    // probe number are not in the choices; they can be seen only in the request.
    const Case cases[] = {
        {rtdSetup("10", {.units = 0, .current = 1, .prtType = 0, .range = 0}),
         "MEAS:TEMP10? IEC60751(3-Wire),K,115,ROOT2", "0|1|0|0", 5},
        {rtdSetup("1", {.units = 3, .current = 0, .prtType = 1, .range = 1}), "MEAS:SCAL:RES1? 460,NORM,4", "3|0|1|1", 2},
        {rtdSetup("11", {.kind = 1}), "MEAS:SCAL:RES11?  500000,NORM,4", "1|0|1|1", 2},
        {rtdSetup("11", {.kind = 1, .probe = 2}), "MEAS:SCAL:TEMP11? 2,C", "1|0|1|1", 3},
        {rtdSetup("12", {.units = 2, .probe = 1}), "MEAS:TEMP12? 1,F,460,NORM", "2|0|1|1", 4},
        {thermocoupleSetup("13", {.units = 3, .junction = 1, .type = 3}), "MEAS:VOLT13? NON,TYPE K", "3|1|3", 1},
        {thermocoupleSetup("13", {}), "MEAS:TEMP13? TYPE N,C,INT", "1|0|5", 3},
        {thermocoupleSetup("14", {.units = 0, .probe = 2}), "MEAS:TEMP14? 2,K,INT", "0|0|5", 5},
        {inputSetup("3", {}), "MEAS:CURR?", "3|0", 6},
        {inputSetup("3", {.units = 2, .probeItem = 1, .probe = 4}), "MEAS:TEMP3? 4,F", "2|1", 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.setup.refusal, QString()) << c.request;
        EXPECT_EQ(c.setup.request, QString::fromLatin1(c.request));
        EXPECT_EQ(c.setup.choices, QString::fromLatin1(c.choices)) << c.request;
        EXPECT_EQ(c.setup.units, c.units) << c.request;
        EXPECT_TRUE(isRequest(c.setup.request)) << c.request;
    }
    // A probe rules out index 3, ohms or volts. An input works the other way round: without a
    // probe it refuses index 1, with one it refuses index 3.
    EXPECT_EQ(rtdSetup("1", {.units = 3, .probe = 1}).refusal, unitsRefusal);
    EXPECT_EQ(thermocoupleSetup("1", {.units = 3, .probe = 1}).refusal, unitsRefusal);
    EXPECT_EQ(inputSetup("3", {.units = 1}).refusal, inputUnitsRefusal);
    EXPECT_EQ(inputSetup("3", {.units = 3, .probeItem = 1, .probe = 1}).refusal, inputProbeRefusal);

    EXPECT_EQ(storedChoices(QStringLiteral("0|1|0|0"), {1, 0, 1, 1}), (std::vector<int>{0, 1, 0, 0}));
    // Each position falls back by itself: the 2 is kept, "x" gives that position's default 0, and
    // the two missing fields take 1 and 1.
    EXPECT_EQ(storedChoices(QStringLiteral("2|x"), {1, 0, 1, 1}), (std::vector<int>{2, 0, 1, 1}));
    EXPECT_EQ(probeOfRequest(QStringLiteral("MEAS:SCAL:TEMP11? 2,C")), 2);
    EXPECT_EQ(probeOfRequest(QStringLiteral("MEAS:TEMP1? IEC60751(4-Wire),C,460,NORM")), 0);
}

}
