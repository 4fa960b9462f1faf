#pragma once

#include <QRect>
#include <QString>

class CheckBox;
class MdiFrame;
class QWidget;
class StringGrid;

// What a reading window gives the inter-program link: an "I am the server" box, shown
// only while the link is offered, on a parent the window names; and, while the box is
// ticked, its reading grid copied into the link server window with the window's own
// radio button there checked. Any window that feeds the link composes it.
namespace LinkFeed {

// Where the thermometer windows put the box on their bar.
inline constexpr QRect standardBounds{440, 46, 110, 17};

CheckBox* buildServerBox(QWidget* parent, const QRect& bounds = standardBounds);

// Tells the link server window (when one is open in frame) whether the window with this
// box serves, by its radio button, and while it serves hands it the grid.
void feed(MdiFrame* frame, const CheckBox* serverBox, const StringGrid& grid, const QString& radioButton);

}
