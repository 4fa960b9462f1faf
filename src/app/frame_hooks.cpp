#include "app/frame_hooks.h"

#include "app/main_form.h"
#include "forms/named_handler.h"
#include "app/placeholder_interface_window.h"
#include "interface/interface_file_commands.h"
#include "interface/interface_file_host.h"

namespace {

std::function<void(Form&)> onInterfaceFileHost(void (*command)(InterfaceFileHost&))
{
    return [command](Form& window) {
        if (auto* host = dynamic_cast<InterfaceFileHost*>(&window))
            command(*host);
    };
}

} // namespace

FrameHooks defaultFrameHooks()
{
    FrameHooks hooks;
    hooks.createInterfaceWindow = [] { return new PlaceholderInterfaceWindow(); };
    hooks.loadInterface = onInterfaceFileHost(&loadInterfaceWithDialog);
    hooks.loadDefaultInterface = onInterfaceFileHost(&loadDefaultInterface);
    hooks.saveDefaultInterface = onInterfaceFileHost(&saveDefaultInterface);
    hooks.saveInterface = onInterfaceFileHost(&saveInterfaceWithDialog);
    hooks.showDataViewer = [](Form& viewer) {
        if (MainForm)
            MainForm->sizeToFullView(viewer);
    };
    hooks.openResultFile = [](Form& viewer) { runClickHandler(viewer, QStringLiteral("BitBtn1Click")); };
    return hooks;
}

FrameHooks& frameHooks()
{
    static FrameHooks hooks = defaultFrameHooks();
    return hooks;
}
