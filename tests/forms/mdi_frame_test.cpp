#include "forms/forms.h"
#include "forms_test_support.h"
#include "support/test_environment.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <memory>

namespace {

class MdiFrameTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        frame = std::make_unique<MdiFrame>(QStringLiteral("TMainForm"));
        frame->setBounds(0, 0, 1024, 768);
    }

    Form* child(const QString& caption)
    {
        auto* form = new Form(QStringLiteral("T") + caption);
        form->setCaption(caption);
        return form;
    }

    std::unique_ptr<MdiFrame> frame;
};

TEST_F(MdiFrameTest, ChildListIsInStackingOrderFrontFirst)
{
    Form* a = child(QStringLiteral("A"));
    Form* b = child(QStringLiteral("B"));
    EXPECT_EQ(frame->mdiChildCount(), 2); // what a new window's creator reads as its Tag
    Form* c = child(QStringLiteral("C"));
    for (Form* f : {a, b, c})
        f->show();
    EXPECT_EQ(frame->mdiChildren(), (QList<Form*>{c, b, a}));

    a->bringToFront();
    EXPECT_EQ(frame->mdiChildren(), (QList<Form*>{a, c, b}));

    QPointer<Form> closed = b;
    b->onClose = [](CloseAction& action) { action = CloseAction::Free; };
    b->close();
    EXPECT_EQ(frame->mdiChildren(), (QList<Form*>{a, c}));
    deleteLaterNow();
    EXPECT_TRUE(closed.isNull());

    a->sendToBack();
    EXPECT_EQ(frame->mdiChildren(), (QList<Form*>{c, a}));
    delete c;
    EXPECT_EQ(frame->mdiChildren(), (QList<Form*>{a}));
    EXPECT_EQ(frame->mdiArea()->subWindowList().size(), 1);
}

TEST_F(MdiFrameTest, APressInsideAChildBringsItToTheFront)
{
    Form* a = child(QStringLiteral("A"));
    auto* label = new Label(a, QStringLiteral("Label1"));
    Form* b = child(QStringLiteral("B"));
    a->show();
    b->show();
    pressMouse(label, QPoint(1, 1));
    EXPECT_EQ(frame->mdiChildren(), (QList<Form*>{a, b}));
}

TEST_F(MdiFrameTest, CloseRunsTheHandlersAndCarriesOutTheAction)
{
    Form* form = child(QStringLiteral("Datalogger"));
    form->show();
    int shows = 0;
    form->onShow = [&] { ++shows; };
    bool canClose = false;
    int closes = 0;
    form->onCloseQuery = [&](bool& allow) { allow = canClose; };
    form->onClose = [&](CloseAction&) { ++closes; }; // leaves the default: hide

    form->close();
    EXPECT_TRUE(form->visible());
    EXPECT_EQ(closes, 0);
    canClose = true;
    form->close();
    EXPECT_FALSE(form->visible());
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(frame->mdiChildCount(), 1); // hidden, still a child

    form->show();
    form->show();
    EXPECT_EQ(shows, 1);
    EXPECT_FALSE(form->subWindow()->isHidden());
}

TEST_F(MdiFrameTest, FindsChildrenByExactCaptionAndByClass)
{
    Form* com1 = child(QStringLiteral("Julabo on COM1"));
    Form* com10 = child(QStringLiteral("Julabo on COM10"));
    auto* datalogger = new Form(QStringLiteral("TDataloggerWindow"));
    datalogger->setCaption(QStringLiteral("Datalogger"));
    EXPECT_EQ(frame->findChildByCaption(QStringLiteral("Julabo on COM1")), com1);
    EXPECT_EQ(frame->findChildByCaption(QStringLiteral("Datalogger")), datalogger);
    EXPECT_EQ(frame->findChildByCaption(QStringLiteral("datalogger")), nullptr);
    EXPECT_EQ(frame->childrenOfClass(QStringLiteral("TJulabo on COM1")), (QList<Form*>{com1}));
    EXPECT_EQ(datalogger->className(), QStringLiteral("TDataloggerWindow"));
    (void)com10;
}

TEST_F(MdiFrameTest, BorderlessChildTakesItsBoundsInTheClientArea)
{
    Form* form = child(QStringLiteral("Datalogger"));
    form->setBorderless(true);
    form->setBounds(100, 0, 50, 400);
    form->show();
    EXPECT_EQ(form->left(), 100);
    EXPECT_EQ(form->top(), 0);
    EXPECT_EQ(form->width(), 50);
    EXPECT_EQ(form->height(), 400);
    EXPECT_EQ(form->clientWidth(), 50);
    EXPECT_EQ(form->subWindow()->geometry(), QRect(100, 0, 50, 400));
}

TEST_F(MdiFrameTest, FrameAlignsItsPanelsAroundTheMdiClientArea)
{
    auto* toolbar = new Panel(frame.get(), QStringLiteral("Panel2"));
    toolbar->setHeight(34);
    toolbar->setAlign(Align::Top);
    auto* status = new Panel(frame.get(), QStringLiteral("Panel7"));
    status->setHeight(26);
    status->setAlign(Align::Bottom);
    EXPECT_EQ(frame->mdiArea()->geometry(), QRect(0, 34, 1024, 768 - 34 - 26));
}

TEST_F(MdiFrameTest, ComponentsAreListedByNameWithoutThoseOfOtherForms)
{
    auto* menu = new MainMenu(frame.get(), QStringLiteral("MainMenu1"));
    new MenuItem(menu, QStringLiteral("File1"));
    auto* panel = new Panel(frame.get(), QStringLiteral("Panel2"));
    new ToolButton(panel, QStringLiteral("ToolButton6"));
    new Timer(frame.get(), QStringLiteral("Timer1"));
    Form* other = child(QStringLiteral("Other"));
    new Edit(other, QStringLiteral("Edit1"));

    QStringList names;
    for (QObject* component : frame->components())
        names.append(component->objectName());
    names.sort();
    EXPECT_EQ(names, (QStringList{"File1", "MainMenu1", "Panel2", "Timer1", "ToolButton6"}));
    EXPECT_EQ(frame->component<Panel>(QStringLiteral("Panel2")), panel);
    EXPECT_NE(other->component<Edit>(QStringLiteral("Edit1")), nullptr);
}

TEST_F(MdiFrameTest, DeletingTheFrameDeletesItsChildren)
{
    QPointer<Form> a = child(QStringLiteral("A"));
    frame.reset();
    EXPECT_TRUE(a.isNull());
    EXPECT_EQ(mdiFrame(), nullptr);
    // Without a frame an MDI child form is a window of its own.
    Form alone(QStringLiteral("TAlone"));
    EXPECT_EQ(alone.subWindow(), nullptr);
    EXPECT_TRUE(alone.isWindow());
}

} // namespace
