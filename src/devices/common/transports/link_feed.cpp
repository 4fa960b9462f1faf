/*
 * Builds the server box for a window and, on each feed, carries the box's state and the window's
 * grid into the matching child windows of the frame. Nothing is remembered between calls; the box
 * itself holds the state.
 */
#include "devices/common/transports/link_feed.h"

#include "forms/check_box.h"
#include "forms/form.h"
#include "forms/mdi_frame.h"
#include "forms/radio_button.h"
#include "forms/string_grid.h"
#include "services/frame_state.h"

namespace LinkFeed {

CheckBox* buildServerBox(QWidget* parent, const QRect& bounds)
{
    auto* box = new CheckBox(parent, QStringLiteral("IAmTheServer"));
    box->setCaption(QStringLiteral("I am the server"));
    box->setBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
    // Without the link, as in this edition, the user never sees it.
    if (LinkEnabled)
        box->show();
    else
        keepHidden(box);
    return box;
}

void feed(MdiFrame* frame, const CheckBox* serverBox, const StringGrid& grid, const QString& radioButton)
{
    if (!frame || !serverBox)
        return;
    const bool serving = serverBox->checked();
    for (Form* child : frame->mdiChildren()) {
        if (child->caption() != QLatin1String("GarvoltTransmitter"))
            continue;
        // The button is set before the serving test, so an unticked box clears it, while the grid
        // copied last stays in place.
        if (auto* button = child->component<RadioButton>(radioButton))
            button->setChecked(serving);
        auto* target = child->component<StringGrid>(QStringLiteral("TransmitterGrid"));
        if (!serving || !target)
            continue;
        // Rows are sized before the cells are written into them. The target's column count is left
        // as it is.
        target->setRowCount(grid.rowCount());
        for (int row = 0; row < grid.rowCount(); ++row)
            for (int col = 0; col < grid.colCount(); ++col)
                target->setCell(col, row, grid.cells(col, row));
    }
}

}
