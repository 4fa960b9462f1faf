#include "logger/results_folder_window.h"

#include "forms/button.h"
#include "forms/check_box.h"
#include "forms/edit.h"
#include "forms/label.h"
#include "platform/app_paths.h"
#include "platform/dialogs.h"
#include "platform/file_access.h"
#include "services/text_tables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

TResultsFolderWindow* ResultsFolderWindow = nullptr;

namespace {

const QString SavePathFile = QStringLiteral("savepath.txt");

QString withSeparator(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Only absolute names count: a relative one would follow the working folder, which
// is not where the user chose to store the run.
bool isExistingFolder(const QString& folder)
{
    return !folder.isEmpty() && QDir::isAbsolutePath(folder) && QFileInfo(folder).isDir();
}

bool isValidBlockName(const QString& name)
{
    static const QString refused = QStringLiteral("\"*/:<>?\\|");
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        if (refused.contains(c))
            return false;
    }
    return true;
}

// The first line of the file, without its line end; empty when there is none.
QString firstLine(const QString& fileName)
{
    const FileContents file = readRegularFile(fileName, SettingsFileMaxSize);
    if (!file.ok())
        return {};
    const qsizetype end = file.bytes.indexOf('\n');
    QByteArray line = end < 0 ? file.bytes : file.bytes.left(end);
    while (line.endsWith('\r'))
        line.chop(1);
    // The folder text is a path of this machine, so it keeps the file system's
    // encoding: any folder the user can pick is found again.
    return QFile::decodeName(line);
}

} // namespace

DirectoryListBox::DirectoryListBox(QWidget* parent, const QString& name) : Control<QTreeView>(parent, name)
{
    setHeaderHidden(true);
    // The scroll bars take their own clicks and drags: those too make the view the user's.
    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()})
        connect(bar, &QAbstractSlider::actionTriggered, this, [this] { revealing_.clear(); });
    useModel(false);
}

void DirectoryListBox::useModel(bool watching)
{
    const QString shown = directory();
    QFileSystemModel* old = model_;
    QItemSelectionModel* oldSelection = selectionModel();
    model_ = new QFileSystemModel(this);
    model_->setOption(QFileSystemModel::DontWatchForChanges, !watching);
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    model_->setRootPath(QDir::rootPath());
    setModel(model_);
    delete oldSelection;
    delete old;
    for (int column = 1; column < model_->columnCount(); ++column)
        hideColumn(column);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (!moving_ && onChange)
            onChange();
    });
    // The folders are read in the background: a folder above the chosen one read after
    // the scroll puts its subfolders before it, and the sorting that follows moves it
    // again, so it would end far out of view.
    connect(model_, &QFileSystemModel::directoryLoaded, this, [this](const QString& path) {
        if (!revealing_.isEmpty() && (revealing_ == path || revealing_.startsWith(withSeparator(path))))
            revealSoon();
    });
    connect(model_, &QAbstractItemModel::layoutChanged, this, [this] {
        if (!revealing_.isEmpty())
            revealSoon();
    });
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this] {
        if (!revealing_.isEmpty())
            revealSoon();
    });
    if (!shown.isEmpty())
        setDirectory(shown);
}

void DirectoryListBox::showEvent(QShowEvent* event)
{
    Control<QTreeView>::showEvent(event);
    // The folders are read afresh and watched only while they show: a hidden tree
    // would follow every change of every folder it has opened.
    useModel(true);
}

void DirectoryListBox::hideEvent(QHideEvent* event)
{
    Control<QTreeView>::hideEvent(event);
    model_->setOption(QFileSystemModel::DontWatchForChanges, true);
}

// Once the user moves in the tree, the view is theirs: it no longer follows the folder.
void DirectoryListBox::mousePressEvent(QMouseEvent* event)
{
    revealing_.clear();
    Control<QTreeView>::mousePressEvent(event);
}

