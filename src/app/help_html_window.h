#pragma once

#include "forms/form.h"

#include <QList>

class Bevel;
class Label;
class Panel;
class QTextBrowser;
class QUrl;

// The help window: the HTML help pages from the "HelpHTML" folder beside the executable,
// with five links to the main pages on its left. Found by its caption "HelpHTMLWindow".
class THelpHTMLWindow : public Form {
public:
    THelpHTMLWindow();

    Panel* Panel1;
    Label* Label1;   // "Contents"
    Label* Label2;   // "Introduction"
    Label* Label3;   // "Tesvara"
    Label* Label4;   // "Builder"
    Label* Label5;   // "Support"
    QList<Bevel*> LinkBevels;
    QTextBrowser* WebBrowser1;

    void FormCreate();
    void FormShow();
    void Label1Click();
    void Label2Click();
    void Label3Click();
    void Label4Click();
    void Label5Click();
    // Shared by the five links: the link under the mouse turns red, the others black.
    void Label1MouseMove(Label* sender);

    QList<Label*> links() const { return {Label1, Label2, Label3, Label4, Label5}; }
    // Path of a help page beside the executable ("contents.htm").
    static QString helpPagePath(const QString& page);

private:
    void navigate(const QString& page);
    void followLink(const QUrl& link);
    void open(const QUrl& target);
};
