#pragma once

#include "forms/control.h"
#include "forms/memo_lines.h"
#include "forms/scroll_style.h"

#include <QPlainTextEdit>

// A multi-line text box holding its lines (lines()). onChange runs on every change
// of the text, by the user or from code. readOnly is the QPlainTextEdit's own.
class Memo : public Control<QPlainTextEdit> {
public:
    Memo(QWidget* parent, const QString& name);

    MemoLines& lines() { return lines_; }
    const MemoLines& lines() const { return lines_; }
    // The lines joined by "\n".
    QString text() const { return lines_.toStringList().join(QLatin1Char('\n')); }
    void setText(const QString& text);
    // Most characters the user can type; 0 for no limit.
    int maxLength() const { return maxLength_; }
    void setMaxLength(int length) { maxLength_ = length; }
    void setScrollBars(ScrollStyle style);
    void setWordWrap(bool wrap);

    std::function<void()> onChange;

private:
    friend class MemoLines;
    void render(int shownLine);
    void userEdited();

    MemoLines lines_;
    int maxLength_ = 0;
    bool rendering_ = false;
};
