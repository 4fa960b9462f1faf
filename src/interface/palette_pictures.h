#pragma once

#include <QColor>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>

// The pictures of the interface window, drawn here rather than loaded, so the program
// carries no picture files of its own for them.

// A palette icon: a rounded square in the maker's colour with the instrument's mark.
QPixmap devicePicture(const QString& mark, const QColor& colour, int size = 64);

// A maker's logo: a badge with the initials, then the maker's name.
QPixmap makerLogo(const QString& maker, const QString& initials, const QColor& colour, QSize size);

// The port tree's images by index: 0 the computer, 1 a port, 2 an instrument.
QList<QIcon> portTreeImages();
