/*
 * Checks the help window that the main form opens, its links and page loading, and the tiled
 * background painted behind the main form's child windows. The tests drive a started shell by
 * calling click handlers, mouse callbacks and key events directly, then read back geometry,
 * captions, colours, the browser's source and painted pixels. Help pages are real files on disk,
 * so a test that needs them writes them first, and the same paths are then replaced by missing
 * files, FIFOs or device links to exercise failed loads. Several tests also check that no dialog
 * was recorded.
 */
#include "shell_test_support.h"

#include "app/help_html_window.h"
#include "forms/image.h"
#include "forms/label.h"
#include "platform/app_paths.h"
#include "support/scripted_dialogs.h"
#include "support/test_files.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPainter>
#include <QTextBrowser>

namespace {

THelpHTMLWindow* helpWindow()
{
    // The lookup goes by caption and the cast checks the type, so a child with that caption but
    // another class also gives null. Callers assert on the result before using it.
    return dynamic_cast<THelpHTMLWindow*>(MainForm->findChildByCaption(QStringLiteral("HelpHTMLWindow")));
}

// Help pages beside the test executable, each naming itself.
void writeHelpPages()
{
    // A failed ASSERT returns from this helper only; the calling test is marked as failed but
    // carries on.
    ASSERT_TRUE(QDir(executableFolder()).mkpath(QStringLiteral("HelpHTML")));
    for (const char* page : {"contents", "intro", "templog", "builder", "support"}) {
        QFile file(THelpHTMLWindow::helpPagePath(QString::fromLatin1(page) + QStringLiteral(".htm")));
        // WriteOnly truncates, so a page left with other content is replaced. A test that wants
        // its own version of a page has to write it after this call.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("<html><body><p>page ") + page + "</p></body></html>");
    }
}

QString shownPage(const THelpHTMLWindow* help)
{
    return QFileInfo(help->WebBrowser1->source().toLocalFile()).fileName();
}

TEST_F(ShellTest, HelpViewTwiceShowsOneHelpWindowAtFullWidth)
{
    writeHelpPages();
    start();
    MainForm->KelmarHelp1Click();
    THelpHTMLWindow* help = helpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->borderless());
    EXPECT_EQ(help->left(), 0);
    EXPECT_EQ(help->width(), MainForm->clientWidth() - 4);
    EXPECT_EQ(help->height(), MainForm->childWindowHeight());
    EXPECT_EQ(shownPage(help), QStringLiteral("contents.htm"));
    EXPECT_TRUE(help->WebBrowser1->toPlainText().contains(QStringLiteral("page contents")));

    // This leaves the help window narrow and another child first in the list, so the second help
    // click below has both a width and an order to restore.
    MainForm->ToolButton6Click();
    EXPECT_EQ(help->width(), 50);
    EXPECT_EQ(MainForm->mdiChildren().first(), MainForm->interfaceWindow());

    MainForm->KelmarHelp1Click();
    EXPECT_EQ(helpWindow(), help);
    EXPECT_EQ(MainForm->mdiChildren().first(), help);
    EXPECT_EQ(help->width(), MainForm->clientWidth() - 4);
    int helpWindows = 0;
    // Each comparison adds 0 or 1. The pointer check above can't rule out a second window with the
    // same caption, but this count does.
    for (Form* f : MainForm->mdiChildren())
        helpWindows += f->caption() == QStringLiteral("HelpHTMLWindow");
    EXPECT_EQ(helpWindows, 1);
}

