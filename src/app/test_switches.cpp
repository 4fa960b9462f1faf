#include "app/test_switches.h"

#include "app/frame_state.h"
#include "devices/link/link_channel.h"

void applyTestSwitches(const QStringList& arguments)
{
    const QString linkTest = QStringLiteral("--link-test=");
    for (const QString& argument : arguments) {
        if (!argument.startsWith(linkTest))
            continue;
        LinkEnabled = true;
        LinkChannel::setNameSuffix(QStringLiteral("-") + argument.mid(linkTest.size()));
    }
}
