/*
 * Builds the table of component names and captions that SwitchboxAttachment::addSide turns into
 * the controls of one input. masterSideNames fills in what follows from the side alone, and
 * twoInputSideNames calls it with its own port list and kind buttons, then adds the group boxes
 * and slave choices. The result is a plain value, so a caller can change fields before handing it
 * on.
 */
#include "devices/switchbox/master_side_names.h"

#include "services/text_tables.h"

// Leaves addGroup, listGroup and slaves empty. The caller has to add slaves, one of them of kind
// None, because addSide needs that button.
SwitchboxAttachment::AttachmentSideNames masterSideNames(SwitchboxAttachment::Side side, const QString& portList,
                                                         const QString& prtKind, const QString& thermocoupleKind)
{
    const bool a = side == SwitchboxAttachment::Side::A;
    SwitchboxAttachment::AttachmentSideNames n;
    n.letter = a ? QLatin1Char('A') : QLatin1Char('B');
    n.boxList = a ? QStringLiteral("SBoxA") : QStringLiteral("SBoxB");
    n.portList = portList;
    n.addButton = a ? QStringLiteral("Button8") : QStringLiteral("Button9");
    n.prtKind = {prtKind, PropertyCaptions[12].current};
    n.thermocoupleKind = SwitchboxAttachment::Choice{thermocoupleKind, PropertyCaptions[11].current};
    n.slavePanel = a ? QStringLiteral("Panel6") : QStringLiteral("Panel10");
    n.fittedBox = a ? QStringLiteral("CheckBox2") : QStringLiteral("CheckBox3");
    n.fittedCaption = PropertyCaptions[a ? 15 : 18].current;
    return n;
}

SwitchboxAttachment::AttachmentSideNames twoInputSideNames(SwitchboxAttachment::Side side)
{
    using Kind = SwitchboxAttachment::SlaveKind;
    const bool a = side == SwitchboxAttachment::Side::A;
    SwitchboxAttachment::AttachmentSideNames n =
        masterSideNames(side, a ? QStringLiteral("ComboBox29") : QStringLiteral("ComboBox30"),
                        a ? QStringLiteral("RadioButton13") : QStringLiteral("RadioButton15"),
                        a ? QStringLiteral("RadioButton14") : QStringLiteral("RadioButton16"));
    n.addGroup = a ? QStringLiteral("GroupBox1") : QStringLiteral("GroupBox2");
    n.listGroup = a ? QStringLiteral("GroupBox3") : QStringLiteral("GroupBox4");
    // The order matters: addSide lays the buttons out from left to right in it, and slaveChoice
    // finds a button's kind by the same index.
    n.slaves = {
        {a ? QStringLiteral("RadioButton9") : QStringLiteral("RadioButton12"), QStringLiteral("Pt100"), Kind::Prt},
        {a ? QStringLiteral("RadioButton4") : QStringLiteral("RadioButton8"), PropertyCaptions[11].current,
         Kind::Thermocouple},
        {a ? QStringLiteral("RadioButton10") : QStringLiteral("RadioButton11"), QStringLiteral("None"), Kind::None},
    };
    return n;
}
