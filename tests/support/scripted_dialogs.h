#pragma once

#include "platform/dialogs.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

// Records every box the program shows and answers from a script, so no test blocks.
// Unscripted questions get the last button offered (No or Cancel in the program's
// boxes), or, with enterAnswersQuestions, what Enter answers in the box the program
// shows the user; unscripted inputs and file dialogs are cancelled.
class ScriptedDialogs : public Dialogs {
public:
    struct Shown {
        QString kind; // "information", "warning", "error", "question", "input", "open", "save", "folder", "choice"
        QString text;
        QString title;
        QString folder;   // where a file or folder dialog opens
    };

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
    // Recorded as "choice" with the heading; answers the scripted index, else the one selected.
    int choice(const QString& title, const QString& heading, const QStringList& options, int selected) override;

    // Script
    void answerQuestion(DialogButton b) { questionAnswers.push_back(b); }
    void answerText(std::optional<QString> t) { textAnswers.push_back(std::move(t)); }
    void answerChoice(int index) { choiceAnswers.push_back(index); }

    // What was shown
    std::vector<Shown> shown;
    QStringList texts() const;             // texts of every box, in order
    QStringList texts(const QString& kind) const;
    void clear();

    std::deque<DialogButton> questionAnswers;
    std::deque<std::optional<QString>> textAnswers; // inputs, file and folder dialogs
    std::deque<int> choiceAnswers;
    // Unscripted questions are shown as the program shows them to the user, and Enter
    // is pressed in them.
    bool enterAnswersQuestions = false;

    // Called while a box is "open", so a test can check what runs inside a modal wait.
    std::function<void(const Shown&)> onShow;

private:
    void record(const QString& kind, const QString& text, const QString& title, const QString& folder = {});
    std::optional<QString> nextText();
};

// The scripted dialogs the test main installed.
ScriptedDialogs& scriptedDialogs();