void DirectoryListBox::wheelEvent(QWheelEvent* event)
{
    revealing_.clear();
    Control<QTreeView>::wheelEvent(event);
}

void DirectoryListBox::keyPressEvent(QKeyEvent* event)
{
    revealing_.clear();
    Control<QTreeView>::keyPressEvent(event);
}

void DirectoryListBox::revealSoon()
{
    // Rows come in many batches: one scroll after them all.
    if (revealDue_)
        return;
    revealDue_ = true;
    QTimer::singleShot(0, this, [this] {
        revealDue_ = false;
        reveal();
    });
}

void DirectoryListBox::reveal()
{
    if (revealing_.isEmpty())
        return;
    const QModelIndex index = model_->index(revealing_);
    if (index.isValid())
        scrollTo(index, QAbstractItemView::PositionAtCenter);
}

QString DirectoryListBox::directory() const
{
    const QModelIndex index = currentIndex();
    return index.isValid() ? model_->filePath(index) : QString();
}

bool DirectoryListBox::setDirectory(const QString& folder)
{
    if (!isExistingFolder(folder))
        return false;
    const QModelIndex index = model_->index(QDir::cleanPath(folder));
    if (!index.isValid())
        return false;
    moving_ = true;
    setCurrentIndex(index);
    moving_ = false;
    expand(index);
    revealing_ = QDir::cleanPath(folder);
    reveal();
    return true;
}

TResultsFolderWindow::TResultsFolderWindow()
    : Form(QStringLiteral("TResultsFolderWindow"), FormStyle::Normal)
{
    setCaption(QStringLiteral("Select Data Folder"));
    setWindowFlags(Qt::Dialog);
    setFixedSize(617, 451);

    DirectoryListBox1 = new DirectoryListBox(this, QStringLiteral("DirectoryListBox1"));
    DirectoryListBox1->setBounds(8, 8, 601, 297);
    DirectoryListBox1->onChange = [this] { DirectoryListBox1Change(DirectoryListBox1); };

    Label2 = new Label(this, QStringLiteral("Label2"));
    Label2->setCaption(QStringLiteral("Current Folder:"));
    Label2->setBounds(8, 318, 110, 16);
    Label1 = new Label(this, QStringLiteral("Label1"));
    // Folder names are shown as they are, never as markup.
    Label1->setTextFormat(Qt::PlainText);
    Label1->setAutoSize(false);
    Label1->setBounds(124, 318, 485, 16);

    Label4 = new Label(this, QStringLiteral("Label4"));
    Label4->setCaption(QStringLiteral("Data Block Name:"));
    Label4->setBounds(8, 348, 110, 16);
    Edit1 = new Edit(this, QStringLiteral("Edit1"));
    Edit1->setBounds(124, 344, 320, 24);
    Edit1->onKeyDown = [this](int& key, Qt::KeyboardModifiers shift) { Edit1KeyDown(Edit1, key, shift); };

    CheckBox1 = new CheckBox(this, QStringLiteral("CheckBox1"));
    CheckBox1->setCaption(QStringLiteral("Create multi-channel comparison file"));
    CheckBox1->setBounds(124, 376, 320, 20);
    CheckBox1->setChecked(true);

    BitBtn1 = new Button(this, QStringLiteral("BitBtn1"));
    BitBtn1->setCaption(QStringLiteral("New Folder"));
    BitBtn1->setBounds(8, 412, 100, 28);
    BitBtn1->onClick = [this] { BitBtn1Click(BitBtn1); };
    BitBtn2 = new Button(this, QStringLiteral("BitBtn2"));
    BitBtn2->setCaption(QStringLiteral("OK"));
    BitBtn2->setBounds(401, 412, 100, 28);
    BitBtn2->onClick = [this] { BitBtn2Click(BitBtn2); };
    BitBtn3 = new Button(this, QStringLiteral("BitBtn3"));
    BitBtn3->setCaption(QStringLiteral("Cancel"));
    BitBtn3->setBounds(509, 412, 100, 28);
    BitBtn3->onClick = [this] { BitBtn3Click(BitBtn3); };
    // Escape is Cancel, as in every dialog: the keys that reach the form are the ones its
    // folder tree, entry box and buttons leave.
    onKeyDown = [this](int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Escape) {
            key = 0;
            BitBtn3Click(BitBtn3);
        }
    };

    onShow = [this] { FormShow(this); };
    onClose = [this](CloseAction& action) { FormClose(this, action); };

    FormCreate(this);
}

