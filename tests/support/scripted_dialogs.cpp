#include "support/scripted_dialogs.h"

#include <QMessageBox>
#include <QTest>

void ScriptedDialogs::record(const QString& kind, const QString& text, const QString& title, const QString& folder)
{
    shown.push_back({kind, text, title, folder});
    if (onShow)
        onShow(shown.back());
}

std::optional<QString> ScriptedDialogs::nextText()
{
    if (textAnswers.empty())
        return std::nullopt;
    auto answer = textAnswers.front();
    textAnswers.pop_front();
    return answer;
}

void ScriptedDialogs::information(const QString& text, const QString& title)
{
    record("information", text, title);
}

void ScriptedDialogs::warning(const QString& text, const QString& title)
{
    record("warning", text, title);
}

void ScriptedDialogs::error(const QString& text, const QString& title)
{
    record("error", text, title);
}

DialogButton ScriptedDialogs::question(const QString& text, const QList<DialogButton>& buttons, const QString& title,
                                       std::optional<DialogButton> defaultButton)
{
    record("question", text, title);
    if (!questionAnswers.empty()) {
        const DialogButton b = questionAnswers.front();
        questionAnswers.pop_front();
        return b;
    }
    const DialogButton closed = buttons.isEmpty() ? DialogButton::Cancel : buttons.back();
    if (!enterAnswersQuestions)
        return closed;
    // The box itself, shown without a modal loop: the key goes where the keyboard is in it.
    const std::unique_ptr<QMessageBox> box = messageBox(MessageKind::Question, text, buttons, title, defaultButton);
    box->show();
    QWidget* keyboard = box->focusWidget() != nullptr ? box->focusWidget() : box.get();
    QTest::keyClick(keyboard, Qt::Key_Return);
    const std::optional<DialogButton> pressed = pressedButton(*box, buttons);
    box->close();
    return pressed.value_or(closed);
}

std::optional<QString> ScriptedDialogs::input(const QString& title, const QString& prompt,
                                              const QString&)
{
    record("input", prompt, title);
    return nextText();
}

std::optional<QString> ScriptedDialogs::openFile(const QString& title, const QString& folder,
                                                 const QString& filter)
{
    record("open", filter, title, folder);
    return nextText();
}

std::optional<QString> ScriptedDialogs::saveFile(const QString& title, const QString& folder,
                                                 const QString& filter, const QString&)
{
    record("save", filter, title, folder);
    return nextText();
}

std::optional<QString> ScriptedDialogs::chooseFolder(const QString& title, const QString& start)
{
    record("folder", start, title);
    return nextText();
}

int ScriptedDialogs::choice(const QString& title, const QString& heading, const QStringList&, int selected)
{
    record("choice", heading, title);
    if (choiceAnswers.empty())
        return selected;
    const int answer = choiceAnswers.front();
    choiceAnswers.pop_front();
    return answer;
}

QStringList ScriptedDialogs::texts() const
{
    QStringList out;
    for (const auto& s : shown)
        out << s.text;
    return out;
}

QStringList ScriptedDialogs::texts(const QString& kind) const
{
    QStringList out;
    for (const auto& s : shown)
        if (s.kind == kind)
            out << s.text;
    return out;
}

void ScriptedDialogs::clear()
{
    shown.clear();
    questionAnswers.clear();
    textAnswers.clear();
    choiceAnswers.clear();
    enterAnswersQuestions = false;
    onShow = nullptr;
}
