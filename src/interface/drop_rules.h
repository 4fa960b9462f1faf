#pragma once

#include <QString>
#include <optional>

// The port-tree node an icon is dropped on, as the placement rules see it. Port
// nodes are told by their place in the tree (children of the root), never by their
// text: a port may be called anything "comports.txt" says, and instrument names
// such as "Fluke Compact Bath" contain "com".
struct DropTarget {
    QString text;
    bool isRoot = false;
    bool isPortNode = false;   // a child of the root: a serial port, "Webcam Video" or "Ethernet"
    QString parentText;        // empty for the root
    bool hasChildren = false;
};

enum class DropRefusal {
    None,
    MessageText,             // MessageTexts entry `messageIndex`
    MessageTextWithName,     // MessageTexts entry `messageIndex` + " (" + name + ")"
    NetworkOnly,             // "TCP enabled devices only on " + "Ethernet"
    NetworkInstrumentOnly,   // name + " on " + "Ethernet" + " only."
};

struct DropDecision {
    bool allowed = true;
    DropRefusal refusal = DropRefusal::None;
    int messageIndex = -1;   // MessageTexts entry of the two MessageText kinds, else -1
    QString name;            // the dragged name, for the kinds whose text carries it

    // The text of the information box, from the current texts of MessageTexts; empty
    // when the drop is allowed.
    QString messageText() const;
};

// The placement rules for the dragged name on the target; the first rule that fails
// decides the refusal. An instrument that talks over a serial line is accepted only
// on a serial port node, a network instrument only on "Ethernet", the Ombrel
// precision thermometer on either, the video link only on "Webcam Video", an SB250
// switchbox only on a free channel node ("A0", "B0") of an F250.
DropDecision CanDropDevice(const QString& draggedName, const DropTarget& target);

// The texts of an F250's channel nodes: free, and holding a switchbox.
inline const QString F250FreeChannelA = QStringLiteral("A0");
inline const QString F250FreeChannelB = QStringLiteral("B0");
inline const QString F250SwitchboxChannelA = QStringLiteral("Channel A");
inline const QString F250SwitchboxChannelB = QStringLiteral("Channel B");

// The new text of the target after an accepted drop: an F250 channel node that took
// a switchbox reads "Channel A" or "Channel B"; every other node keeps its text.
std::optional<QString> ChannelTextAfterDrop(const QString& draggedName, const DropTarget& target);

bool isSerialPortNode(const DropTarget& target);
bool isEthernetNode(const DropTarget& target);
bool isWebcamNode(const DropTarget& target);
