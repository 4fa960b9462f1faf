#include "logger/screen_capture.h"

#include "platform/app_paths.h"
#include "platform/number_text.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

QString screenCaptureFileName(const QString& storeFileBase, double lastPointTime)
{
    const QString base = storeFileBase.isEmpty() ? besideExecutable(QStringLiteral("TEST")) : storeFileBase;
    return base + QStringLiteral(" Screen Capture ")
           + formatDateTime(QStringLiteral("yyyy mmmm dd hh nn ss"), lastPointTime) + QStringLiteral(".jpg");
}

QString screenCaptureBanner(double lastPointTime, const QString& pointReferenceText)
{
    return QStringLiteral("   ") + formatDateTime(QStringLiteral("dd/mmmm/yyyy hh:nn:ss"), lastPointTime)
           + QStringLiteral("  Reference: ") + pointReferenceText;
}

void stampScreenCaptureBanner(QImage& image, const QString& banner, int pointSize)
{
    if (image.isNull())
        return;
    QPainter painter(&image);
    QFont font;
    font.setPointSize(pointSize);
    font.setBold(true);
    painter.setFont(font);
    // Metrics of the painter's font, so points are measured at the image's resolution.
    const QFontMetrics metrics = painter.fontMetrics();
    const QRect cell(4, 1, metrics.horizontalAdvance(banner), metrics.height());
    painter.fillRect(cell, Qt::red);
    painter.setPen(Qt::white);
    painter.drawText(cell, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, banner);
}
