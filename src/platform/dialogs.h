#pragma once

#include <QList>
#include <QStringList>
#include <QString>
#include <memory>
#include <optional>

class QFileDialog;
class QMessageBox;

enum class DialogButton { Ok, Cancel, Yes, No, Abort, Retry, Ignore };

// Every message box, confirmation, input and file or folder dialog of the program
// goes through this interface. The program installs the Qt implementation; tests
// install a scripted one, so no test ever blocks on a modal box.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    virtual void information(const QString& text, const QString& title = {}) = 0;
    virtual void warning(const QString& text, const QString& title = {}) = 0;
    virtual void error(const QString& text, const QString& title = {}) = 0;
    // A question with the given buttons; answers the button pressed, or the last
    // button when the box is closed without one. Enter presses defaultButton, when
    // one is given.
    virtual DialogButton question(const QString& text, const QList<DialogButton>& buttons,
                                  const QString& title = {},
                                  std::optional<DialogButton> defaultButton = std::nullopt) = 0;
    virtual std::optional<QString> input(const QString& title, const QString& prompt,
                                         const QString& initial = {}) = 0;
    // filter in Qt form, e.g. "Interface files (*.int)"
    virtual std::optional<QString> openFile(const QString& title, const QString& folder,
                                            const QString& filter) = 0;
    virtual std::optional<QString> saveFile(const QString& title, const QString& folder,
                                            const QString& filter, const QString& defaultSuffix) = 0;
    virtual std::optional<QString> chooseFolder(const QString& title, const QString& start) = 0;
    // One of several options, as radio buttons under a heading, closed with OK: answers
    // the index of the option selected when the box closes, however it closes.
    virtual int choice(const QString& title, const QString& heading, const QStringList& options, int selected) = 0;

    bool confirm(const QString& text, const QString& title = {})
    {
        return question(text, {DialogButton::Yes, DialogButton::No}, title) == DialogButton::Yes;
    }
    // A Yes/No question to which Enter answers No: for what is not to be done by a key
    // pressed without reading the box.
    bool confirmUnlessEnter(const QString& text, const QString& title = {})
    {
        return question(text, {DialogButton::Yes, DialogButton::No}, title, DialogButton::No) == DialogButton::Yes;
    }
};

Dialogs& dialogs();
void setDialogs(std::unique_ptr<Dialogs> implementation);

// One window's boxes: shown through dialogs(), and counted while open, so the window can
// tell its own boxes from the boxes of every other window.
class OwnBoxes : public Dialogs {
public:
    bool open() const { return open_ > 0; }

    // Runs one of the window's own dialogs that is shown some other way, counted open.
    template <typename Show>
    auto whileOpen(Show&& show)
    {
        const Counted counted(*this);
        return show();
    }

    void information(const QString& text, const QString& title = {}) override;
    void warning(const QString& text, const QString& title = {}) override;
    void error(const QString& text, const QString& title = {}) override;
    DialogButton question(const QString& text, const QList<DialogButton>& buttons, const QString& title = {},
                          std::optional<DialogButton> defaultButton = std::nullopt) override;
    std::optional<QString> input(const QString& title, const QString& prompt,
                                 const QString& initial = {}) override;
    std::optional<QString> openFile(const QString& title, const QString& folder,
                                    const QString& filter) override;
    std::optional<QString> saveFile(const QString& title, const QString& folder,
                                    const QString& filter, const QString& defaultSuffix) override;
    std::optional<QString> chooseFolder(const QString& title, const QString& start) override;
    int choice(const QString& title, const QString& heading, const QStringList& options, int selected) override;

private:
    class Counted {
    public:
        explicit Counted(OwnBoxes& boxes) : boxes_(boxes) { ++boxes_.open_; }
        ~Counted() { --boxes_.open_; }
        Counted(const Counted&) = delete;
        Counted& operator=(const Counted&) = delete;

    private:
        OwnBoxes& boxes_;
    };

    int open_ = 0;
};

// The box QtDialogs shows for a message or a question, made but not shown: titled with the
// program's name when no title is given, and wide enough for a window manager's title bar
// to show that title whole.
enum class MessageKind { Information, Warning, Error, Question };
std::unique_ptr<QMessageBox> messageBox(MessageKind kind, const QString& text, const QList<DialogButton>& buttons,
                                        const QString& title = {},
                                        std::optional<DialogButton> defaultButton = std::nullopt);
// Which of the buttons such a box was closed with; none when it was closed otherwise.
std::optional<DialogButton> pressedButton(const QMessageBox& box, const QList<DialogButton>& buttons);

// The dialog QtDialogs shows for a file or a folder, made but not shown: the size, type
// and date columns of its detail view as wide as what they show, and the dialog wide
// enough for them beside the names, as far as its screen allows.
enum class FileDialogKind { Open, Save, Folder };
std::unique_ptr<QFileDialog> fileDialog(FileDialogKind kind, const QString& title, const QString& folder,
                                        const QString& filter = {});

// Modal Qt message boxes and file dialogs.
class QtDialogs : public Dialogs {
public:
    void information(const QString& text, const QString& title) override;
    void warning(const QString& text, const QString& title) override;
    void error(const QString& text, const QString& title) override;
    DialogButton question(const QString& text, const QList<DialogButton>& buttons, const QString& title,
                          std::optional<DialogButton> defaultButton) override;
    std::optional<QString> input(const QString& title, const QString& prompt,
                                 const QString& initial) override;
    std::optional<QString> openFile(const QString& title, const QString& folder,
                                    const QString& filter) override;
    std::optional<QString> saveFile(const QString& title, const QString& folder,
                                    const QString& filter, const QString& defaultSuffix) override;
    std::optional<QString> chooseFolder(const QString& title, const QString& start) override;
    int choice(const QString& title, const QString& heading, const QStringList& options, int selected) override;
};
