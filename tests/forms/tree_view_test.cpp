#include "forms/form.h"
#include "forms/tree_view.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <memory>

namespace {

class TreeViewTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        form = std::make_unique<Form>(QStringLiteral("TInterfaceWindow"), FormStyle::Normal);
        form->setBounds(0, 0, 300, 300);
        tree = new TreeView(form.get(), QStringLiteral("TreeView1"));
        tree->setBounds(0, 0, 300, 300);
        root = tree->addChild(nullptr, QStringLiteral("My Computer"));
        com1 = tree->addChild(root, QStringLiteral("COM1"));
        com3 = tree->addChild(root, QStringLiteral("COM3"));
        bath = tree->addChild(com1, QStringLiteral("Julabo"));
        tree->expandAll();
        form->show();
    }

    std::unique_ptr<Form> form;
    TreeView* tree = nullptr;
    TreeNode* root = nullptr;
    TreeNode* com1 = nullptr;
    TreeNode* com3 = nullptr;
    TreeNode* bath = nullptr;
};

TEST_F(TreeViewTest, NodesAreInTreeOrderWithParentsAndLevels)
{
    EXPECT_EQ(tree->nodes(), (QList<TreeNode*>{root, com1, bath, com3}));
    EXPECT_EQ(tree->item(2), bath);
    EXPECT_EQ(tree->item(4), nullptr);
    EXPECT_EQ(bath->parentNode()->text(), QStringLiteral("COM1"));
    EXPECT_EQ(bath->level(), 2);
    EXPECT_EQ(com3->index(), 1);
    tree->deleteNode(com1);
    EXPECT_EQ(tree->nodes(), (QList<TreeNode*>{root, com3}));
}

TEST_F(TreeViewTest, DropOfAPaletteNameReachesOnDragDropAtTheNodeUnderIt)
{
    QString asked;
    tree->onDragOver = [&](QObject*, const QString& text, int x, int y, bool& accept) {
        asked = text;
        TreeNode* target = tree->nodeAt(x, y);
        accept = target && target->level() == 1; // onto a port only
    };
    QString dropped;
    TreeNode* target = nullptr;
    tree->onDragDrop = [&](QObject*, const QString& text, int x, int y) {
        dropped = text;
        target = tree->nodeAt(x, y);
    };
    QMimeData payload;
    payload.setText(QStringLiteral("Julabo FP50"));

    const QPoint onPort = tree->visualItemRect(com3).center();
    QDragEnterEvent enter(onPort, Qt::CopyAction, &payload, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent over(onPort, Qt::CopyAction, &payload, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &over);
    EXPECT_TRUE(over.isAccepted());
    EXPECT_EQ(asked, QStringLiteral("Julabo FP50"));

    const QPoint onRoot = tree->visualItemRect(root).center();
    QDragMoveEvent refused(onRoot, Qt::CopyAction, &payload, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &refused);
    EXPECT_FALSE(refused.isAccepted());

    QDropEvent drop(onPort, Qt::CopyAction, &payload, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &drop);
    EXPECT_EQ(dropped, QStringLiteral("Julabo FP50"));
    EXPECT_EQ(target, com3);
}

TEST_F(TreeViewTest, NodeForgetsItsLinkedWindowWhenTheWindowGoes)
{
    auto window = std::make_unique<Form>(QStringLiteral("TJulaboBathWindow"), FormStyle::Normal);
    bath->setLinkedObject(window.get());
    EXPECT_EQ(bath->linkedObject(), window.get());
    window.reset();
    EXPECT_EQ(bath->linkedObject(), nullptr);
}

TEST_F(TreeViewTest, SelectingANodeRunsOnChange)
{
    TreeNode* seen = nullptr;
    tree->onChange = [&](TreeNode* node) { seen = node; };
    tree->setSelected(com3);
    EXPECT_EQ(seen, com3);
    EXPECT_EQ(tree->selected(), com3);
}

} // namespace
