#pragma once

#include <QObject>
#include <QPointer>
#include <QTreeWidgetItem>

// A node of a TreeView. Deleting a node deletes its children and takes it out of
// the tree.
class TreeNode : public QTreeWidgetItem {
public:
    TreeNode() = default;

    QString text() const { return QTreeWidgetItem::text(0); }
    void setText(const QString& text) { QTreeWidgetItem::setText(0, text); }
    TreeNode* parentNode() const { return static_cast<TreeNode*>(parent()); }
    int count() const { return childCount(); }
    TreeNode* item(int index) const { return static_cast<TreeNode*>(child(index)); }
    // Position among its siblings.
    int index() const;
    // 0 for a top-level node.
    int level() const;
    // Index into the tree's images; -1 for none.
    int imageIndex() const { return imageIndex_; }
    void setImageIndex(int index);
    // An object the node stands for (a window, say); becomes null when it is destroyed.
    QObject* linkedObject() const { return linkedObject_; }
    void setLinkedObject(QObject* object) { linkedObject_ = object; }

private:
    int imageIndex_ = -1;
    QPointer<QObject> linkedObject_;
};