void TResultsFolderWindow::FormCreate(QObject*)
{
    const QString saved = firstLine(besideExecutable(SavePathFile));
    // A saved folder is also the stem of every file name of a run, so it always
    // gets its separator, even when the file was written by hand without one.
    showFolder(withSeparator(isExistingFolder(saved) ? saved : executableFolder()));
    FolderAccepted = false;
}

void TResultsFolderWindow::FormShow(QObject*)
{
    Edit1->setFocus();
}

void TResultsFolderWindow::FormClose(QObject*, CloseAction&)
{
    const QString fileName = besideExecutable(SavePathFile);
    QString reason;
    if (!writeWholeFile(fileName, QFile::encodeName(Label1->caption()), &reason))
        dialogs().error(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, reason));
}

void TResultsFolderWindow::BitBtn1Click(QObject*)
{
    const std::optional<QString> folder =
        dialogs().chooseFolder(QStringLiteral("Select Result Folder"), Label1->caption());
    if (folder && !folder->isEmpty())
        showFolder(withSeparator(*folder));
}

void TResultsFolderWindow::BitBtn2Click(QObject*)
{
    const QString name = Edit1->text();
    if (!isValidBlockName(name)) {
        dialogs().information(MessageTexts[30].current);
        FolderAccepted = false;
        return;
    }
    const QString folder = Label1->caption();
    // Every file of the run is written into this folder; accepting one that has gone
    // would let the run start and then lose each reading it tries to store.
    if (!isExistingFolder(folder)) {
        dialogs().information(QStringLiteral("The folder \"%1\" does not exist.").arg(folder));
        FolderAccepted = false;
        return;
    }
    FolderAccepted = true;
    RememberedFolder = folder;
    RememberedBlockName = name;
    StoreFileBase = folder + name;
    ComparisonFileName = CheckBox1->checked() ? StoreFileBase + QStringLiteral(".mpf") : QString();
    setModalResult(ModalResult::Ok);
    close();
}

void TResultsFolderWindow::BitBtn3Click(QObject*)
{
    FolderAccepted = false;
    showFolder(RememberedFolder);
    Edit1->setText(RememberedBlockName);
    setModalResult(ModalResult::Cancel);
    close();
}

void TResultsFolderWindow::DirectoryListBox1Change(QObject*)
{
    const QString folder = DirectoryListBox1->directory();
    if (!folder.isEmpty())
        Label1->setCaption(withSeparator(folder));
}

void TResultsFolderWindow::Edit1KeyDown(QObject*, int& key, Qt::KeyboardModifiers)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        key = 0;
        BitBtn2Click(Edit1);
    }
}

ModalResult TResultsFolderWindow::execute()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    if (!modalRunner)
        return showModal();
    setModalResult(ModalResult::None);
    show();
    QPointer<TResultsFolderWindow> alive(this);
    modalRunner(*this);
    if (!alive)
        return ModalResult::Cancel;
    // A modal dialog cannot be left open: what the runner left open, the close button closes.
    if (visible())
        close();
    if (modalResult() == ModalResult::None)
        setModalResult(ModalResult::Cancel);
    return modalResult();
}

void TResultsFolderWindow::showFolder(const QString& folderText)
{
    Label1->setCaption(folderText);
    DirectoryListBox1->setDirectory(folderText);
}
