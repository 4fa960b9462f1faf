#include "interface/window_creation.h"

#include "forms/form.h"
#include "forms/label.h"
#include "forms/mdi_frame.h"
#include "forms/named_handler.h"
#include "forms/panel.h"
#include "forms/string_grid.h"
#include "forms/tab_sheet.h"
#include "interface/device_registry.h"
#include "services/text_tables.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QPointer>
#include <QVariant>

namespace {

constexpr int FirstHeaderCaption = 1;   // PropertyCaptions 1 to 4: "Value", "Units", "Time", "Date"
constexpr int HeaderCells = 4;

QString readingGridOf(const WindowClassEntry& entry)
{
    return entry.liveCollection ? entry.liveCollection->readingGrid : QStringLiteral("StringGrid1");
}

void applyStage(QPointer<Form>& window, const CreationPlan& plan, SettingStage stage)
{
    for (const ModelSetting& setting : plan.settingsAt(stage)) {
        if (!window)
            return;
        applyModelSetting(*window, setting);
    }
}

void writeGrid(Form& window, const CreationPlan& plan, const QString& gridName)
{
    if (!plan.writeHeaders && !plan.rowCount && plan.rowNames.empty())
        return;
    auto* grid = window.component<StringGrid>(gridName);
    if (grid == nullptr)
        return;
    if (plan.writeHeaders) {
        for (int i = 0; i < HeaderCells; ++i)
            grid->setCell(i + 1, 0, PropertyCaptions[std::size_t(FirstHeaderCaption + i)].current);
    }
    if (plan.rowCount)
        grid->setRowCount(*plan.rowCount);
    for (std::size_t i = 0; i < plan.rowNames.size(); ++i)
        grid->setCell(0, int(i) + 1, plan.rowNames[i].current());
}

} // namespace

Form* CreateWindowFromPlan(const CreationPlan& plan, const std::function<void(Form&)>& created)
{
    if (!plan.canCreate())
        return nullptr;
    // Copied first: a window's start-up may add classes to the registry, which moves
    // the entry the plan points at.
    const WindowFactory factory = plan.windowClass->factory;
    const QString gridName = readingGridOf(*plan.windowClass);

    QPointer<Form> window = factory();
    if (!window)
        return nullptr;
    const int childCount = mdiFrame() != nullptr ? mdiFrame()->mdiChildCount() : 1;
    if (created)
        created(*window);
    if (!window)
        return nullptr;

    applyStage(window, plan, SettingStage::AfterCreation);
    if (!window)
        return nullptr;
    window->setTag(childCount);
    if (!plan.portPanel.isEmpty())
        setComponentText(*window, plan.portPanel, plan.portText);
    window->setCaption(plan.caption);
    applyStage(window, plan, SettingStage::BeforeGrid);
    if (!window)
        return nullptr;
    writeGrid(*window, plan, gridName);
    applyStage(window, plan, SettingStage::AfterGrid);
    if (!window)
        return nullptr;
    window->show();
    applyStage(window, plan, SettingStage::AfterShow);
    return window.data();
}

void applyModelSetting(Form& window, const ModelSetting& setting)
{
    switch (setting.action) {
    case SettingAction::SetText:
        setComponentText(window, setting.component, setting.text.value_or(QString()));
        break;
    case SettingAction::Check:
        checkComponent(window, setting.component, true);
        break;
    case SettingAction::Uncheck:
        checkComponent(window, setting.component, false);
        break;
    case SettingAction::Show:
        showComponent(window, setting.component, true);
        break;
    case SettingAction::Hide:
        showComponent(window, setting.component, false);
        break;
    case SettingAction::Call:
        runClickHandler(window, setting.component);
        break;
    }
}

void setComponentText(Form& window, const QString& component, const QString& text)
{
    QObject* target = window.component(component);
    if (target == nullptr)
        return;
    if (auto* label = dynamic_cast<Label*>(target))
        label->setCaption(text);
    else if (auto* panel = dynamic_cast<Panel*>(target))
        panel->setCaption(text);
    else if (auto* group = qobject_cast<QGroupBox*>(target))
        group->setTitle(text);
    else
        target->setProperty("text", text);
}

void checkComponent(Form& window, const QString& component, bool checked)
{
    auto* button = qobject_cast<QAbstractButton*>(window.component(component));
    if (button == nullptr || !button->isCheckable())
        return;
    if (checked && button->autoExclusive() && button->isChecked()) {
        // Already selected: the state does not change, but the click handler runs.
        if (auto* control = dynamic_cast<ControlBase*>(button); control && control->onClick)
            control->onClick();
        return;
    }
    button->setChecked(checked);
}

bool componentChecked(const Form& window, const QString& component)
{
    auto* button = qobject_cast<QAbstractButton*>(window.component(component));
    return button != nullptr && button->isChecked();
}

void showComponent(Form& window, const QString& component, bool visible)
{
    QObject* target = window.component(component);
    if (auto* sheet = dynamic_cast<TabSheet*>(target))
        sheet->setTabVisible(visible);
    else if (auto* widget = qobject_cast<QWidget*>(target))
        widget->setVisible(visible);
}
