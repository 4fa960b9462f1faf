#include "app/about_box.h"

#include "app/main_form.h"
#include "forms/button.h"
#include "forms/label.h"
#include "forms/panel.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

Label* aboutLabel(QWidget* parent, const QString& name, const QString& caption, int top, bool bold = false)
{
    auto* label = new Label(parent, name);
    label->setAutoSize(false);
    label->setBounds(8, top, 291, 20);
    QFont font = label->font();
    font.setBold(bold);
    label->setFont(font);
    label->setCaption(caption);
    return label;
}

} // namespace

TAboutBox::TAboutBox()
    : Form(QStringLiteral("TAboutBox"), FormStyle::Normal)
{
    setCaption(QStringLiteral("Norvick"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    QFont frameFont(QStringLiteral("Tahoma"));
    frameFont.setPixelSize(12);
    setFont(frameFont);
    setFixedSize(323, 259);

    Panel1 = new Panel(this, QStringLiteral("Panel1"));
    Panel1->setBounds(8, 8, 307, 201);
    Panel1->setBevelOuter(BevelKind::Lowered);
    ProductName = aboutLabel(Panel1, QStringLiteral("ProductName"), ProgramTitle, 16, true);
    Comments = aboutLabel(Panel1, QStringLiteral("Comments"),
                          QStringLiteral("Temperature calibration with a bench of instruments"), 48);
    Copyright = aboutLabel(Panel1, QStringLiteral("Copyright"), QStringLiteral("Dravenor"), 80);

    OKButton = new Button(this, QStringLiteral("OKButton"));
    OKButton->setCaption(QStringLiteral("OK"));
    OKButton->setBounds(124, 220, 75, 25);
    OKButton->setModalResult(ModalResult::Ok);
    OKButton->setDefault(true);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}
