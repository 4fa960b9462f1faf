#pragma once

#include <QString>
#include <functional>

class Form;
struct CreationPlan;
struct ModelSetting;

// Creates the window a plan names and gives it, in this order: the settings made right
// after creation; Tag (the frame's child count right after creation, the new window
// included), the port panel and the caption; the settings made before the grid; the
// grid's header cells, row count and row names; the settings made after the grid; then
// shows it and makes the settings that follow the showing. Null when the class has no
// factory yet, or when the window closed itself while being set up. `created` runs
// right after the window's own start-up, before any setting.
Form* CreateWindowFromPlan(const CreationPlan& plan, const std::function<void(Form&)>& created = {});

// Acting on a window's components by name, as the creation settings name them. A name
// the window lacks is skipped.
void applyModelSetting(Form& window, const ModelSetting& setting);
// Caption or text, whatever the component shows.
void setComponentText(Form& window, const QString& component, const QString& text);
// Ticks or clears a check box, selects a radio button. Selecting runs the click handler
// as a user's click would, also when the button is already selected.
void checkComponent(Form& window, const QString& component, bool checked);
bool componentChecked(const Form& window, const QString& component);
// A tab sheet shows or hides its tab; any other component itself.
void showComponent(Form& window, const QString& component, bool visible);
