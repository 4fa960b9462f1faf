#include "forms/named_handler.h"

#include "forms/control_base.h"
#include "forms/form.h"
#include "forms/menu_item.h"

bool runClickHandler(Form& window, const QString& handlerName)
{
    static const QString suffix = QStringLiteral("Click");
    if (!handlerName.endsWith(suffix) || handlerName.size() == suffix.size())
        return false;
    QObject* component = window.component(handlerName.chopped(suffix.size()));
    std::function<void()> handler;
    if (auto* item = dynamic_cast<MenuItem*>(component))
        handler = item->onClick;
    else if (auto* control = dynamic_cast<ControlBase*>(component))
        handler = control->onClick;
    if (!handler)
        return false;
    // Run from a copy: the handler may free the component that holds it.
    handler();
    return true;
}
