#pragma once

#include <QStringList>

class QWidget;
class StringGrid;

// What a user would see wrong in a window in any of its modes: a caption wider than a
// control that does not size itself to it, a control over a sibling shown with it, a
// control reaching out of its parent (so part of it is never seen), and grid texts wider
// than their column. Every page of a notebook or page control counts, whichever page is
// on show, and every control the window hides until a setting shows it, where it stands
// once shown; controls shown in alternation are not taken as over one another, and one
// the user is never shown does not count. Windows inside the form (MDI children of a
// frame) are left to their own check. One line per fault, naming form and components.
QStringList layoutFaults(QWidget* form);

// The texts in the given columns of the grid (headers included) that are wider than
// their column.
QStringList gridTextFaults(const StringGrid& grid, const QString& where, const QList<int>& columns);
