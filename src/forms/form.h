#pragma once

#include "forms/control.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QEventLoop;
class QMdiSubWindow;
class MainMenu;
class MdiFrame;

// MdiChild: lives in a subwindow of the frame's MDI area (when a frame exists; else
// it is a top-level window). Normal: a top-level window (dialogs).
enum class FormStyle { MdiChild, Normal };

// What close() does after onClose: nothing, hide the form, or free it (it leaves the
// frame's child list at once and is deleted later, by deleteLater).
enum class CloseAction { None, Hide, Free };

enum class ModalResult { None, Ok, Cancel, Abort, Retry, Ignore, Yes, No };

// Base class of every window. A window's constructor builds its components as
// children of the form and then calls its own FormCreate.
//
// Events: onShow void() (each time the form goes from hidden to shown),
//         onClose void(CloseAction& action) (action starts as Hide),
//         onCloseQuery void(bool& canClose),
//         onPaint void(QPainter&) (after the background), plus those of ControlBase.
class Form : public Control<QWidget> {
public:
    explicit Form(const QString& className, FormStyle style = FormStyle::MdiChild);
    ~Form() override;

    // Whether the widget is a form (a dynamic_cast to Form, without its cost: asked for
    // every ancestor of a label whose caption changes at each reply).
    static bool isForm(const QWidget* widget);

    // The window's class name, e.g. "TJulaboBathWindow".
    QString className() const { return className_; }
    FormStyle formStyle() const { return style_; }

    QString caption() const { return windowTitle(); }
    void setCaption(const QString& caption) { setWindowTitle(caption); }

    // Bounds of the whole window (an MDI child: relative to the frame's MDI client
    // area); the client size is the area for components, inside border and menu bar.
    int left() const override;
    int top() const override;
    int width() const;
    int height() const;
    void setLeft(int left) override;
    void setTop(int top) override;
    void setWidth(int width) override;
    void setHeight(int height) override;
    void setBounds(int left, int top, int width, int height) override;
    int clientWidth() const { return contentsRect().width(); }
    int clientHeight() const { return contentsRect().height(); }

    // No caption bar and no sizing border.
    bool borderless() const { return borderless_; }
    void setBorderless(bool borderless);

    bool visible() const override { return shown_; }
    void setVisible(bool visible) override;
    // Shows the form and brings it to the front.
    void show();
    void hide() { setVisible(false); }
    // Asks onCloseQuery, runs onClose and carries out its action.
    void close();
    void bringToFront();
    void sendToBack();

    // Shows a Normal form modally until modalResult is set or the form closes.
    ModalResult showModal();
    ModalResult modalResult() const { return modalResult_; }
    void setModalResult(ModalResult result);

    // Every named component on the form (not those of other forms inside it).
    QList<QObject*> components() const;
    QObject* component(const QString& name) const;
    template <class T>
    T* component(const QString& name) const
    {
        return dynamic_cast<T*>(component(name));
    }

    // The MDI subwindow holding the form, or null.
    QMdiSubWindow* subWindow() const { return subWindow_; }
    void setMainMenu(MainMenu* menu);
    MainMenu* mainMenu() const { return mainMenu_; }

    std::function<void()> onShow;
    std::function<void(CloseAction&)> onClose;
    std::function<void(bool&)> onCloseQuery;
    std::function<void(QPainter&)> onPaint;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class FormSubWindow;
    friend class MdiFrame;
    void placeMainMenu();

    QString className_;
    FormStyle style_;
    QPointer<MdiFrame> frame_;
    QMdiSubWindow* subWindow_ = nullptr;
    MainMenu* mainMenu_ = nullptr;
    bool borderless_ = false;
    bool shown_ = false;
    bool closing_ = false;
    ModalResult modalResult_ = ModalResult::None;
    QEventLoop* modalLoop_ = nullptr;
};
