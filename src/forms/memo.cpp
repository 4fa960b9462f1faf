#include "forms/memo.h"

#include <QScrollBar>
#include <QTextBlock>

void MemoLines::add(const QString& line)
{
    lines_.append(line);
    changed(count() - 1);
}

void MemoLines::insert(int index, const QString& line)
{
    index = std::clamp(index, 0, count());
    lines_.insert(index, line);
    changed(index);
}

void MemoLines::remove(int index)
{
    if (index < 0 || index >= count())
        return;
    lines_.removeAt(index);
    changed(std::min(index, count() - 1));
}

void MemoLines::set(int index, const QString& line)
{
    if (index < 0 || index >= count())
        return;
    lines_[index] = line;
    changed(index);
}

void MemoLines::clear()
{
    lines_.clear();
    changed(0);
}

void MemoLines::setStrings(const QStringList& lines)
{
    lines_ = lines;
    changed(0);
}

void MemoLines::changed(int shownLine) { memo_->render(shownLine); }

Memo::Memo(QWidget* parent, const QString& name)
    : Control<QPlainTextEdit>(parent, name), lines_(this)
{
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!rendering_)
            userEdited();
    });
}

void Memo::setText(const QString& text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = t.split(QLatin1Char('\n'));
    // A final line end ends the last line rather than starting an empty one.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    lines_.setStrings(lines);
}

void Memo::setScrollBars(ScrollStyle style)
{
    const bool h = style == ScrollStyle::Horizontal || style == ScrollStyle::Both;
    const bool v = style == ScrollStyle::Vertical || style == ScrollStyle::Both;
    setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(v ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void Memo::setWordWrap(bool wrap)
{
    setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void Memo::render(int shownLine)
{
    rendering_ = true;
    setPlainText(text());
    const QTextBlock block = document()->findBlockByNumber(std::max(0, shownLine));
    if (block.isValid()) {
        QTextCursor cursor(block);
        setTextCursor(cursor);
        ensureCursorVisible();
    }
    rendering_ = false;
    if (onChange)
        onChange();
}

void Memo::userEdited()
{
    QString t = toPlainText();
    if (maxLength_ > 0 && t.size() > maxLength_) {
        t.truncate(maxLength_);
        rendering_ = true;
        const int position = std::min(textCursor().position(), int(t.size()));
        setPlainText(t);
        QTextCursor cursor = textCursor();
        cursor.setPosition(position);
        setTextCursor(cursor);
        rendering_ = false;
    }
    lines_.lines_ = t.isEmpty() ? QStringList() : t.split(QLatin1Char('\n'));
    if (onChange)
        onChange();
}
