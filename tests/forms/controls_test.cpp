#include "forms/forms.h"
#include "forms_test_support.h"
#include "support/test_environment.h"
#include "support/wait_until.h"

#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QThread>
#include <QTimer>
#include <memory>

namespace {

class ControlsTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        form = std::make_unique<Form>(QStringLiteral("TTestWindow"), FormStyle::Normal);
        form->setBounds(0, 0, 400, 300);
    }

    std::unique_ptr<Form> form;
};

TEST_F(ControlsTest, CheckBoxRunsOnClickWhenItsStateChangesFromCodeOrUser)
{
    auto* box = new CheckBox(form.get(), QStringLiteral("CheckBox1"));
    QList<bool> seen;
    box->onClick = [&] { seen.append(box->checked()); };

    box->setChecked(true);
    box->setChecked(true); // no change, no click
    box->setChecked(false);
    box->click();          // the user's click toggles and clicks once

    EXPECT_EQ(seen, (QList<bool>{true, false, true}));
}

TEST_F(ControlsTest, RadioButtonRunsOnClickOnlyWhenItBecomesChecked)
{
    auto* first = new RadioButton(form.get(), QStringLiteral("RadioButton1"));
    auto* second = new RadioButton(form.get(), QStringLiteral("RadioButton2"));
    int firstClicks = 0;
    int secondClicks = 0;
    first->onClick = [&] { ++firstClicks; };
    second->onClick = [&] { ++secondClicks; };

    first->setChecked(true);
    second->setChecked(true); // unchecks the first, which does not click
    second->setChecked(true);
    second->click();          // already checked: no change

    EXPECT_EQ(firstClicks, 1);
    EXPECT_EQ(secondClicks, 1);
    EXPECT_FALSE(first->checked());
    EXPECT_TRUE(second->checked());
}

TEST_F(ControlsTest, RadioGroupRunsOnClickWhenTheItemIndexChanges)
{
    auto* group = new RadioGroup(form.get(), QStringLiteral("RadioGroup1"));
    group->setItems({"One", "Two", "Three"});
    QList<int> seen;
    group->onClick = [&] { seen.append(group->itemIndex()); };

    group->setItemIndex(1);
    group->setItemIndex(1);
    group->setItemIndex(7); // out of range: none chosen
    group->setItems({"One"});

    EXPECT_EQ(seen, (QList<int>{1, -1}));
    EXPECT_EQ(group->itemIndex(), -1);
}

TEST_F(ControlsTest, ComboBoxIgnoringTypedKeysMakesNoFirstLetterJump)
{
    auto* combo = new ComboBox(form.get(), QStringLiteral("ComboBox1"));
    combo->setStyle(ComboStyle::DropDownList);
    combo->setItems({"Apple", "Banana", "Cherry"});
    combo->setItemIndex(0);
    int changes = 0;
    combo->onChange = [&] { ++changes; };

    // Without the switch a typed letter jumps to its item: the check below can fail.
    typeKey(combo, Qt::Key_C, QStringLiteral("c"));
    ASSERT_EQ(combo->itemIndex(), 2);

    combo->setItemIndex(0);
    combo->setIgnoreTypedKeys(true);
    typeKey(combo, Qt::Key_B, QStringLiteral("b"));
    typeKey(combo->view(), Qt::Key_B, QStringLiteral("b")); // with the list dropped down
    EXPECT_EQ(combo->itemIndex(), 0);
    EXPECT_EQ(combo->text(), QStringLiteral("Apple"));

    // Choosing still works from the keyboard's arrows.
    typeKey(combo, Qt::Key_Down, QString());
    EXPECT_EQ(combo->itemIndex(), 1);
    EXPECT_EQ(changes, 2);
}

