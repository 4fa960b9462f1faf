#include "interface/device_names.h"
#include "interface/drop_rules.h"
#include "services/text_tables.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

namespace {

const QString Computer = QStringLiteral("My Computer");
const QString F250 = QStringLiteral("ASL F250 Precision Thermometer");

DropTarget root() { return {Computer, true, false, {}, false}; }
DropTarget port(const QString& text) { return {text, false, true, Computer, false}; }
DropTarget node(const QString& text, const QString& parent, bool hasChildren = false)
{
    return {text, false, false, parent, hasChildren};
}

class DropRulesTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        saved_ = MessageTexts;
        InitMessageTexts();
        for (TextEntry& entry : MessageTexts)
            entry.current = entry.defaultText;   // as with no translation file
    }
    void TearDown() override { MessageTexts = saved_; }

private:
    std::array<TextEntry, MessageTextCount> saved_;
};

struct DropCase {
    const char* what;
    QString name;
    DropTarget target;
    DropRefusal refusal;   // None: accepted
    int messageIndex;
    QString text;
};

const QString ComPort = QStringLiteral("Please Connect Directly to a COM Port");

TEST_F(DropRulesTest, EveryRuleAcceptsOrRefusesWithItsMessage)
{
    const DropTarget com1 = port(QStringLiteral("COM1"));
    const DropTarget webcam = port(QStringLiteral("Webcam Video"));
    const DropTarget ethernet = port(QStringLiteral("Ethernet"));
    const DropTarget vexa7 = node(QStringLiteral("Dravenor Vexa-7"), QStringLiteral("COM1"));
    // An instrument node whose name holds "com" is still no port.
    const DropTarget compact = node(QStringLiteral("Fluke Compact Bath"), QStringLiteral("COM2"));
    const DropTarget a0 = node(QStringLiteral("A0"), F250);
    const DropTarget b0 = node(QStringLiteral("B0"), F250);

    const std::vector<DropCase> cases = {
        {"root refuses anything", "Dravenor Vexa-7", root(), DropRefusal::MessageText, 5,
         "You cannot connect devices here, please select a port."},
        {"root before the video rule", "Quorvel Video Link", root(), DropRefusal::MessageText, 5,
         "You cannot connect devices here, please select a port."},
        {"webcam takes only the video link", "Dravenor Vexa-7", webcam, DropRefusal::MessageText, 6,
         "Please drag and drop away from the video connection."},
        {"network instrument on webcam", "Dravenor Advanced", webcam, DropRefusal::MessageText, 6,
         "Please drag and drop away from the video connection."},
        {"video link off the webcam", "Quorvel Video Link", com1, DropRefusal::MessageText, 7,
         "Please drag and drop on to the video connection."},
        {"video link on Ethernet", "Quorvel Video Link", ethernet, DropRefusal::MessageText, 7,
         "Please drag and drop on to the video connection."},
        {"video link on webcam", "Quorvel Video Link", webcam, DropRefusal::None, -1, ""},
        {"serial instrument on Ethernet", "Dravenor Vexa-7", ethernet, DropRefusal::NetworkOnly, -1,
         "TCP enabled devices only on Ethernet"},
        {"any-node instrument on Ethernet", "Kambic OB Bath", ethernet, DropRefusal::NetworkOnly, -1,
         "TCP enabled devices only on Ethernet"},
        {"Advanced on Ethernet", "Dravenor Advanced", ethernet, DropRefusal::None, -1, ""},
        {"Additel on Ethernet", "Additel 875 Block", ethernet, DropRefusal::None, -1, ""},
        {"Additel PC on Ethernet", "Additel 875 PC Block", ethernet, DropRefusal::None, -1, ""},
        {"GX10 on Ethernet", "Yokogawa GX10", ethernet, DropRefusal::None, -1, ""},
        {"Ombrel-MS on Ethernet", "Dravenor Ombrel-MS", ethernet, DropRefusal::None, -1, ""},
        {"Advanced on a serial port", "Dravenor Advanced", com1, DropRefusal::NetworkInstrumentOnly, -1,
         "Dravenor Advanced on Ethernet only."},
        {"Additel on an instrument", "Additel 875 Block", vexa7, DropRefusal::NetworkInstrumentOnly, -1,
         "Additel 875 Block on Ethernet only."},
        {"GX10 on a serial port", "Yokogawa GX10", com1, DropRefusal::NetworkInstrumentOnly, -1,
         "Yokogawa GX10 on Ethernet only."},
        {"Additel PC is a network instrument too", "Additel 875 PC Block", com1, DropRefusal::NetworkInstrumentOnly,
         -1, "Additel 875 PC Block on Ethernet only."},
        {"F250 on a port", "ASL F250 Precision Thermometer", port(QStringLiteral("COM4")), DropRefusal::None, -1, ""},
        {"F200 on an instrument", "ASL F200 8-Chan", vexa7, DropRefusal::MessageText, 8, ComPort},
        {"F200 on an instrument named with com", "ASL F200 2-Chan", compact, DropRefusal::MessageText, 8, ComPort},
        {"F250 on an F250 channel", "ASL F250 Precision Thermometer", a0, DropRefusal::MessageText, 8, ComPort},
        {"SB250 on a port", "ASL SB250 8 Chan Switchbox", port(QStringLiteral("COM2")), DropRefusal::MessageText, 9,
         "Please Connect Directly to an F250 channel"},
        {"SB250 on a free B0", "ASL SB250 8 Chan Switchbox", b0, DropRefusal::None, -1, ""},
        {"SB250 on a free A0", "ASL SB250 16 Chan Switchbox", a0, DropRefusal::None, -1, ""},
        {"SB250 on a renamed channel", "ASL SB250 16 Chan Switchbox", node(QStringLiteral("Channel B"), F250, true),
         DropRefusal::MessageText, 9, "Please Connect Directly to an F250 channel"},
        {"SB250 on an occupied channel", "ASL SB250 16 Chan Switchbox", node(QStringLiteral("A0"), F250, true),
         DropRefusal::MessageText, 10, "There is already a switchbox on this channel"},
        {"SB250 on a port whose name holds B0", "ASL SB250 8 Chan Switchbox", port(QStringLiteral("/dev/ttyUSB0")),
         DropRefusal::MessageText, 9, "Please Connect Directly to an F250 channel"},
        {"plain-message instrument on a port", "Dravenor Vexa-7", com1, DropRefusal::None, -1, ""},
        {"lower-case port name", "Dravenor Vexa-7", port(QStringLiteral("com3")), DropRefusal::None, -1, ""},
        {"port named without com", "Labfacility Tempmaster", port(QStringLiteral("/dev/ttyUSB0")), DropRefusal::None,
         -1, ""},
        {"plain-message instrument on an instrument", "Labfacility Tempmaster", vexa7, DropRefusal::MessageText, 8,
         ComPort},
        {"name in both serial lists takes the first", "Dravenor Liquid Bath", vexa7, DropRefusal::MessageText, 8,
         ComPort},
        {"spelled name on a com-named instrument", "Techne Accu-Temp ll", compact, DropRefusal::MessageText, 8, ComPort},
        {"switch on an F250 channel", "Dravenor PRT Switch", b0, DropRefusal::MessageText, 8, ComPort},
        {"Ombrel-MS on a serial port", "Dravenor Ombrel-MS", com1, DropRefusal::None, -1, ""},
        {"Ombrel-MS on an instrument", "Dravenor Ombrel-MS", vexa7, DropRefusal::MessageText, 8, ComPort},
        {"Ombrel-MS on a com-named instrument", "Dravenor Ombrel-MS", compact, DropRefusal::MessageText, 8, ComPort},
        {"Ombrel-MS on webcam", "Dravenor Ombrel-MS", webcam, DropRefusal::MessageText, 6,
         "Please drag and drop away from the video connection."},
        {"named-message instrument on a port", "Dravenor Vexa-22", com1, DropRefusal::None, -1, ""},
        {"named-message instrument on an instrument", "Dravenor Vexa-22", vexa7, DropRefusal::MessageTextWithName, 8,
         ComPort + " (Dravenor Vexa-22)"},
        {"universal interface on an F250 channel", "Quorvel Universal", a0, DropRefusal::MessageTextWithName, 8,
         ComPort + " (Quorvel Universal)"},
        {"Kambic on a port", "Kambic OB Bath", com1, DropRefusal::None, -1, ""},
        {"Kambic on an instrument", "Kambic OB Bath", vexa7, DropRefusal::MessageTextWithName, 8,
         ComPort + " (Kambic OB Bath)"},
        {"HART protocol on a com-named instrument", "HART Protocol Device", compact,
         DropRefusal::MessageTextWithName, 8, ComPort + " (HART Protocol Device)"},
        {"well on a port", "Fluke 9173 Well", port(QStringLiteral("COM12")), DropRefusal::None, -1, ""},
    };

    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.what);
        const DropDecision d = CanDropDevice(c.name, c.target);
        EXPECT_EQ(d.allowed, c.refusal == DropRefusal::None);
        EXPECT_EQ(d.refusal, c.refusal);
        EXPECT_EQ(d.messageIndex, c.messageIndex);
        EXPECT_EQ(d.messageText(), c.text);
    }
}

