#include "app/tips_switch.h"

#include "forms/form.h"
#include "forms/named_handler.h"
#include "interface/device_registry.h"
#include "services/window_captions.h"

#include <QPointer>

std::vector<TipsSwitchRow> tipsSwitchRows(const DeviceRegistry& registry)
{
    std::vector<TipsSwitchRow> rows{
        {DataViewerCaption, QString(), QStringLiteral("BitBtn5Click")},
        {QString(), QStringLiteral("TDataloggerWindow"), QStringLiteral("BitBtn1Click")},
        {QString(), QStringLiteral("TInterfaceWindow"), QStringLiteral("Button1Click")},
    };
    for (const WindowClassEntry& entry : registry.windowClasses()) {
        if (!entry.tipsSwitch.isEmpty())
            rows.push_back({QString(), entry.className, entry.tipsSwitch});
    }
    return rows;
}

void switchWindowTips(const QList<Form*>& windows, const DeviceRegistry& registry)
{
    const std::vector<TipsSwitchRow> rows = tipsSwitchRows(registry);
    QList<QPointer<Form>> walk;
    for (Form* window : windows)
        walk.append(window);
    for (const QPointer<Form>& window : walk) {
        for (const TipsSwitchRow& row : rows) {
            if (!window)
                break;
            const bool matches = row.caption.isEmpty() ? window->className() == row.className
                                                       : window->caption() == row.caption;
            if (matches)
                runClickHandler(*window, row.handler);
        }
    }
}

void registerInstrumentTipsSwitches(DeviceRegistry& registry)
{
    static const std::pair<const char*, const char*> switches[] = {
        {"TSelbrynWindow", "Button5Click"},
        {"TDravenorBathWindow", "Button5Click"},
        {"TTechneBlockWindow", "Button5Click"},
        {"TJulaboBathWindow", "Button5Click"},
        {"TDravenorBathWindowS", "Button5Click"},
        {"TDravenorBlackBodyWindow", "Button5Click"},
        {"TEurotherm2000Window", "Button5Click"},
        {"TDravenorLiquidBathWindow", "Button5Click"},
        {"TMartel3001Window", "Button18Click"},
        {"TVexa7Window", "Button18Click"},
        {"TSwitchboxWindow", "Button6Click"},
        {"TTCSwitchboxWindow", "Button6Click"},
    };
    for (const auto& [className, handler] : switches) {
        WindowClassEntry& entry = registry.addWindowClass(QString::fromLatin1(className));
        if (entry.tipsSwitch.isEmpty())
            entry.tipsSwitch = QString::fromLatin1(handler);
    }
}