TEST_F(ShellTest, HelpLinksOpenTheirPages)
{
    writeHelpPages();
    start();
    MainForm->KelmarHelp1Click();
    THelpHTMLWindow* help = helpWindow();
    ASSERT_NE(help, nullptr);
    struct Case {
        Label* link;
        void (THelpHTMLWindow::*click)();
        const char* caption;
        int top;
        const char* page;
    };
    // Contents comes last because the window already opens on contents.htm; only after another
    // page has been shown does reaching it prove that the click worked.
    const Case cases[] = {
        {help->Label2, &THelpHTMLWindow::Label2Click, "Introduction", 72, "intro.htm"},
        {help->Label3, &THelpHTMLWindow::Label3Click, "Tesvara", 120, "templog.htm"},
        {help->Label4, &THelpHTMLWindow::Label4Click, "Builder", 176, "builder.htm"},
        {help->Label5, &THelpHTMLWindow::Label5Click, "Support", 224, "support.htm"},
        {help->Label1, &THelpHTMLWindow::Label1Click, "Contents", 23, "contents.htm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(c.link->caption(), QString::fromLatin1(c.caption));
        EXPECT_EQ(c.link->geometry().top(), c.top);
        EXPECT_EQ(c.link->geometry().size(), QSize(124, 34));
        (help->*c.click)();
        EXPECT_EQ(shownPage(help), QString::fromLatin1(c.page));
    }
    // The loop ended on contents.htm, so templog.htm can only come from this call.
    help->Label3->onClick(); // the label's own click runs its link
    EXPECT_EQ(shownPage(help), QStringLiteral("templog.htm"));
}

TEST_F(ShellTest, HelpWithoutPagesOpensQuietly)
{
    // No pages are written before this point, so the first load and the Label4 click both have
    // nothing to show.
    start();
    MainForm->KelmarHelp1Click();
    THelpHTMLWindow* help = helpWindow();
    ASSERT_NE(help, nullptr);
    help->Label4Click();
    EXPECT_TRUE(help->visible());
    EXPECT_TRUE(help->WebBrowser1->toPlainText().isEmpty());
    EXPECT_TRUE(scriptedDialogs().shown.empty());

    // A page that goes missing leaves the page shown before.
    writeHelpPages();
    // The pages were written with the window already open, so this passes only if the file is
    // looked up at the time of the click.
    help->Label2Click();
    QFile::remove(THelpHTMLWindow::helpPagePath(QStringLiteral("support.htm")));
    help->Label5Click();
    EXPECT_EQ(shownPage(help), QStringLiteral("intro.htm"));

    // So does one that is no regular file, and it is never read.
    const QString builder = THelpHTMLWindow::helpPagePath(QStringLiteral("builder.htm"));
    // The regular page has to go first, since a FIFO can't be created at a path that exists.
    QFile::remove(builder);
    ASSERT_TRUE(makeFifo(builder));
    help->Label4Click();
    EXPECT_EQ(shownPage(help), QStringLiteral("intro.htm"));
    QFile::remove(builder);
    // On Unix this makes a symbolic link, so the path looks like an ordinary page until its target
    // is examined. Reading it would never reach an end, so a regression would show as a hang
    // rather than a failed check.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), builder));
    help->Label4Click();
    EXPECT_EQ(shownPage(help), QStringLiteral("intro.htm"));
    EXPECT_TRUE(scriptedDialogs().shown.empty());
}

// Follows a link of the page shown from the keyboard, as a user can: the tab key
// steps to the link (the first is 0) and the return key follows it.
void followLink(QTextBrowser* browser, int index)
{
    // Starting from the top makes the tab count independent of the link followed before.
    browser->moveCursor(QTextCursor::Start);
    // One tab reaches link 0, so index 2 sends Tab, Tab, Tab, Return.
    QList<Qt::Key> keys(index + 1, Qt::Key_Tab);
    keys << Qt::Key_Return;
    for (Qt::Key key : keys) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        // sendEvent delivers at once, so callers can check the page as soon as this function
        // returns.
        QApplication::sendEvent(browser, &press);
    }
}

