#include "app/program.h"

#include <QMainWindow>

void StartProgram()
{
    // Replaced by the frame window once it exists.
    static QMainWindow* frame = new QMainWindow;
    frame->setWindowTitle(QStringLiteral("Kelmar"));
    frame->resize(1024, 768);
    frame->show();
}
