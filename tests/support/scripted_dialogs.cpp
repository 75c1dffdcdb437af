#include "scripted_dialogs.h"

void ScriptedDialogs::queueAnswer(Answer answer)
{
    answers_.enqueue([answer] { return answer; });
}

void ScriptedDialogs::queueAnswer(std::function<Answer()> answer)
{
    answers_.enqueue(std::move(answer));
}

void ScriptedDialogs::queueInput(const QString& typed)
{
    inputs_.enqueue([typed] { return typed; });
}

void ScriptedDialogs::queueInput(std::function<QString()> typed)
{
    inputs_.enqueue(std::move(typed));
}

Dialogs::Answer ScriptedDialogs::message(const QString& text, Icon icon, Buttons buttons)
{
    // Recorded before the answer runs, so a box opened from inside an answer comes after it.
    calls.append(Call{Kind::Message, text, icon, buttons, {}, false, Answer::Ok, {}});
    const qsizetype at = calls.size() - 1;
    Answer answer;
    bool dry = false;
    if (answers_.isEmpty()) {
        dry = true;
        ranDry_ = true;
        answer = buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
    } else {
        answer = answers_.dequeue()();
    }
    if (at < calls.size()) {
        calls[at].answer = answer;
        calls[at].ranDry = dry;
    }
    return answer;
}

QString ScriptedDialogs::input(const QString& prompt, const QString& defaultAnswer)
{
    calls.append(Call{
        Kind::Input, prompt, Icon::Question, Buttons::Ok, defaultAnswer, false, Answer::Ok, {}});
    const qsizetype at = calls.size() - 1;
    QString typed;
    bool dry = false;
    if (inputs_.isEmpty()) {
        dry = true;
        ranDry_ = true;
    } else {
        typed = inputs_.dequeue()();
    }
    if (at < calls.size()) {
        calls[at].typed = typed;
        calls[at].ranDry = dry;
    }
    return typed;
}

QString ScriptedDialogs::lastMessage() const
{
    for (auto it = calls.crbegin(); it != calls.crend(); ++it) {
        if (it->kind == Kind::Message)
            return it->text;
    }
    return {};
}

QStringList ScriptedDialogs::messages() const
{
    QStringList texts;
    for (const Call& call : calls) {
        if (call.kind == Kind::Message)
            texts.append(call.text);
    }
    return texts;
}

QStringList ScriptedDialogs::prompts() const
{
    QStringList texts;
    for (const Call& call : calls) {
        if (call.kind == Kind::Input)
            texts.append(call.text);
    }
    return texts;
}

void ScriptedDialogs::clear()
{
    calls.clear();
    answers_.clear();
    inputs_.clear();
    ranDry_ = false;
}