TEST_F(ShellTest, LinksAndPicturesInsideAPageAreReadOnlyWhenTheyAreRegularFiles)
{
    writeHelpPages();
    writeFile(THelpHTMLWindow::helpPagePath(QStringLiteral("contents.htm")),
              "<html><body><p>page contents</p><img src=\"picture.png\">"
              "<a href=\"fifo.htm\">FIFO</a> <a href=\"zero.htm\">device</a> "
              "<a href=\"missing.htm\">missing</a> <a href=\"intro.htm\">intro</a></body></html>");
    // A FIFO without a writer never answers, a device never ends.
    ASSERT_TRUE(makeFifo(THelpHTMLWindow::helpPagePath(QStringLiteral("picture.png"))));
    ASSERT_TRUE(makeFifo(THelpHTMLWindow::helpPagePath(QStringLiteral("fifo.htm"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), THelpHTMLWindow::helpPagePath(QStringLiteral("zero.htm"))));
    start();
    MainForm->KelmarHelp1Click();
    THelpHTMLWindow* help = helpWindow();
    ASSERT_NE(help, nullptr);
    ASSERT_EQ(shownPage(help), QStringLiteral("contents.htm"));

    // The three links that can't be read leave the page shown.
    for (int link = 0; link < 3; ++link) {
        SCOPED_TRACE(link);
        followLink(help->WebBrowser1, link);
        EXPECT_EQ(shownPage(help), QStringLiteral("contents.htm"));
        // The text is checked as well as the source, because a failed load could keep the address
        // and still blank the page.
        EXPECT_TRUE(help->WebBrowser1->toPlainText().contains(QStringLiteral("page contents")));
    }
    // The regular page is the control: it shows that the key presses do follow links, so the three
    // cases above stayed put for their targets' sake.
    followLink(help->WebBrowser1, 3);
    EXPECT_EQ(shownPage(help), QStringLiteral("intro.htm"));
    EXPECT_TRUE(help->WebBrowser1->toPlainText().contains(QStringLiteral("page intro")));
    EXPECT_TRUE(scriptedDialogs().shown.empty());
}

TEST_F(ShellTest, LinkUnderTheMouseTurnsRedAndStaysSo)
{
    start();
    MainForm->KelmarHelp1Click();
    THelpHTMLWindow* help = helpWindow();
    ASSERT_NE(help, nullptr);
    // Colours are read afresh on each call, in the order of links(), so the whole row is compared
    // and a label left red by mistake shows up.
    const auto colours = [help] {
        QList<QColor> result;
        for (Label* link : help->links())
            result << link->fontColor();
        return result;
    };
    const QColor black(Qt::black);
    const QColor red(Qt::red);
    EXPECT_EQ(colours(), (QList<QColor>{black, black, black, black, black}));
    help->Label2->onMouseMove(Qt::NoModifier, 3, 3);
    EXPECT_EQ(colours(), (QList<QColor>{black, red, black, black, black}));
    // The label to highlight is the argument, not the one in the handler's name: Label5 turns red
    // and Label2 goes back to black.
    help->Label1MouseMove(help->Label5);
    EXPECT_EQ(colours(), (QList<QColor>{black, black, black, black, red}));
}

// ---------------------------------------------------------------- background tiling

TEST_F(ShellTest, TiledBackgroundCoversTheFrameClientAreaOnly)
{
    const QPixmap tile = MainForm->Image15->picture();
    ASSERT_EQ(tile.size(), QSize(38, 29));
    EXPECT_FALSE(MainForm->Image15->visible());
    const QImage tileImage = tile.toImage();
    // The bottom-left pixel, at row 28 of 29, gives the colour that is left out when the tile is
    // drawn.
    const QColor transparentKey(tileImage.pixel(0, 28));

    // A tile pixel of another colour than the bottom-left one.
    QPoint drawn(-1, -1);
    for (int y = 0; y < 29 && drawn.x() < 0; ++y)
        for (int x = 0; x < 38 && drawn.x() < 0; ++x)
            if (QColor(tileImage.pixel(x, y)) != transparentKey)
                drawn = QPoint(x, y);
    // A negative x means the scan found only the key colour, and then the pixel checks below would
    // prove nothing.
    ASSERT_GE(drawn.x(), 0);

    const int width = MainForm->clientWidth();
    const int height = MainForm->clientHeight();
    ASSERT_GT(width, 38);
    const QColor canvasColour(1, 2, 3);
    // The margin of 80 holds a whole extra tile past the client area, so a tile painted too far
    // would land on the canvas and be seen.
    QImage canvas(width + 80, height + 80, QImage::Format_RGB32);
    canvas.fill(canvasColour);
    {
        // The inner scope ends the painter before the canvas is read.
        QPainter painter(&canvas);
        MainForm->PaintTiledBackground(painter);
    }
    EXPECT_EQ(QColor(canvas.pixel(drawn)), QColor(tileImage.pixel(drawn)));
    // The same pixel is checked two columns right and one row down, an offset of 76 by 29, to show
    // that the tile repeats both ways.
    EXPECT_EQ(QColor(canvas.pixel(drawn + QPoint(38 * 2, 29))), QColor(tileImage.pixel(drawn)));
    EXPECT_EQ(QColor(canvas.pixel(0, 28)), canvasColour); // the key colour is not drawn
    // Nothing starts at or beyond the client size, whatever the canvas.
    const int firstX = ((width - 1) / 38 + 1) * 38;
    // This is the first multiple of 29 not below the height: for 100, 99 / 29 is 3, giving 116,
    // while rows start at 0, 29, 58 and 87. Subtracting 1 first keeps an exact fit right, so 58
    // gives 58 and not 87.
    const int firstY = ((height - 1) / 29 + 1) * 29;
    EXPECT_EQ(QColor(canvas.pixel(firstX + drawn.x(), drawn.y())), canvasColour);
    EXPECT_EQ(QColor(canvas.pixel(drawn.x(), firstY + drawn.y())), canvasColour);
    // The last column and row start inside the client area and are drawn whole, even where they
    // run past its edge.
    EXPECT_EQ(QColor(canvas.pixel(firstX - 38 + drawn.x(), firstY - 29 + drawn.y())), QColor(tileImage.pixel(drawn)));
}

} // namespace
