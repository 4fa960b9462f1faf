#include "forms/main_menu.h"

#include "forms/control_base.h"
#include "forms/form.h"

MainMenu::MainMenu(QWidget* form, const QString& name) : QMenuBar(form)
{
    nameComponent(this, name);
    if (auto* owner = dynamic_cast<Form*>(form))
        owner->setMainMenu(this);
}
