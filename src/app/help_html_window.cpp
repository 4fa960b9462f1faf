#include "app/help_html_window.h"

#include "app/main_form.h"
#include "forms/bevel.h"
#include "forms/label.h"
#include "forms/panel.h"
#include "platform/app_paths.h"
#include "platform/file_access.h"
#include "services/frame_state.h"

#include <QTextBrowser>
#include <QUrl>

namespace {

struct Link {
    const char* name;
    const char* caption;
    int top;
    const char* page;
};

constexpr Link Links[] = {
    {"Label1", "Contents", 23, "contents.htm"},
    {"Label2", "Introduction", 72, "intro.htm"},
    {"Label3", "Tesvara", 120, "templog.htm"},
    {"Label4", "Builder", 176, "builder.htm"},
    {"Label5", "Support", 224, "support.htm"},
};

// Far more than any help page or picture.
constexpr qint64 maxHelpFileSize = 16 * 1024 * 1024;

FileContents readHelpFile(const QUrl& url)
{
    if (!url.isLocalFile())
        return {};
    return readRegularFile(url.toLocalFile(), maxHelpFileSize);
}

// Every page and picture the browser shows is read here, through the reader that
// refuses a FIFO or a device (the browser's own reading would never end on one).
class HelpBrowser : public Control<QTextBrowser> {
public:
    using Control::Control;

    QVariant loadResource(int type, const QUrl& name) override
    {
        Q_UNUSED(type);
        const FileContents file = readHelpFile(source().resolved(name));
        // Never an empty answer: the document would read the file itself.
        return file.ok() ? file.bytes : QByteArray("");
    }
};

} // namespace

THelpHTMLWindow::THelpHTMLWindow()
    : Form(QStringLiteral("THelpHTMLWindow"))
{
    setCaption(QStringLiteral("HelpHTMLWindow"));
    setBorderless(true);
    setBounds(0, 0, 900, 600);

    Panel1 = new Panel(this, QStringLiteral("Panel1"));
    Panel1->setAlign(Align::Left);
    Panel1->setWidth(134);
    Panel1->setColor(palette().color(QPalette::Mid));

    QList<Label*> made;
    for (const Link& link : Links) {
        auto* bevel = new Bevel(Panel1, QStringLiteral("Bevel") + QString::fromLatin1(link.name).mid(5));
        bevel->setBounds(5, link.top, 124, 34);
        LinkBevels.append(bevel);
        auto* label = new Label(Panel1, QString::fromLatin1(link.name));
        label->setAutoSize(false);
        label->setBounds(5, link.top, 124, 34);
        label->setAlignment(Qt::AlignCenter);
        QFont font(QStringLiteral("Tahoma"));
        font.setPixelSize(12);
        label->setFont(font);
        label->setFontColor(Qt::black);
        label->setCaption(QString::fromLatin1(link.caption));
        label->setCursor(Qt::PointingHandCursor);
        label->onMouseMove = [this, label](Qt::KeyboardModifiers, int, int) { Label1MouseMove(label); };
        made.append(label);
    }
    Label1 = made[0];
    Label2 = made[1];
    Label3 = made[2];
    Label4 = made[3];
    Label5 = made[4];
    Label1->onClick = [this] { Label1Click(); };
    Label2->onClick = [this] { Label2Click(); };
    Label3->onClick = [this] { Label3Click(); };
    Label4->onClick = [this] { Label4Click(); };
    Label5->onClick = [this] { Label5Click(); };

    auto* browser = new HelpBrowser(this, QStringLiteral("WebBrowser1"));
    browser->setAlign(Align::Client);
    browser->setOpenExternalLinks(false);
    // A link inside a page is followed as the five links are, so a target that can't be
    // read leaves the page shown.
    browser->setOpenLinks(false);
    QObject::connect(browser, &QTextBrowser::anchorClicked, this,
                     [this](const QUrl& link) { followLink(link); });
    WebBrowser1 = browser;

    onShow = [this] { FormShow(); };
    FormCreate();
}

void THelpHTMLWindow::FormCreate()
{
    setColor(FormColour);
    setBounds(0, 0, width(), MainForm ? MainForm->childWindowHeight() : height());
    navigate(QString::fromLatin1(Links[0].page));
}

void THelpHTMLWindow::FormShow()
{
    if (MainForm)
        MainForm->sizeToFullView(*this);
}

void THelpHTMLWindow::Label1Click() { navigate(QString::fromLatin1(Links[0].page)); }
void THelpHTMLWindow::Label2Click() { navigate(QString::fromLatin1(Links[1].page)); }
void THelpHTMLWindow::Label3Click() { navigate(QString::fromLatin1(Links[2].page)); }
void THelpHTMLWindow::Label4Click() { navigate(QString::fromLatin1(Links[3].page)); }
void THelpHTMLWindow::Label5Click() { navigate(QString::fromLatin1(Links[4].page)); }

void THelpHTMLWindow::Label1MouseMove(Label* sender)
{
    for (Label* link : links())
        link->setFontColor(Qt::black);
    sender->setFontColor(Qt::red);
}

QString THelpHTMLWindow::helpPagePath(const QString& page)
{
    return besideExecutable(QStringLiteral("HelpHTML/") + page);
}

void THelpHTMLWindow::navigate(const QString& page)
{
    open(QUrl::fromLocalFile(helpPagePath(page)));
}

void THelpHTMLWindow::followLink(const QUrl& link)
{
    const QUrl target = WebBrowser1->source().resolved(link);
    // A place on the page shown is only scrolled to.
    if (target.adjusted(QUrl::RemoveFragment) == WebBrowser1->source().adjusted(QUrl::RemoveFragment))
        WebBrowser1->setSource(target);
    else
        open(target);
}

void THelpHTMLWindow::open(const QUrl& target)
{
    // A page that cannot be read leaves the browser showing what it showed; nothing is
    // reported.
    if (readHelpFile(target).ok())
        WebBrowser1->setSource(target);
}
