#pragma once

#include <QString>
#include <QStringList>

class Memo;

// The lines of a Memo. An empty memo has no lines; add("") gives it one empty line.
// Changing the lines shows the changed line (add scrolls to the end).
class MemoLines {
public:
    explicit MemoLines(Memo* memo) : memo_(memo) {}

    int count() const { return int(lines_.size()); }
    QString at(int index) const { return lines_.value(index); }
    QString operator[](int index) const { return at(index); }
    void add(const QString& line);
    void insert(int index, const QString& line);
    // Out-of-range indexes are ignored.
    void remove(int index);
    void set(int index, const QString& line);
    void clear();
    QStringList toStringList() const { return lines_; }
    void setStrings(const QStringList& lines);

private:
    friend class Memo;
    void changed(int shownLine);
    void added(int index);

    Memo* memo_;
    QStringList lines_;
};
