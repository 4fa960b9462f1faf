#pragma once

#include "forms/control.h"
#include "forms/memo_lines.h"
#include "forms/scroll_style.h"

#include <QPlainTextEdit>

// A multi-line text box holding its lines (lines()). onChange runs on every change
// of the text, by the user or from code. readOnly is the QPlainTextEdit's own. The
// shown text follows the lines while the memo is visible, and catches up when it shows.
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

protected:
    void showEvent(QShowEvent* event) override;

private:
    friend class MemoLines;
    void render(int shownLine);
    void showAdded(int index);
    // A hidden memo's change: shown when the memo shows, scrolled to line (or block) shown.
    void deferShowing(int shown, bool byBlock);
    // The position in the shown text where a line starts.
    int lineStart(int index) const;
    // Puts the caret at a text position and scrolls it into view.
    void showPosition(int position);
    void userEdited();

    MemoLines lines_;
    int maxLength_ = 0;
    bool rendering_ = false;
    bool textBehind_ = false;   // the shown text lags the lines (changed while hidden)
    int shownLater_ = 0;
    bool shownByBlock_ = false;
};
