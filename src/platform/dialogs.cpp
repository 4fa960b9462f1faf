/*
 * Shows the program's modal boxes through Qt, behind a replaceable implementation that dialogs()
 * hands out and setDialogs() swaps. The Qt implementation gets its message boxes and file dialogs
 * from messageBox() and fileDialog(), which build them without showing them; it then runs them in
 * a nested event loop and turns the outcome into a button, a text, a path or nothing. OwnBoxes
 * adds a layer per window: each call goes on to whatever dialogs() holds at that moment, and a
 * counter stays raised until the box has closed.
 */
#include "platform/dialogs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QInputDialog>
#include <QMessageBox>
#include <QScreen>
#include <QSpacerItem>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

namespace {
// Returns the owning pointer itself by reference, so setDialogs() can put another implementation
// in the same slot. The Qt one is made on first use, so dialogs() works without any set-up.
std::unique_ptr<Dialogs>& current()
{
    static std::unique_ptr<Dialogs> d = std::make_unique<QtDialogs>();
    return d;
}

// A box without a parent is a window of its own, which a window manager may open behind
// the maximised frame where nobody sees it: with no active window, the box belongs to
// the first shown main window.
QWidget* parentWindow()
{
    if (QWidget* active = QApplication::activeWindow())
        return active;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Boxes and dialogs are top-level widgets too, but their window type is Qt::Dialog, so
        // this test passes them over.
        if (window->isVisible() && window->windowType() == Qt::Window)
            return window;
    }
    return nullptr;
}

// Message, input and option boxes get their title through this; file dialogs take theirs as given.
QString titleOr(const QString& title)
{
    return title.isEmpty() ? QApplication::applicationDisplayName() : title;
}

