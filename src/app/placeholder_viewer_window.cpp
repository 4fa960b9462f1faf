#include "app/placeholder_viewer_window.h"

#include "app/frame_state.h"
#include "app/main_form.h"
#include "app/window_captions.h"
#include "forms/button.h"
#include "forms/panel.h"

PlaceholderViewerWindow::PlaceholderViewerWindow()
    : Form(QStringLiteral("TViewerForm"))
{
    setCaption(DataViewerCaption);
    setBorderless(true);
    Panel1 = new Panel(this, QStringLiteral("Panel1"));
    Panel1->setAlign(Align::Bottom);
    Panel1->setHeight(30);
    BitBtn1 = new Button(Panel1, QStringLiteral("BitBtn1"));
    BitBtn1->setCaption(QStringLiteral("Open File"));
    BitBtn1->setVisible(false);
    BitBtn1->onClick = [this] { BitBtn1Click(BitBtn1); };
    BitBtn5 = new Button(Panel1, QStringLiteral("BitBtn5"));
    BitBtn5->setVisible(false);
    BitBtn5->onClick = [this] { BitBtn5Click(BitBtn5); };
    onShow = [this] { FormShow(); };
    FormCreate();
}

void PlaceholderViewerWindow::FormCreate()
{
    setColor(FormColour);
    setBounds(0, 0, width(), MainForm ? MainForm->childWindowHeight() : height());
    BitBtn5Click();
}

void PlaceholderViewerWindow::FormShow()
{
    if (MainForm)
        MainForm->sizeToFullView(*this);
}

void PlaceholderViewerWindow::BitBtn1Click(QObject*) {}

void PlaceholderViewerWindow::BitBtn5Click(QObject*) {}
