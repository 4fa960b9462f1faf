#include "forms/tree_view.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>

int TreeNode::index() const
{
    if (parent())
        return parent()->indexOfChild(const_cast<TreeNode*>(this));
    return treeWidget() ? treeWidget()->indexOfTopLevelItem(const_cast<TreeNode*>(this)) : -1;
}

int TreeNode::level() const
{
    int level = 0;
    for (const QTreeWidgetItem* p = parent(); p; p = p->parent())
        ++level;
    return level;
}

void TreeNode::setImageIndex(int index)
{
    imageIndex_ = index;
    auto* tree = dynamic_cast<TreeView*>(treeWidget());
    setIcon(0, tree && index >= 0 && index < tree->images().size() ? tree->images()[index] : QIcon());
}

TreeView::TreeView(QWidget* parent, const QString& name) : Control<QTreeWidget>(parent, name)
{
    setColumnCount(1);
    header()->hide();
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        if (onChange)
            onChange(static_cast<TreeNode*>(current));
    });
}

TreeNode* TreeView::addChild(TreeNode* parent, const QString& text)
{
    auto* node = new TreeNode;
    node->setText(text);
    if (parent)
        parent->addChild(node);
    else
        addTopLevelItem(node);
    return node;
}

QList<TreeNode*> TreeView::nodes() const
{
    QList<TreeNode*> all;
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
        all.append(static_cast<TreeNode*>(item));
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i));
    };
    for (int i = 0; i < topLevelItemCount(); ++i)
        walk(topLevelItem(i));
    return all;
}

TreeNode* TreeView::selected() const { return static_cast<TreeNode*>(currentItem()); }

void TreeView::setSelected(TreeNode* node) { setCurrentItem(node); }

TreeNode* TreeView::nodeAt(int x, int y) const
{
    return static_cast<TreeNode*>(itemAt(QPoint(x, y)));
}

void TreeView::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void TreeView::dragMoveEvent(QDragMoveEvent* event)
{
    bool accept = false;
    const QPoint at = event->position().toPoint();
    if (onDragOver)
        onDragOver(event->source(), event->mimeData()->text(), at.x(), at.y(), accept);
    if (accept)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TreeView::dropEvent(QDropEvent* event)
{
    const QPoint at = event->position().toPoint();
    event->acceptProposedAction();
    if (onDragDrop)
        onDragDrop(event->source(), event->mimeData()->text(), at.x(), at.y());
}