// A message box takes the width of its text and leaves its title 50 pixels more in the
// program's own 8-point font; a window manager draws the title larger and bold, beside
// its icon and buttons, and cut a short box's title to "Drave...rvick". The box is made
// at least as wide as such a title bar needs.
void makeRoomForTitle(QMessageBox& box)
{
    // QMessageBox arranges its contents in a grid layout. Should the layout be of another kind,
    // the box simply keeps its own width.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr)
        return;
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    constexpr qreal leastTitlePoints = 11;
    // pointSizeF() is -1 for a font whose size is set in pixels, so such a font gets 11 points
    // here too.
    if (font.pointSizeF() < leastTitlePoints)
        font.setPointSizeF(leastTitlePoints);
    // The window's icon and its minimise, maximise and close buttons, with some margin.
    const int decorations = 5 * QFontMetrics(font).height() + 40;
    // With a font 18 pixels high and a title 120 pixels wide, the decorations take 5 * 18 + 40 =
    // 130 and the box needs 250.
    const int needed = QFontMetrics(font).horizontalAdvance(box.windowTitle()) + decorations;
    // An empty row under the others, spanning all columns: it has no height, and its width is a
    // minimum the layout has to respect. The layout owns the spacer.
    grid->addItem(new QSpacerItem(needed, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0,
                  1, grid->columnCount());
}

// Qt's file dialog gives its size and date columns the width of "128.88 GB" and of a short
// date, and cuts what it writes there for many files ("19....KiB", "17 Dec ...0:44:41").
// Those columns take the width of what they show, and the dialog grows to keep room for
// the names beside them.
class FileColumnsFit : public QObject {
public:
    // Made a child of the dialog, so it is deleted with it and the two references stay valid for
    // as long as it can be called.
    FileColumnsFit(QFileDialog& dialog, QTreeView& view) : QObject(&dialog), dialog_(dialog), view_(view)
    {
        QHeaderView* header = view_.header();
        // Otherwise the last column would also stretch and take spare width meant for the names in
        // column 0.
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        // The model reads folders in the background, so the widths the columns need are known only
        // once a folder has loaded, and change with the next one.
        if (auto* model = dialog_.findChild<QFileSystemModel*>())
            connect(model, &QFileSystemModel::directoryLoaded, this, [this] { fitSoon(); });
        dialog_.installEventFilter(this);
    }

protected:
    // Only watches: the event is passed on, so the dialog still handles its own showing.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &dialog_ && event->type() == QEvent::Show)
            fitSoon();
        return QObject::eventFilter(watched, event);
    }

private:
    void fitSoon()
    {
        // A zero timer runs from the event loop, after the current event has been dealt with. With
        // this object as context, the call is dropped if the dialog is destroyed first.
        QTimer::singleShot(0, this, [this] { fit(); });
    }

    // Widens the dialog by what the view lacks. With columns of 300 pixels, 240 for names and a
    // viewport of 400, 140 are missing, so a dialog 600 wide becomes 740. Each growth schedules
    // another measurement; the rounds end when nothing is missing or the screen allows no more.
    void fit()
    {
        if (!dialog_.isVisible() || !view_.isVisible())
            return;
        QHeaderView* header = view_.header();
        int columns = 0;
        for (int column = 1; column < header->count(); ++column) {
            // The larger of the two, because a section may not have been resized to its contents
            // yet.
            if (!header->isSectionHidden(column))
                columns += std::max(header->sectionSize(column), header->sectionSizeHint(column));
        }
        const int nameRoom = view_.fontMetrics().horizontalAdvance(QLatin1Char('w')) * 24;
        const int missing = columns + nameRoom - view_.viewport()->width();
        if (missing <= 0)
            return;
        int room = dialog_.width() + missing;
        const QScreen* screen = dialog_.screen();
        // The window manager's frame takes some of the screen's width too.
        const int frame = dialog_.frameGeometry().width() - dialog_.width();
        if (screen != nullptr)
            room = std::min(room, screen->availableGeometry().width() - frame);
        if (room <= dialog_.width())
            return;
        if (screen != nullptr) {
            // Grown on both sides, and kept on the screen.
            const QRect available = screen->availableGeometry();
            // Half of the growth goes to the left: from x = 100, growing by 140 moves the dialog
            // to 30. The cap on the room above keeps the upper bound from falling below the lower
            // one, which std::clamp requires.
            const int left = std::clamp(dialog_.x() - (room - dialog_.width()) / 2, available.left(),
                                        available.left() + available.width() - frame - room);
            dialog_.move(left, dialog_.y());
        }
        dialog_.resize(room, dialog_.height());
        // Part of the width may go to the side bar: measured again once laid out.
        fitSoon();
    }

    QFileDialog& dialog_;
    QTreeView& view_;
};

// pressedButton() also uses this mapping to go backwards, so each DialogButton needs a Qt button
// of its own.
QMessageBox::StandardButton toQt(DialogButton b)
{
    switch (b) {
    case DialogButton::Ok: return QMessageBox::Ok;
    case DialogButton::Cancel: return QMessageBox::Cancel;
    case DialogButton::Yes: return QMessageBox::Yes;
    case DialogButton::No: return QMessageBox::No;
    case DialogButton::Abort: return QMessageBox::Abort;
    case DialogButton::Retry: return QMessageBox::Retry;
    case DialogButton::Ignore: return QMessageBox::Ignore;
    }
    return QMessageBox::Ok;
}
}

std::unique_ptr<QMessageBox> messageBox(MessageKind kind, const QString& text, const QList<DialogButton>& buttons,
                                        const QString& title, std::optional<DialogButton> defaultButton)
{
    // Indexed by MessageKind, so the order must follow that enum.
    static constexpr QMessageBox::Icon icons[] = {QMessageBox::Information, QMessageBox::Warning,
                                                  QMessageBox::Critical, QMessageBox::Question};
    auto box = std::make_unique<QMessageBox>(icons[int(kind)], titleOr(title), text, QMessageBox::NoButton,
                                             parentWindow());
    for (DialogButton b : buttons)
        box->addButton(toQt(b));
    // Also where the keyboard starts, so Enter on the button first in line does not
    // answer otherwise.
    if (defaultButton && buttons.contains(*defaultButton))
        box->setDefaultButton(toQt(*defaultButton));
    makeRoomForTitle(*box);
    return box;
}

