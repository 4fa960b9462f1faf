#include "app/no_devices.h"

#include "app/main_form.h"
#include "forms/image.h"
#include "platform/dialogs.h"
#include "services/frame_state.h"
#include "services/text_tables.h"
#include "services/window_captions.h"

#include <QFont>
#include <QPainter>

TNoDevices::TNoDevices()
    : Form(QStringLiteral("TNoDevices"))
{
    setCaption(BackdropCaption);
    setBorderless(true);
    setBounds(0, 0, DesignedWidth, 400);
    Image1 = new Image(this, QStringLiteral("Image1"));
    Image1->setBounds(48, 96, 261, 46);
    onDblClick = [this] { FormDblClick(); };
    FormCreate();
}

void TNoDevices::FormCreate()
{
    setColor(FormColour);
    Form* interfaceWindow = MainForm ? MainForm->interfaceWindow() : nullptr;
    setLeft(interfaceWindow ? interfaceWindow->width() + 1 : 0);
    setTop(0);
    if (MainForm)
        setHeight(MainForm->childWindowHeight());
    show();

    QPixmap picture(Image1->QWidget::width(), Image1->QWidget::height());
    picture.fill(QColor(80, 80, 80));
    {
        QPainter painter(&picture);
        QFont font = painter.font();
        font.setBold(true);
        font.setPointSize(10);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, 10, picture.width(), picture.height() - 10), Qt::AlignHCenter | Qt::AlignTop,
                         DynamicCaptions[22].current);
    }
    Image1->setPicture(picture);
}

void TNoDevices::FormDblClick()
{
    dialogs().warning(QStringLiteral("W: %1, H: %2").arg(width()).arg(height()));
}