TEST_F(ControlsTest, ComboBoxFromCodeRunsNoHandlerAndDropDownListTakesOnlyItsItems)
{
    auto* combo = new ComboBox(form.get(), QStringLiteral("ComboBox5"));
    combo->setStyle(ComboStyle::DropDownList);
    combo->setItems({"0.0", "0.00", "0.000"});
    int changes = 0;
    combo->onChange = [&] { ++changes; };

    combo->setText(QStringLiteral("0.00"));
    EXPECT_EQ(combo->itemIndex(), 1);
    combo->setText(QStringLiteral("0.0000")); // not an item: stays
    EXPECT_EQ(combo->text(), QStringLiteral("0.00"));
    combo->setItemIndex(2);
    EXPECT_EQ(changes, 0);

    auto* typed = new ComboBox(form.get(), QStringLiteral("ComboBox6"));
    typed->setStyle(ComboStyle::DropDownList);
    typed->setStyle(ComboStyle::DropDown); // a new line edit, watched once
    typed->setItems({"a", "b"});
    int typedChanges = 0;
    typed->onChange = [&] { ++typedChanges; };
    typed->setText(QStringLiteral("free text"));
    EXPECT_EQ(typed->text(), QStringLiteral("free text"));
    EXPECT_EQ(typed->itemIndex(), -1);
    EXPECT_EQ(typedChanges, 0);
    typeKey(typed->lineEdit(), Qt::Key_S, QStringLiteral("s"));
    EXPECT_EQ(typed->text(), QStringLiteral("free texts"));
    EXPECT_EQ(typedChanges, 1);
}

TEST_F(ControlsTest, KeyPressHandlerCanDiscardOrReplaceTypedCharacters)
{
    auto* edit = new Edit(form.get(), QStringLiteral("Edit1"));
    edit->onKeyPress = [](QChar& key) {
        if (key == QLatin1Char('x'))
            key = QChar();
        else if (key == QLatin1Char(','))
            key = QLatin1Char('.');
    };
    typeKey(edit, Qt::Key_1, QStringLiteral("1"));
    typeKey(edit, Qt::Key_X, QStringLiteral("x"));
    typeKey(edit, Qt::Key_Comma, QStringLiteral(","));
    typeKey(edit, Qt::Key_5, QStringLiteral("5"));
    EXPECT_EQ(edit->text(), QStringLiteral("1.5"));
}

TEST_F(ControlsTest, EditRunsOnChangeForCodeAndUserButNotForTheSameText)
{
    auto* edit = new Edit(form.get(), QStringLiteral("Edit1"));
    int changes = 0;
    edit->onChange = [&] { ++changes; };
    edit->setText(QStringLiteral("25.0"));
    edit->setText(QStringLiteral("25.0"));
    typeKey(edit, Qt::Key_1, QStringLiteral("1"));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(edit->text(), QStringLiteral("25.01"));
}

TEST_F(ControlsTest, TimerEnablingARunningTimerDoesNotRestartIt)
{
    Timer timer(nullptr, QStringLiteral("Timer1"));
    ASSERT_TRUE(timer.isActive()); // enabled with 1000 ms as designed
    timer.setInterval(1000);
    QThread::msleep(10);
    timer.setEnabled(true);
    EXPECT_LE(timer.remainingMs(), 995);

    // A new interval restarts it: counted from the change, however long the test was kept
    // from running since; kept from the timer's start, at least 40 ms would be gone.
    QThread::msleep(40);
    QElapsedTimer sinceChange;
    sinceChange.start();
    timer.setInterval(2000);
    EXPECT_GE(timer.remainingMs() + sinceChange.elapsed(), 1990);
    QThread::msleep(10);
    timer.setInterval(2000); // the same interval does not
    EXPECT_LE(timer.remainingMs(), 1995);

    timer.setEnabled(false);
    EXPECT_FALSE(timer.isActive());
    EXPECT_FALSE(timer.enabled());
    timer.setInterval(0);
    timer.setEnabled(true);
    EXPECT_TRUE(timer.enabled());
    EXPECT_FALSE(timer.isActive()); // interval 0 never ticks
}

