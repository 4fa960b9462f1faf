#include "app/program.h"
#include "app/test_switches.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

namespace {
bool displayAvailable()
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}
}

int main(int argc, char** argv)
{
    if (!displayAvailable()) {
        std::fprintf(stderr, "kelmar: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                             "start it from a desktop session.\n");
        return EXIT_FAILURE;
    }
    QApplication app(argc, argv);
    StartProgram();
    applyTestSwitches(QCoreApplication::arguments());
    const int result = app.exec();
    EndProgram();
    return result;
}
