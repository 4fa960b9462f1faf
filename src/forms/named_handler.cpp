#include "forms/named_handler.h"

#include "forms/control_base.h"
#include "forms/form.h"
#include "forms/menu_item.h"

namespace {

std::function<void()> clickHandlerOf(const Form& window, const QString& handlerName)
{
    static const QString suffix = QStringLiteral("Click");
    if (!handlerName.endsWith(suffix) || handlerName.size() == suffix.size())
        return {};
    QObject* component = window.component(handlerName.chopped(suffix.size()));
    if (auto* item = dynamic_cast<MenuItem*>(component))
        return item->onClick;
    if (auto* control = dynamic_cast<ControlBase*>(component))
        return control->onClick;
    return {};
}

} // namespace

bool runClickHandler(Form& window, const QString& handlerName)
{
    // Run from a copy: the handler may free the component that holds it.
    const std::function<void()> handler = clickHandlerOf(window, handlerName);
    if (!handler)
        return false;
    handler();
    return true;
}

bool hasClickHandler(const Form& window, const QString& handlerName)
{
    return static_cast<bool>(clickHandlerOf(window, handlerName));
}
