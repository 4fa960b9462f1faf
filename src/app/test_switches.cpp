#include "app/test_switches.h"

#include "devices/link/link_channel.h"
#include "services/frame_state.h"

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
