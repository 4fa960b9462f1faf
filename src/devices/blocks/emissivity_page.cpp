/*
 * Builds the page from top to bottom with one running vertical position that each placed row moves
 * down, then hands the entries' texts and the result labels to the compensation. With a frame, the
 * components stand in a group box and the signals on a panel inside it; without one, everything
 * stands directly on the page. The component pointers are set during construction, and calculate
 * depends on them.
 */
#include "devices/blocks/emissivity_page.h"

#include "devices/blocks/emissivity.h"
#include "forms/forms.h"

namespace {

template <class T>
T* placed(QWidget* parent, const char* name, const QString& caption, const QRect& bounds)
{
    auto* component = new T(parent, QString::fromLatin1(name));
    // A type without setCaption still compiles here, and the caption passed for it is ignored.
    if constexpr (requires { component->setCaption(caption); })
        component->setCaption(caption);
    component->setBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
    return component;
}

constexpr int fieldLeft = 180;

}

EmissivityPage::EmissivityPage(NotebookPage* page, const Names& names, const Layout& layout)
{
    QWidget* parent = page;
    if (layout.frame)
        parent = placed<GroupBox>(page, layout.frame->groupBox,
                                  QStringLiteral("Compensation for Emissivity Difference of Source and UUT"),
                                  layout.frame->groupBounds);
    // From a layout top of T, the entries stand at T, T+28, T+56 and T+84, the button at T+112 and
    // the first result at T+148.
    int top = layout.top;
    const auto entry = [&](const Pair& pair, const QString& caption, const char* text) {
        placed<Label>(parent, pair.caption, caption, {layout.left, top + 3, 160, 16});
        auto* edit = placed<Edit>(parent, pair.component, QString(), {fieldLeft, top, 80, 21});
        edit->setText(QString::fromLatin1(text));
        top += 28;
        return edit;
    };
    sourceEmissivity = entry(names.entries[0], QStringLiteral("Source Emissivity:"), "0.95");
    uutEmissivity = entry(names.entries[1], QStringLiteral("UUT Emissivity:"), "0.99");
    reflectedTemperature = entry(names.entries[2], QStringLiteral("Reflected (Lab) Temp \u00B0C:"), "23.0");
    requiredTemperature = entry(names.entries[3], QStringLiteral("Required Temp \u00B0C:"), "100");
    calculateButton = placed<Button>(parent, names.calculate, QStringLiteral("Calculate"), {fieldLeft, top, 80, 25});
    top += 36;

    // The parent is an argument here, unlike in entry, because framed signals go on the panel
    // while the compensated value stays in the group box.
    const auto result = [&](QWidget* on, const Pair& pair, const QString& caption) {
        placed<Label>(on, pair.caption, caption, {layout.left, top, 160, 16});
        auto* label = placed<Label>(on, pair.component, QString(), {fieldLeft, top, 120, 16});
        top += 22;
        return label;
    };
    const QString compensatedCaption = QStringLiteral("Compensated Value \u00B0C");
    QWidget* signalParent = parent;
    if (layout.frame) {
        compensatedValue = result(parent, names.results[3], compensatedCaption);
        signalParent = placed<Panel>(parent, layout.frame->signalPanel, QString(), {8, top + 4, 364, 76});
        // Positions on the panel count from its own corner, so the signals stand at 6, 28 and 50,
        // and the last ends at 66 within the height of 76.
        top = 6;
    }
    sourceSignal = result(signalParent, names.results[0], QStringLiteral("Source Signal:"));
    reflectedSignal = result(signalParent, names.results[1], QStringLiteral("Reflected Signal:"));
    combinedSignal = result(signalParent, names.results[2], QStringLiteral("Combined Signal:"));
    // Unframed, the compensated value comes after the three signals, at 214 below the layout's
    // top.
    if (!layout.frame)
        compensatedValue = result(parent, names.results[3], compensatedCaption);
}

void EmissivityPage::calculate() const
{
    // Both lists are filled by position, and their members share one type, so a swapped pair would
    // compile and silently mix up values. The page must have been built on a notebook page: the
    // default constructor leaves these pointers null.
    Emissivity::showCompensation({sourceEmissivity->text(), uutEmissivity->text(), reflectedTemperature->text(),
                                  requiredTemperature->text()},
                                 {sourceSignal, reflectedSignal, combinedSignal, compensatedValue});
}
