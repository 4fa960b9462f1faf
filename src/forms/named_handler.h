#pragma once

#include <QString>

class Form;

// Runs a window's click handler by its name without knowing the window's class: the
// handler "Button5Click" is what the window's component "Button5" runs when clicked.
// False when the window has no such component or the component has no handler.
bool runClickHandler(Form& window, const QString& handlerName);

// Whether the name finds a handler on the window, as runClickHandler would find it;
// nothing is run.
bool hasClickHandler(const Form& window, const QString& handlerName);