std::unique_ptr<QFileDialog> fileDialog(FileDialogKind kind, const QString& title, const QString& folder,
                                        const QString& filter)
{
    auto dialog = std::make_unique<QFileDialog>(parentWindow(), title, folder, filter);
    // Save sets no file mode: Qt's default, AnyFile, lets the user name a file that does not exist
    // yet.
    if (kind == FileDialogKind::Save)
        dialog->setAcceptMode(QFileDialog::AcceptSave);
    if (kind == FileDialogKind::Folder) {
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
    } else if (kind == FileDialogKind::Open) {
        dialog->setFileMode(QFileDialog::ExistingFile);
    }
    // A dialog of the desktop's own has no such view, and sizes itself.
    if (auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView")))
        new FileColumnsFit(*dialog, *view);
    return dialog;
}

std::optional<DialogButton> pressedButton(const QMessageBox& box, const QList<DialogButton>& buttons)
{
    // Qt gives no clicked button when the box was closed by Escape and has no escape button.
    if (box.clickedButton() == nullptr)
        return std::nullopt;
    const auto clicked = box.standardButton(box.clickedButton());
    for (DialogButton b : buttons)
        if (toQt(b) == clicked)
            return b;
    return std::nullopt;
}

Dialogs& dialogs()
{
    return *current();
}

// The implementation must not be null, since dialogs() dereferences it. The previous one is
// destroyed here, so a reference obtained from dialogs() earlier must not be used afterwards.
void setDialogs(std::unique_ptr<Dialogs> implementation)
{
    current() = std::move(implementation);
}

void QtDialogs::information(const QString& text, const QString& title)
{
    messageBox(MessageKind::Information, text, {DialogButton::Ok}, title)->exec();
}

void QtDialogs::warning(const QString& text, const QString& title)
{
    messageBox(MessageKind::Warning, text, {DialogButton::Ok}, title)->exec();
}

void QtDialogs::error(const QString& text, const QString& title)
{
    messageBox(MessageKind::Error, text, {DialogButton::Ok}, title)->exec();
}

DialogButton QtDialogs::question(const QString& text, const QList<DialogButton>& buttons, const QString& title,
                                 std::optional<DialogButton> defaultButton)
{
    const std::unique_ptr<QMessageBox> box = messageBox(MessageKind::Question, text, buttons, title, defaultButton);
    box->exec();
    const std::optional<DialogButton> pressed = pressedButton(*box, buttons);
    if (pressed)
        return *pressed;
    // Closing a Yes/No box without an answer therefore counts as No; callers put the answer that
    // does the least last. Without buttons there is no last one, and Cancel stands in.
    return buttons.isEmpty() ? DialogButton::Cancel : buttons.back();
}

std::optional<QString> QtDialogs::input(const QString& title, const QString& prompt,
                                        const QString& initial)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parentWindow(), titleOr(title), prompt,
                                               QLineEdit::Normal, initial, &ok);
    // Tells a cancelled box from one accepted with an empty text, which is returned as an empty
    // string.
    if (!ok)
        return std::nullopt;
    return text;
}

