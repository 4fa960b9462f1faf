#include "app/placeholder_interface_window.h"

#include "app/main_form.h"
#include "forms/button.h"
#include "forms/panel.h"
#include "services/frame_state.h"
#include "services/screen_width.h"
#include "services/window_captions.h"

PlaceholderInterfaceWindow::PlaceholderInterfaceWindow()
    : Form(QStringLiteral("TInterfaceWindow"))
{
    setCaption(InterfaceWindowCaption);
    Panel1 = new Panel(this, QStringLiteral("Panel1"));
    Panel1->setAlign(Align::Top);
    Panel1->setHeight(41);
    Panel1->setVisible(false);
    Button1 = new Button(Panel1, QStringLiteral("Button1"));
    Button1->setVisible(false);
    Button1->onClick = [this] { Button1Click(Button1); };
    FormCreate();
}

void PlaceholderInterfaceWindow::FormCreate()
{
    setColor(FormColour);
    setBounds(0, 0, screenWidth() - 400, MainForm ? MainForm->childWindowHeight() : height());
    Button1Click();
}

void PlaceholderInterfaceWindow::Button1Click(QObject*) {}
