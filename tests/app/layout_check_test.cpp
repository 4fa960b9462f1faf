// The layout check on small forms of its own: what it finds in controls a window hides
// until a setting shows them, and what it leaves alone.

#include "forms/control_base.h"
#include "forms/form.h"
#include "forms/panel.h"
#include "forms/radio_button.h"
#include "forms/string_grid.h"
#include "support/layout_check.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

struct HiddenControlCase {
    const char* name;
    // Builds the controls on the form.
    std::function<void(Form&)> build;
    // A text every finding must hold; empty: no finding.
    QString found;
};

Panel* panel(QWidget* parent, const QString& name, int left, int top, int width, int height)
{
    auto* p = new Panel(parent, name);
    p->setBounds(left, top, width, height);
    return p;
}

class LayoutCheckTest : public ::testing::TestWithParam<HiddenControlCase> {};

TEST_P(LayoutCheckTest, MeasuresWhatTheWindowShowsInSomeModeOnly)
{
    const HiddenControlCase& c = GetParam();
    Form form(QStringLiteral("TLayoutSample"), FormStyle::Normal);
    form.setBounds(0, 0, 400, 300);
    c.build(form);
    const QStringList faults = layoutFaults(&form);
    if (c.found.isEmpty()) {
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    } else {
        ASSERT_FALSE(faults.isEmpty());
        for (const QString& fault : faults)
            EXPECT_TRUE(fault.contains(c.found)) << fault.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    HiddenControls, LayoutCheckTest,
    ::testing::Values(
        // A radio too narrow for its caption, on a panel a setting shows.
        HiddenControlCase{"CutOnAHiddenPanel",
                          [](Form& form) {
                              Panel* options = panel(&form, QStringLiteral("Panel1"), 8, 8, 200, 40);
                              auto* radio = new RadioButton(options, QStringLiteral("RadioButton1"));
                              radio->setCaption(QStringLiteral("Thermocouple"));
                              radio->setBounds(4, 4, 40, 17);
                              options->setVisible(false);
                          },
                          QStringLiteral("RadioButton1 cuts its caption \"Thermocouple\"")},
        // Aligned to the bottom once shown, it pushes nothing out and covers nothing.
        HiddenControlCase{"AlignedPanelTakesItsPlaceWhenShown",
                          [](Form& form) {
                              auto* bottom = new Panel(&form, QStringLiteral("Panel1"));
                              bottom->setAlign(Align::Bottom);
                              bottom->setHeight(28);
                              auto* more = new Panel(&form, QStringLiteral("Panel2"));
                              more->setAlign(Align::Bottom);
                              more->setHeight(28);
                              more->setVisible(false);
                          },
                          {}},
        // Two panels hidden by the window lie over each other: both may show at once.
        HiddenControlCase{"HiddenPanelsOverOneAnother",
                          [](Form& form) {
                              panel(&form, QStringLiteral("Panel1"), 8, 8, 200, 40)->setVisible(false);
                              panel(&form, QStringLiteral("Panel2"), 8, 8, 200, 40)->setVisible(false);
                          },
                          QStringLiteral("Panel1 and Panel2 overlap")},
        // The same panels shown one at a time.
        HiddenControlCase{"PanelsShownInAlternation",
                          [](Form& form) {
                              Panel* a = panel(&form, QStringLiteral("Panel1"), 8, 8, 200, 40);
                              Panel* b = panel(&form, QStringLiteral("Panel2"), 8, 8, 200, 40);
                              showOneOf({a, b}, nullptr);
                          },
                          {}},
        // A control beyond its panel's edge, on a hidden panel.
        HiddenControlCase{"ClippedByAHiddenParent",
                          [](Form& form) {
                              Panel* options = panel(&form, QStringLiteral("Panel1"), 8, 8, 200, 40);
                              panel(options, QStringLiteral("Panel2"), 100, 4, 150, 20);
                              options->setVisible(false);
                          },
                          QStringLiteral("Panel2 at (100, 4, 150 x 20) reaches out of Panel1")},
        // Never shown: it only carries a value.
        HiddenControlCase{"KeptHidden",
                          [](Form& form) {
                              auto* radio = new RadioButton(&form, QStringLiteral("RadioButton1"));
                              radio->setCaption(QStringLiteral("Thermocouple"));
                              radio->setBounds(4, 4, 40, 17);
                              keepHidden(radio);
                          },
                          {}},
        // An editor the window shows over a grid cell.
        HiddenControlCase{"CellEditorOverItsGrid",
                          [](Form& form) {
                              auto* grid = new StringGrid(&form, QStringLiteral("StringGrid1"));
                              grid->setBounds(8, 8, 300, 200);
                              panel(&form, QStringLiteral("Panel1"), 20, 30, 100, 20)->setVisible(false);
                          },
                          {}}),
    [](const ::testing::TestParamInfo<HiddenControlCase>& info) { return std::string(info.param.name); });

} // namespace
