#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

// Explanatory tips over a window's controls, shown as Qt tool tips: each tip has
// a title and the information icon, stays 20 seconds and is at most 450 pixels
// wide. A window holds one while its tips are on and destroys it to turn them off.
class BalloonTipWindow {
public:
    static constexpr int displayMs = 20000;
    static constexpr int maxWidth = 450;

    struct Tool {
        QPointer<QWidget> control;
        QString title;
        QString text;
    };

    BalloonTipWindow() = default;
    ~BalloonTipWindow();
    BalloonTipWindow(const BalloonTipWindow&) = delete;
    BalloonTipWindow& operator=(const BalloonTipWindow&) = delete;

    // A missing control gets no tip.
    void addTool(QWidget* control, const QString& text, const QString& title = QStringLiteral("Information"));
    const QList<Tool>& tools() const { return tools_; }

    // The rich text a tip shows: title with the icon, then the text with its line
    // breaks, wrapped at maxWidth when it is wider.
    static QString tipHtml(const QString& title, const QString& text, const QFont& font);

private:
    QList<Tool> tools_;
};
