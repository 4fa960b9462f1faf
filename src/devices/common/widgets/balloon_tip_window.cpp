/*
 * Puts rich-text tool tips on a window's controls and takes them off again. addTool builds the
 * HTML once, with the tool tip font of that moment, and notes the control in tools_; the
 * destructor goes through that list and clears each tip, so the tips last as long as the object
 * does.
 */
#include "devices/common/widgets/balloon_tip_window.h"

#include <QApplication>
#include <QBuffer>
#include <QFontMetrics>
#include <QIcon>
#include <QStyle>
#include <QToolTip>

namespace {

// The information icon as an inline picture, made once.
QString informationIconHtml()
{
    // A picture that can't be had gives an empty string, kept for later calls too, and the tips
    // then show the title alone.
    static const QString html = [] {
        const QIcon icon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
        const QPixmap pixmap = icon.pixmap(16, 16);
        if (pixmap.isNull())
            return QString();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        pixmap.save(&buffer, "PNG");
        return QStringLiteral("<img src=\"data:image/png;base64,%1\" width=16 height=16> ")
            .arg(QString::fromLatin1(png.toBase64()));
    }();
    return html;
}

}

BalloonTipWindow::~BalloonTipWindow()
{
    // The QPointer is null once its control is destroyed, so controls may go before this object.
    for (const Tool& tool : tools_)
        if (tool.control)
            tool.control->setToolTip(QString());
}

void BalloonTipWindow::addTool(QWidget* control, const QString& text, const QString& title)
{
    if (!control)
        return;
    control->setToolTip(tipHtml(title, text, QToolTip::font()));
    control->setToolTipDuration(displayMs);
    tools_.append({control, title, text});
}

QString BalloonTipWindow::tipHtml(const QString& title, const QString& text, const QFont& font)
{
    QStringList lines = text.split(QStringLiteral("\r\n"));
    int widest = 0;
    const QFontMetrics metrics(font);
    for (QString& line : lines) {
        // Measured before escaping, or "<" would count with the width of "&lt;".
        widest = std::max(widest, metrics.horizontalAdvance(line));
        line = line.toHtmlEscaped();
    }
    const QString body = QStringLiteral("<b>%1%2</b><br>%3")
                             .arg(informationIconHtml(), title.toHtmlEscaped(),
                                  lines.join(QStringLiteral("<br>")));
    // Text of exactly 450 pixels still keeps its own width; only wider text gets the table in
    // which it wraps.
    if (widest <= maxWidth)
        return QStringLiteral("<p style=\"white-space:pre\">%1</p>").arg(body);
    return QStringLiteral("<table width=\"%1\"><tr><td>%2</td></tr></table>").arg(maxWidth).arg(body);
}