// Every palette name is refused on an instrument node and accepted on a serial port,
// except those whose place is the webcam or the network.
TEST_F(DropRulesTest, NoNameIsAcceptedOnAnInstrumentNode)
{
    const DropTarget instrument = node(QStringLiteral("Dravenor Vexa-7"), QStringLiteral("COM1"));
    const DropTarget com = port(QStringLiteral("COM7"));
    for (int i = 0; i < DeviceNameCount; ++i) {
        const QString& name = DeviceNames[static_cast<std::size_t>(i)];
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(CanDropDevice(name, instrument).allowed);
        const bool elsewhere = i == DeviceNameIndex::VideoLink || i == DeviceNameIndex::SB250Sixteen
                               || i == DeviceNameIndex::SB250Eight || i == 71 || i == 86 || i == 87 || i == 90;
        EXPECT_EQ(CanDropDevice(name, com).allowed, !elsewhere);
    }
}

TEST_F(DropRulesTest, MessagesShowTheTranslatedText)
{
    MessageTexts[8].current = QStringLiteral("Bitte direkt an einen COM-Anschluss");
    const DropDecision d =
        CanDropDevice(QStringLiteral("FFi3"), node(QStringLiteral("Dravenor Vexa-7"), QStringLiteral("COM1")));
    EXPECT_EQ(d.messageText(), QStringLiteral("Bitte direkt an einen COM-Anschluss (FFi3)"));
}

