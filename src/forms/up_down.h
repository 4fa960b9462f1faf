#pragma once

#include "forms/control.h"

#include <QWidget>

class QToolButton;
class QLineEdit;

enum class UpDownButton { Next, Prev };

// Two arrow buttons stepping a position between min and max (0 to 100, step 1).
// A click moves the position (it stops at the ends), writes it into the associated
// edit, then runs onClick(button) (this onClick takes the button). setPosition from
// code runs nothing.
class UpDown : public Control<QWidget> {
public:
    UpDown(QWidget* parent, const QString& name);

    int position() const { return position_; }
    void setPosition(int position);
    int min() const { return min_; }
    void setMin(int min);
    int max() const { return max_; }
    void setMax(int max);
    int increment() const { return increment_; }
    void setIncrement(int increment) { increment_ = increment; }
    void setAssociate(QLineEdit* edit);
    // What a click on a button does.
    void click(UpDownButton button);

    std::function<void(UpDownButton)> onClick;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showPosition();

    QToolButton* up_;
    QToolButton* down_;
    QLineEdit* associate_ = nullptr;
    int position_ = 0;
    int min_ = 0;
    int max_ = 100;
    int increment_ = 1;
};
