#include "forms/memo.h"

#include <QScrollBar>
#include <QTextBlock>

void MemoLines::add(const QString& line)
{
    lines_.append(line);
    added(count() - 1);
}

void MemoLines::insert(int index, const QString& line)
{
    index = std::clamp(index, 0, count());
    lines_.insert(index, line);
    if (index == 0 || index == count() - 1)
        added(index);
    else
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

void MemoLines::added(int index) { memo_->showAdded(index); }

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

// A hidden memo keeps its lines and leaves its shown text alone: setting it would lay
// it out. It shows them when it shows, scrolled to the line the last change showed.
void Memo::render(int shownLine)
{
    if (!isVisible()) {
        deferShowing(shownLine, true);
        return;
    }
    rendering_ = true;
    setPlainText(text());
    const QTextBlock block = document()->findBlockByNumber(std::max(0, shownLine));
    if (block.isValid())
        showPosition(block.position());
    rendering_ = false;
    if (onChange)
        onChange();
}

void Memo::showAdded(int index)
{
    if (!isVisible()) {
        deferShowing(index, false);
        return;
    }
    const QString& line = lines_.lines_.at(index);
    QTextDocument* doc = document();
    rendering_ = true;
    // Lines added at either end go into the shown text as they come, instead of
    // the whole text being set anew: a log gains a line at every reply. The text
    // is the lines joined by line ends, so a line's own line breaks (a lone CR
    // included) break it, and a CR closing the line before pairs with the joining
    // line end into one break.
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    QTextCursor cursor(doc);
    // One edit: the new line is laid out when it is drawn, not as it goes in.
    cursor.beginEditBlock();
    int start = 0;
    if (lines_.count() == 1) {
        cursor.select(QTextCursor::Document);
        cursor.insertText(line);
    } else if (index == 0) {
        cursor.insertText(line + QLatin1Char('\n'));
    } else {
        cursor.movePosition(QTextCursor::End);
        start = cursor.position();
        if (lines_.lines_.at(index - 1).endsWith(QLatin1Char('\r'))) {
            cursor.insertText(line);
        } else {
            ++start;
            cursor.insertText(QLatin1Char('\n') + line);
        }
    }
    cursor.endEditBlock();
    doc->setUndoRedoEnabled(undo);
    showPosition(start);
    rendering_ = false;
    if (onChange)
        onChange();
}

void Memo::deferShowing(int shown, bool byBlock)
{
    textBehind_ = true;
    shownLater_ = shown;
    shownByBlock_ = byBlock;
    if (onChange)
        onChange();
}

int Memo::lineStart(int index) const
{
    // The shown text counts each line break as one character, a CR LF pair included.
    int position = 0;
    for (int i = 0; i < index && i < lines_.count(); ++i) {
        const QString& line = lines_.lines_.at(i);
        position += int(line.size() - line.count(QLatin1String("\r\n")));
        if (!line.endsWith(QLatin1Char('\r')))
            ++position;
    }
    return position;
}

void Memo::showPosition(int position)
{
    QTextCursor cursor(document());
    cursor.setPosition(std::clamp(position, 0, document()->characterCount() - 1));
    setTextCursor(cursor);
    ensureCursorVisible();
}

void Memo::showEvent(QShowEvent* event)
{
    Control<QPlainTextEdit>::showEvent(event);
    if (!textBehind_)
        return;
    textBehind_ = false;
    const bool rendering = rendering_;
    rendering_ = true;
    setPlainText(text());
    if (shownByBlock_) {
        const QTextBlock block = document()->findBlockByNumber(std::max(0, shownLater_));
        if (block.isValid())
            showPosition(block.position());
    } else {
        showPosition(lineStart(shownLater_));
    }
    rendering_ = rendering;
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