std::optional<QString> QtDialogs::openFile(const QString& title, const QString& folder,
                                           const QString& filter)
{
    const std::unique_ptr<QFileDialog> dialog = fileDialog(FileDialogKind::Open, title, folder, filter);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return std::nullopt;
    const QString name = dialog->selectedFiles().front();
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

std::optional<QString> QtDialogs::saveFile(const QString& title, const QString& folder,
                                           const QString& filter, const QString& defaultSuffix)
{
    const std::unique_ptr<QFileDialog> dialog = fileDialog(FileDialogKind::Save, title, folder, filter);
    // Set before the dialog runs, as Qt adds the suffix to a typed name that has none when it
    // reports the selected files.
    dialog->setDefaultSuffix(defaultSuffix);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return std::nullopt;
    return dialog->selectedFiles().front();
}

std::optional<QString> QtDialogs::chooseFolder(const QString& title, const QString& start)
{
    const std::unique_ptr<QFileDialog> dialog = fileDialog(FileDialogKind::Folder, title, start);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return std::nullopt;
    const QString folder = dialog->selectedFiles().front();
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

int QtDialogs::choice(const QString& title, const QString& heading, const QStringList& options, int selected)
{
    QDialog box(parentWindow());
    box.setWindowTitle(titleOr(title));
    box.setFixedSize(440, 300);
    box.setFont(QFont(QStringLiteral("arial"), 10));
    auto* label = new QLabel(heading, &box);
    label->move(100, 20);
    // Declared after the box, so it is destroyed first and leaves the box's children; the box
    // would otherwise try to delete an object on the stack.
    QButtonGroup group(&box);
    for (int i = 0; i < options.size(); ++i) {
        auto* option = new QRadioButton(options[i], &box);
        // Rows are 30 pixels apart: option 0 starts at 70 and option 5 at 220, ending at 240 where
        // the OK button begins, so six options fit above it.
        option->setGeometry(20, 70 + 30 * i, 300, 20);
        option->setChecked(i == selected);
        // The index serves as the button's id, which makes checkedId() the answer.
        group.addButton(option, i);
    }
    auto* ok = new QPushButton(QStringLiteral("OK"), &box);
    ok->move((box.width() - ok->sizeHint().width()) / 2, box.height() - 60);
    QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
    box.exec();
    // checkedId() is -1 while nothing is checked, as when `selected` matches no option; `selected`
    // then comes back unchanged.
    return group.checkedId() >= 0 ? group.checkedId() : selected;
}

void OwnBoxes::information(const QString& text, const QString& title)
{
    // The count falls when this goes out of scope, after the box has closed, even by an exception.
    // It refers to this object, which must therefore outlive the open box.
    const Counted counted(*this);
    dialogs().information(text, title);
}

void OwnBoxes::warning(const QString& text, const QString& title)
{
    const Counted counted(*this);
    dialogs().warning(text, title);
}

void OwnBoxes::error(const QString& text, const QString& title)
{
    const Counted counted(*this);
    dialogs().error(text, title);
}

// confirm() and confirmUnlessEnter() reach this through the virtual call, so their boxes are
// counted as well.
DialogButton OwnBoxes::question(const QString& text, const QList<DialogButton>& buttons, const QString& title,
                               std::optional<DialogButton> defaultButton)
{
    const Counted counted(*this);
    return dialogs().question(text, buttons, title, defaultButton);
}

std::optional<QString> OwnBoxes::input(const QString& title, const QString& prompt, const QString& initial)
{
    const Counted counted(*this);
    return dialogs().input(title, prompt, initial);
}

std::optional<QString> OwnBoxes::openFile(const QString& title, const QString& folder, const QString& filter)
{
    const Counted counted(*this);
    return dialogs().openFile(title, folder, filter);
}

std::optional<QString> OwnBoxes::saveFile(const QString& title, const QString& folder, const QString& filter,
                                          const QString& defaultSuffix)
{
    const Counted counted(*this);
    return dialogs().saveFile(title, folder, filter, defaultSuffix);
}

std::optional<QString> OwnBoxes::chooseFolder(const QString& title, const QString& start)
{
    const Counted counted(*this);
    return dialogs().chooseFolder(title, start);
}

int OwnBoxes::choice(const QString& title, const QString& heading, const QStringList& options, int selected)
{
    const Counted counted(*this);
    // The object installed in dialogs() must not be this one, or the call would come straight back
    // here; the same goes for the other forwarding methods.
    return dialogs().choice(title, heading, options, selected);
}
