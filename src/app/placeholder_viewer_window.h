#pragma once

#include "forms/form.h"

class Button;
class Panel;

// Stands in for the data viewer ("Data Viewer") until the viewer code sets its own
// window through frameHooks(): the frame's Viewer view, Open Result File and tips
// button find the window, its buttons and its sizing; it shows no file.
class PlaceholderViewerWindow : public Form {
public:
    PlaceholderViewerWindow();

    Panel* Panel1;     // bottom panel holding the buttons the frame drives
    Button* BitBtn1;   // "Open File", hidden
    Button* BitBtn5;   // balloon tips, hidden

    void FormCreate();
    void FormShow();
    void BitBtn1Click(QObject* sender = nullptr);
    void BitBtn5Click(QObject* sender = nullptr);
};
