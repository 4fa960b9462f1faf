#include "interface/palette_pictures.h"

#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

QPixmap transparentPixmap(QSize size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// The largest bold font up to `largest` pixels in which text fits width.
QFont fittingFont(const QString& text, int width, int largest)
{
    QFont font;
    font.setBold(true);
    for (int pixels = largest; pixels > 6; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).horizontalAdvance(text) <= width)
            break;
    }
    return font;
}

QPixmap computerImage()
{
    QPixmap pixmap = transparentPixmap({16, 16});
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(QColor(90, 150, 220));
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 9), 1, 1);
    p.setBrush(QColor(120, 120, 120));
    p.drawRect(QRectF(6.5, 10.5, 3, 2));
    p.drawRect(QRectF(3.5, 12.5, 9, 2));
    return pixmap;
}

QPixmap portImage()
{
    QPixmap pixmap = transparentPixmap({16, 16});
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(50, 50, 50), 1));
    p.setBrush(QColor(200, 200, 200));
    QPainterPath shell;
    shell.moveTo(1.5, 4.5);
    shell.lineTo(14.5, 4.5);
    shell.lineTo(12.5, 11.5);
    shell.lineTo(3.5, 11.5);
    shell.closeSubpath();
    p.drawPath(shell);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 40));
    for (int i = 0; i < 4; ++i)
        p.drawEllipse(QPointF(4.5 + 2.3 * i, 7), 0.8, 0.8);
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(5.6 + 2.3 * i, 9.3), 0.8, 0.8);
    return pixmap;
}

QPixmap instrumentImage()
{
    QPixmap pixmap = transparentPixmap({16, 16});
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(50, 50, 50), 1));
    p.setBrush(QColor(235, 225, 190));
    p.drawRoundedRect(QRectF(1.5, 3.5, 13, 10), 1.5, 1.5);
    p.setBrush(QColor(30, 90, 50));
    p.drawRect(QRectF(3.5, 5.5, 9, 4));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 40, 40));
    p.drawEllipse(QPointF(4.5, 11.5), 1, 1);
    return pixmap;
}

} // namespace

QPixmap devicePicture(const QString& mark, const QColor& colour, int size)
{
    QPixmap pixmap = transparentPixmap({size, size});
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF square(1.5, 1.5, size - 3, size - 3);
    QLinearGradient shade(square.topLeft(), square.bottomLeft());
    shade.setColorAt(0, colour.lighter(135));
    shade.setColorAt(1, colour.darker(115));
    p.setPen(QPen(colour.darker(160), 1.5));
    p.setBrush(shade);
    p.drawRoundedRect(square, size / 6.0, size / 6.0);
    p.setPen(Qt::white);
    p.setFont(fittingFont(mark, size - 12, size / 3));
    p.drawText(square, Qt::AlignCenter, mark);
    return pixmap;
}

QPixmap makerLogo(const QString& maker, const QString& initials, const QColor& colour, QSize size)
{
    QPixmap pixmap = transparentPixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(0.5, 0.5, size.width() - 1, size.height() - 1);
    // A pale tint of the maker's colour behind the name.
    const QColor tint((colour.red() + 3 * 255) / 4, (colour.green() + 3 * 255) / 4, (colour.blue() + 3 * 255) / 4);
    p.setPen(QPen(colour.darker(140), 1));
    p.setBrush(tint);
    p.drawRoundedRect(frame, 6, 6);

    const qreal badgeSize = size.height() - 10;
    const QRectF badge(5, 5, badgeSize, badgeSize);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(badge);
    p.setPen(Qt::white);
    p.setFont(fittingFont(initials, int(badgeSize) - 8, int(badgeSize / 2)));
    p.drawText(badge, Qt::AlignCenter, initials);

    const QRectF nameArea(badge.right() + 8, 0, size.width() - badge.right() - 14, size.height());
    p.setPen(colour.darker(130));
    p.setFont(fittingFont(maker, int(nameArea.width()), size.height() / 2));
    p.drawText(nameArea, Qt::AlignVCenter | Qt::AlignLeft, maker);
    return pixmap;
}

QList<QIcon> portTreeImages()
{
    return {QIcon(computerImage()), QIcon(portImage()), QIcon(instrumentImage())};
}