TEST_F(DropRulesTest, OnlyAnF250ChannelTakingASwitchboxIsRenamed)
{
    const QString sb8 = QStringLiteral("ASL SB250 8 Chan Switchbox");
    const QString sb16 = QStringLiteral("ASL SB250 16 Chan Switchbox");
    EXPECT_EQ(ChannelTextAfterDrop(sb16, node(QStringLiteral("A0"), F250)), QStringLiteral("Channel A"));
    EXPECT_EQ(ChannelTextAfterDrop(sb8, node(QStringLiteral("B0"), F250)), QStringLiteral("Channel B"));
    EXPECT_EQ(ChannelTextAfterDrop(sb8, port(QStringLiteral("/dev/ttyUSB0"))), std::nullopt);
    EXPECT_EQ(ChannelTextAfterDrop(QStringLiteral("Dravenor Vexa-7"), port(QStringLiteral("/dev/ttyUSB0"))),
              std::nullopt);
    EXPECT_EQ(ChannelTextAfterDrop(QStringLiteral("Dravenor Vexa-7"), port(QStringLiteral("COMA0"))), std::nullopt);
}

TEST_F(DropRulesTest, PortKindsGoByPlaceInTheTree)
{
    EXPECT_TRUE(isSerialPortNode(port(QStringLiteral("ttyS0"))));
    EXPECT_FALSE(isSerialPortNode(node(QStringLiteral("Fluke Compact Bath"), QStringLiteral("COM1"))));
    EXPECT_FALSE(isSerialPortNode(port(QStringLiteral("Ethernet"))));
    EXPECT_FALSE(isSerialPortNode(port(QStringLiteral("Webcam Video"))));
    EXPECT_TRUE(isEthernetNode(port(QStringLiteral("Ethernet"))));
    EXPECT_FALSE(isEthernetNode(port(QStringLiteral("ethernet"))));
    EXPECT_TRUE(isWebcamNode(port(QStringLiteral("Webcam Video"))));
    EXPECT_FALSE(isSerialPortNode(root()));
}

} // namespace
