#pragma once

#include "forms/control.h"
#include "forms/tree_node.h"

#include <QIcon>
#include <QList>
#include <QTreeWidget>

// A tree of text nodes (one column, no header).
// onChange(TreeNode* node): the selected node changed (by the user or from code).
// Drops: onDragOver(QObject* source, const QString& text, int x, int y, bool& accept)
// decides whether a drag carrying text may drop at (x, y) (accept starts false);
// onDragDrop(QObject* source, const QString& text, int x, int y) receives the drop.
// source is the dragging widget of this program, or null; x, y are viewport coordinates.
class TreeView : public Control<QTreeWidget> {
public:
    TreeView(QWidget* parent, const QString& name);

    // Adds a node as the last child of parent (a top-level node when parent is null).
    TreeNode* addChild(TreeNode* parent, const QString& text);
    // Every node in tree order (parents before their children).
    QList<TreeNode*> nodes() const;
    int count() const { return int(nodes().size()); }
    // The node at a position in tree order, or null.
    TreeNode* item(int absoluteIndex) const { return nodes().value(absoluteIndex); }
    TreeNode* selected() const;
    void setSelected(TreeNode* node);
    TreeNode* nodeAt(int x, int y) const;
    void deleteNode(TreeNode* node) { delete node; }

    QList<QIcon> images() const { return images_; }
    void setImages(const QList<QIcon>& images) { images_ = images; }

    std::function<void(TreeNode*)> onChange;
    std::function<void(QObject*, const QString&, int, int, bool&)> onDragOver;
    std::function<void(QObject*, const QString&, int, int)> onDragDrop;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QList<QIcon> images_;
};