TEST_F(ControlsTest, ATimerMadeCoarseKeepsItsStateAndTicks)
{
    Timer timer(nullptr, QStringLiteral("Timer1"));
    EXPECT_FALSE(timer.coarse());
    timer.setCoarse(true);
    EXPECT_TRUE(timer.coarse());
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.interval(), 1000);
    timer.setEnabled(false);
    timer.setCoarse(false);
    EXPECT_FALSE(timer.isActive());
    timer.setCoarse(true);
    int ticks = 0;
    timer.onTimer = [&] { ++ticks; };
    timer.setInterval(25);
    timer.setEnabled(true);
    EXPECT_TRUE(processEventsUntil([&] { return ticks > 1; }, 2000));
}

TEST_F(ControlsTest, TimerTickRunsOnTimer)
{
    Timer timer(nullptr, QStringLiteral("Timer1"));
    int ticks = 0;
    timer.onTimer = [&] { ++ticks; };
    timer.setInterval(1);
    EXPECT_TRUE(processEventsUntil([&] { return ticks > 0; }, 2000));
}

TEST_F(ControlsTest, MemoLinesCountEmptyLinesAndShowInTheText)
{
    auto* memo = new Memo(form.get(), QStringLiteral("Memo1"));
    EXPECT_EQ(memo->lines().count(), 0);
    memo->lines().add(QString());
    EXPECT_EQ(memo->lines().count(), 1);
    memo->lines().clear();

    memo->lines().add(QStringLiteral("b"));
    memo->lines().insert(0, QStringLiteral("a"));
    memo->lines().add(QStringLiteral("c"));
    memo->lines().remove(1);
    memo->lines().remove(9);
    EXPECT_EQ(memo->lines().toStringList(), (QStringList{"a", "c"}));
    form->show();
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("a\nc"));

    memo->setText(QStringLiteral("x\r\ny\r\n"));
    EXPECT_EQ(memo->lines().toStringList(), (QStringList{"x", "y"}));
}

// Lines go into a shown memo one by one; the text must be what setting the joined
// lines at once shows, line breaks inside lines included, with the new line in view.
TEST_F(ControlsTest, LinesAddedAtEitherEndShowAsTheWholeTextWould)
{
    const QList<QStringList> cases = {
        {"a", "b", "c"},
        {"", "", "x"},
        {"in_pv_00\r            10:00:00", "21.25            10:00:00"},
        {"ends in CR\r", "next", "also\r", "", "last"},
        {"pair\r\ninside", "\nleading break", "tab\there"},
    };
    auto* memo = new Memo(form.get(), QStringLiteral("Memo1"));
    memo->setAlign(Align::Client);
    form->show();
    for (const QStringList& lines : cases) {
        for (const bool first : {false, true}) {
            memo->lines().clear();
            QStringList expected;
            for (const QString& line : lines) {
                if (first) {
                    memo->lines().insert(0, line);
                    expected.prepend(line);
                } else {
                    memo->lines().add(line);
                    expected.append(line);
                }
                QPlainTextEdit whole;
                whole.setPlainText(expected.join(QLatin1Char('\n')));
                ASSERT_EQ(memo->toPlainText(), whole.toPlainText()) << expected.join("|").toStdString();
                ASSERT_EQ(memo->document()->blockCount(), whole.document()->blockCount());
                // The caret stands where the new line begins.
                const int at = first ? 0 : whole.document()->characterCount() - 1 - int(line.size() - line.count("\r\n"));
                EXPECT_EQ(memo->textCursor().position(), at) << expected.join("|").toStdString();
            }
        }
    }
}

