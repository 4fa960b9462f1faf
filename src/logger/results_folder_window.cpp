#include "logger/results_folder_window.h"

TResultsFolderWindow* ResultsFolderWindow = nullptr;

TResultsFolderWindow::TResultsFolderWindow()
    : Form(QStringLiteral("TResultsFolderWindow"), FormStyle::Normal)
{
    setCaption(QStringLiteral("Select Data Folder"));
    setWindowFlags(Qt::Dialog);
    resize(617, 451);
}