// A memo out of sight (on a page behind another) keeps its lines and shows them, the
// last one in view, when its page comes to the front.
TEST_F(ControlsTest, AHiddenMemoShowsItsLinesWhenItShows)
{
    auto* pages = new Notebook(form.get(), QStringLiteral("Notebook1"));
    pages->setAlign(Align::Client);
    auto* memo = new Memo(pages->addPage(QStringLiteral("Log")), QStringLiteral("Memo1"));
    memo->setAlign(Align::Client);
    pages->addPage(QStringLiteral("Data"));
    pages->setActivePage(QStringLiteral("Data"));
    form->show();
    int changes = 0;
    memo->onChange = [&] { ++changes; };
    QStringList lines;
    for (int i = 0; i < 60; ++i) {
        lines << QStringLiteral("line %1\r   10:00:%2").arg(i).arg(i % 60, 2, 10, QLatin1Char('0'));
        memo->lines().add(lines.last());
    }
    EXPECT_FALSE(memo->isVisible());
    EXPECT_EQ(changes, 60);
    EXPECT_EQ(memo->lines().toStringList(), lines);

    pages->setActivePage(QStringLiteral("Log"));
    QPlainTextEdit whole;
    whole.setPlainText(lines.join(QLatin1Char('\n')));
    EXPECT_EQ(memo->toPlainText(), whole.toPlainText());
    EXPECT_EQ(memo->textCursor().block().text(), QStringLiteral("line 59"));
    EXPECT_GT(memo->verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(memo->viewport()->rect().contains(memo->cursorRect()));

    // Shown again after more lines came, and after a change of a line in the middle.
    pages->setActivePage(QStringLiteral("Data"));
    memo->lines().set(1, QStringLiteral("changed"));
    memo->lines().insert(0, QStringLiteral("first"));
    pages->setActivePage(QStringLiteral("Log"));
    lines[1] = QStringLiteral("changed");
    lines.prepend(QStringLiteral("first"));
    whole.setPlainText(lines.join(QLatin1Char('\n')));
    EXPECT_EQ(memo->toPlainText(), whole.toPlainText());
    EXPECT_EQ(memo->textCursor().position(), 0);
}

TEST_F(ControlsTest, AlignedChildrenShareTheClientAreaInCreationOrder)
{
    auto* top1 = new Panel(form.get(), QStringLiteral("Panel1"));
    top1->setHeight(30);
    top1->setAlign(Align::Top);
    auto* client = new Panel(form.get(), QStringLiteral("Panel2"));
    client->setAlign(Align::Client);
    auto* bottom = new Panel(form.get(), QStringLiteral("Panel3"));
    bottom->setHeight(20);
    bottom->setAlign(Align::Bottom);
    auto* left = new Panel(form.get(), QStringLiteral("Panel4"));
    left->setWidth(50);
    left->setAlign(Align::Left);
    auto* top2 = new Panel(form.get(), QStringLiteral("Panel5"));
    top2->setHeight(10);
    top2->setAlign(Align::Top);
    auto* free = new Label(form.get(), QStringLiteral("Label1"));
    free->setBounds(5, 6, 70, 13);
    // Inside the client panel, a memo filling it (behind the panel's 1-pixel bevel).
    auto* memo = new Memo(client, QStringLiteral("Memo1"));
    memo->setAlign(Align::Client);

    EXPECT_EQ(top1->geometry(), QRect(0, 0, 400, 30));
    EXPECT_EQ(top2->geometry(), QRect(0, 30, 400, 10));
    EXPECT_EQ(bottom->geometry(), QRect(0, 280, 400, 20));
    EXPECT_EQ(left->geometry(), QRect(0, 40, 50, 240));
    EXPECT_EQ(client->geometry(), QRect(50, 40, 350, 240));
    EXPECT_EQ(memo->geometry(), QRect(1, 1, 348, 238));
    EXPECT_EQ(free->geometry(), QRect(5, 6, 70, 13));

    form->setBounds(0, 0, 500, 400);
    top1->hide();
    EXPECT_EQ(top2->geometry(), QRect(0, 0, 500, 10));
    EXPECT_EQ(client->geometry(), QRect(50, 10, 450, 370));
    EXPECT_EQ(memo->geometry(), QRect(1, 1, 448, 368));
    bottom->setHeight(40);
    EXPECT_EQ(bottom->geometry(), QRect(0, 360, 500, 40));
    EXPECT_EQ(client->geometry(), QRect(50, 10, 450, 350));
}

TEST_F(ControlsTest, AHiddenLabelFitsItsCaptionAtOnceUnlessTheNearestFormAroundItShows)
{
    // The label sits on a panel of a form that may itself sit on a panel of the outer form:
    // only the nearest form says whether the label waits until it shows.
    struct Case {
        const char* what;
        bool nested;
        bool outerShown;
        bool innerShown;
        bool fitsAtOnce;
    };
    const Case cases[] = {
        {"on a hidden form", false, false, false, true},
        {"on a shown form", false, true, false, false},
        {"on a hidden form inside a shown one", true, true, false, true},
        {"on a shown form inside a shown one", true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto outer = std::make_unique<Form>(QStringLiteral("TOuterWindow"), FormStyle::Normal);
        outer->setBounds(0, 0, 400, 300);
        auto* outerPanel = new Panel(outer.get(), QStringLiteral("Panel1"));
        outerPanel->setBounds(0, 0, 300, 200);
        QWidget* holder = outerPanel;
        if (c.nested) {
            auto* inner = new Form(QStringLiteral("TInnerWindow"), FormStyle::Normal);
            inner->setParent(outerPanel);
            inner->setBounds(0, 0, 250, 150);
            inner->setVisible(c.innerShown);
            holder = new Panel(inner, QStringLiteral("Panel2"));
            holder->setGeometry(0, 0, 200, 100);
        }
        auto* label = new Label(holder, QStringLiteral("Label1"));
        label->setGeometry(1, 1, 5, 5);
        label->hide();
        outer->setVisible(c.outerShown);

        label->setCaption(QStringLiteral("A caption far wider than five pixels"));
        EXPECT_EQ(label->width() > 5, c.fitsAtOnce);
        label->show();
        if (holder->isVisible()) {
            EXPECT_GT(label->width(), 5);
        }
    }
}

TEST_F(ControlsTest, MenuItemsRunOnClickAndKeepTheirCheckUnlessAutoCheck)
{
    auto* menu = new MainMenu(form.get(), QStringLiteral("MainMenu1"));
    auto* file = new MenuItem(menu, QStringLiteral("File1"));
    file->setCaption(QStringLiteral("&File"));
    auto* open = new MenuItem(file, QStringLiteral("Open1"));
    auto* line = new MenuItem(file, QStringLiteral("N1"));
    line->setCaption(QStringLiteral("-"));
    auto* tips = new MenuItem(file, QStringLiteral("Tips1"));
    int opens = 0;
    int tipClicks = 0;
    open->onClick = [&] { ++opens; };
    tips->onClick = [&] { ++tipClicks; };

    open->trigger();
    tips->setChecked(true); // from code: no click
    tips->trigger();

    EXPECT_EQ(opens, 1);
    EXPECT_EQ(tipClicks, 1);
    EXPECT_TRUE(tips->checked());
    tips->setAutoCheck(true);
    tips->trigger();
    EXPECT_FALSE(tips->checked());
    EXPECT_EQ(file->count(), 3);
    EXPECT_EQ(file->item(2), tips);
    EXPECT_TRUE(line->isSeparator());
    ASSERT_NE(file->menu(), nullptr);
    EXPECT_EQ(file->menu()->actions().size(), 3);

    delete open;
    EXPECT_EQ(file->count(), 2);
    // The menu bar sits above the client area.
    EXPECT_EQ(form->clientHeight(), 300 - menu->height());
}

TEST_F(ControlsTest, PageControlRunsOnChangeOnlyForTheUserAndOnChangingCanRefuse)
{
    auto* pages = new PageControl(form.get(), QStringLiteral("PageControl1"));
    pages->setBounds(0, 0, 300, 200);
    auto* first = new TabSheet(pages, QStringLiteral("TabSheet1"));
    first->setCaption(QStringLiteral("Current Interface Data"));
    auto* second = new TabSheet(pages, QStringLiteral("TabSheet2"));
    second->setCaption(QStringLiteral("Trend Graph"));
    form->show();
    int changes = 0;
    bool allow = false;
    pages->onChange = [&] { ++changes; };
    pages->onChanging = [&](bool& allowChange) { allowChange = allow; };

    pages->setActivePage(second);
    EXPECT_EQ(pages->activePageIndex(), 1);
    EXPECT_EQ(changes, 0);

    const QRect firstTab = pages->tabBar()->tabRect(0);
    pressMouse(pages->tabBar(), firstTab.center());
    EXPECT_EQ(pages->activePage(), second);
    allow = true;
    pressMouse(pages->tabBar(), firstTab.center());
    EXPECT_EQ(pages->activePage(), first);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(second->pageIndex(), 1);
    EXPECT_EQ(second->caption(), QStringLiteral("Trend Graph"));
}

TEST_F(ControlsTest, MultiLinePageControlWrapsItsTabsOntoRowsAndSelectsByThem)
{
    auto* pages = new PageControl(form.get(), QStringLiteral("PageControl1"));
    pages->setMultiLine(true);
    pages->setBounds(0, 0, 160, 200);
    QList<TabSheet*> sheets;
    for (const char* caption : {"Dravenor", "ASL", "Labfacility", "QuorvelTools", "Cropico", "Eurotherm", "Kambic"}) {
        auto* sheet = new TabSheet(pages, QStringLiteral("TabSheet%1").arg(sheets.size() + 1));
        sheet->setCaption(QString::fromLatin1(caption));
        sheets << sheet;
    }
    form->show();
    bool allow = false;
    int changes = 0;
    pages->onChanging = [&](bool& allowChange) { allowChange = allow; };
    pages->onChange = [&] { ++changes; };

    // Every tab whole and in view, none over another, on rows the pages begin below.
    EXPECT_FALSE(pages->tabBar()->usesScrollButtons());
    EXPECT_GT(pages->tabRowCount(), 1);
    const QRect bar(QPoint(0, 0), pages->tabBar()->size());
    for (int i = 0; i < sheets.size(); ++i) {
        const QRect tab = pages->tabRect(i);
        EXPECT_FALSE(tab.isEmpty()) << i;
        EXPECT_TRUE(bar.contains(tab)) << i;
        for (int j = 0; j < i; ++j)
            EXPECT_FALSE(tab.intersects(pages->tabRect(j))) << i << " and " << j;
    }
    EXPECT_EQ(pages->tabBar()->width(), pages->width());
    EXPECT_GE(sheets[0]->mapTo(pages, QPoint(0, 0)).y(), pages->tabBar()->geometry().bottom());

    // The current tab's row lies next to the pages, whichever row it is.
    const auto nextToPages = [&](int index) { return pages->tabRect(index).bottom() == bar.bottom(); };
    EXPECT_TRUE(nextToPages(0));
    EXPECT_FALSE(nextToPages(6));

    // A tab of another row is clicked where it is drawn; onChanging still decides.
    const QPoint last = pages->tabRect(6).center();
    pressMouse(pages->tabBar(), last);
    EXPECT_EQ(pages->activePage(), sheets[0]);
    allow = true;
    pressMouse(pages->tabBar(), last);
    EXPECT_EQ(pages->activePage(), sheets[6]);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(nextToPages(6));
    EXPECT_FALSE(nextToPages(0));
    pages->setActivePage(sheets[3]);
    EXPECT_TRUE(nextToPages(3));

    // A hidden tab leaves no gap.
    sheets[1]->setTabVisible(false);
    EXPECT_TRUE(pages->tabRect(1).isEmpty());
    const QRect first = pages->tabRect(0);
    const QRect third = pages->tabRect(2);
    EXPECT_TRUE(third.left() == 0 || third.topLeft() == first.topRight() + QPoint(1, 0));

    // Wide enough for all of them: one row.
    pages->setWidth(1000);
    EXPECT_EQ(pages->tabRowCount(), 1);
}

TEST_F(ControlsTest, NotebookShowsPagesByIndexAndName)
{
    auto* book = new Notebook(form.get(), QStringLiteral("Notebook1"));
    book->addPage(QStringLiteral("Interface"));
    NotebookPage* data = book->addPage(QStringLiteral("User Data"));
    auto* grid = new StringGrid(data, QStringLiteral("StringGrid1"));
    book->setActivePage(QStringLiteral("User Data"));
    EXPECT_EQ(book->pageIndex(), 1);
    book->setActivePage(QStringLiteral("Nothing"));
    EXPECT_EQ(book->activePage(), QStringLiteral("User Data"));
    EXPECT_EQ(form->component(QStringLiteral("StringGrid1")), grid);
    EXPECT_EQ(book->pages(), (QStringList{"Interface", "User Data"}));
}

TEST_F(ControlsTest, ToolButtonsOfAGroupStayDownOneAtATime)
{
    auto* bar = new ToolBar(form.get(), QStringLiteral("ToolBar2"));
    bar->setButtonSize(129, 26);
    auto* a = new ToolButton(bar, QStringLiteral("ToolButton6"));
    auto* b = new ToolButton(bar, QStringLiteral("ToolButton5"));
    auto* plain = new ToolButton(bar, QStringLiteral("ToolButton8"));
    a->setGroupIndex(1);
    b->setGroupIndex(1);
    int clicks = 0;
    plain->onClick = [&] { ++clicks; };

    a->click();
    EXPECT_TRUE(a->down());
    b->click();
    EXPECT_FALSE(a->down());
    EXPECT_TRUE(b->down());
    b->click(); // without allowAllUp a down button stays down
    EXPECT_TRUE(b->down());
    plain->click();
    EXPECT_FALSE(plain->down());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(b->geometry(), QRect(129, 0, 129, 26));
}

TEST_F(ControlsTest, UpDownStepsWithinItsRangeAndWritesTheAssociatedEdit)
{
    auto* edit = new Edit(form.get(), QStringLiteral("Edit4"));
    auto* updown = new UpDown(form.get(), QStringLiteral("UpDown1"));
    updown->setMin(0);
    updown->setMax(2);
    updown->setAssociate(edit);
    QList<UpDownButton> seen;
    updown->onClick = [&](UpDownButton button) { seen.append(button); };
    updown->click(UpDownButton::Next);
    updown->click(UpDownButton::Next);
    updown->click(UpDownButton::Next);
    EXPECT_EQ(updown->position(), 2);
    EXPECT_EQ(edit->text(), QStringLiteral("2"));
    updown->click(UpDownButton::Prev);
    EXPECT_EQ(updown->position(), 1);
    EXPECT_EQ(seen.size(), 4);
}

TEST_F(ControlsTest, LabelClickAndPanelMouseDownReachTheirHandlers)
{
    auto* panel = new Panel(form.get(), QStringLiteral("Panel1"));
    panel->setBounds(10, 10, 100, 30);
    int clicks = 0;
    QList<int> down;
    panel->onClick = [&] { ++clicks; };
    panel->onMouseDown = [&](Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
        down = {int(button), int(shift), x, y};
    };
    pressMouse(panel, QPoint(5, 7), Qt::LeftButton, Qt::ShiftModifier);
    releaseMouse(panel, QPoint(5, 7));
    EXPECT_EQ(down, (QList<int>{int(Qt::LeftButton), int(Qt::ShiftModifier), 5, 7}));
    EXPECT_EQ(clicks, 1);
    // Released outside: no click.
    pressMouse(panel, QPoint(5, 7));
    releaseMouse(panel, QPoint(500, 7));
    EXPECT_EQ(clicks, 1);
}

TEST_F(ControlsTest, ShowModalEndsWithTheButtonsResultOrCancelWhenClosed)
{
    auto* ok = new Button(form.get(), QStringLiteral("Button1"));
    ok->setModalResult(ModalResult::Ok);
    QTimer::singleShot(0, ok, [ok] { ok->click(); });
    EXPECT_EQ(form->showModal(), ModalResult::Ok);
    EXPECT_FALSE(form->visible());

    QTimer::singleShot(0, form.get(), [this] { form->close(); });
    EXPECT_EQ(form->showModal(), ModalResult::Cancel);
    EXPECT_FALSE(form->visible());
}

TEST_F(ControlsTest, PanelCaptionIsAlsoItsCaptionProperty)
{
    auto* panel = new Panel(form.get(), QStringLiteral("Panel4"));
    EXPECT_EQ(panel->property("caption").metaType().id(), QMetaType::QString);
    panel->setProperty("caption", QStringLiteral("Logger Off"));
    EXPECT_EQ(panel->caption(), QStringLiteral("Logger Off"));
    EXPECT_EQ(form->property("kelmarClassName").toString(), QStringLiteral("TTestWindow"));
}

} // namespace
