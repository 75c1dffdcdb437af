/*
 * Implements Dialogs without a person. Each box method appends a Call to calls and takes its
 * answer from its own queue; an empty queue gives a fallback and sets the ran-dry mark. Message
 * and input answers are functions that run while the box is open, so their Call is appended first
 * and filled in afterwards. The other kinds append the finished Call last. clear() resets
 * everything except the PDF folder and its count.
 */
#include "scripted_dialogs.h"

#include <QDir>

void ScriptedDialogs::queueAnswer(Answer answer)
{
    // A fixed answer is wrapped in a function, so both overloads share one queue and keep their
    // order.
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

void ScriptedDialogs::queueFile(const QString& path)
{
    files_.enqueue(path);
}

void ScriptedDialogs::queuePrint(bool printed)
{
    prints_.enqueue(printed);
}

Dialogs::Answer ScriptedDialogs::message(const QString& text, Icon icon, Buttons buttons)
{
    // Recorded before the answer runs, so a box opened from inside an answer comes after it.
    Call call;
    call.kind = Kind::Message;
    call.text = text;
    call.icon = icon;
    call.buttons = buttons;
    calls.append(call);
    const qsizetype at = calls.size() - 1;
    Answer answer;
    bool dry = false;
    if (answers_.isEmpty()) {
        dry = true;
        ranDry_ = true;
        // The fallback is No for a yes/no box and Ok for any other box.
        answer = buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
    } else {
        answer = answers_.dequeue()();
    }
    // The answer function may have called clear() and emptied calls; the index check keeps the
    // write inside the list.
    if (at < calls.size()) {
        calls[at].answer = answer;
        calls[at].ranDry = dry;
    }
    return answer;
}

QString ScriptedDialogs::input(const QString& prompt, const QString& defaultAnswer)
{
    Call call;
    call.kind = Kind::Input;
    call.text = prompt;
    call.icon = Icon::Question;
    call.defaultAnswer = defaultAnswer;
    calls.append(call);
    const qsizetype at = calls.size() - 1;
    QString typed;
    bool dry = false;
    // With nothing queued, the input box returns an empty string.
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

void ScriptedDialogs::queueSignIn(std::optional<SignIn> answer)
{
    signIns_.enqueue(std::move(answer));
}

std::optional<Dialogs::SignIn> ScriptedDialogs::signIn(const QString& where, const QString& user,
                                                       const QString& refusal)
{
    Call call;
    call.kind = Kind::SignIn;
    call.text = where;
    call.icon = Icon::Question;
    call.defaultAnswer = user;
    call.refusal = refusal;
    std::optional<SignIn> answer;
    // A queued nullopt cancels without counting as dry. typed keeps only the user name, never the
    // password.
    if (signIns_.isEmpty()) {
        call.ranDry = true;
        ranDry_ = true;
    } else {
        answer = signIns_.dequeue();
        if (answer)
            call.typed = answer->user;
    }
    calls.append(call);
    return answer;
}

QString ScriptedDialogs::chooseSaveFile(const QString& caption, const QString& suggestedName,
                                        const QString& filter)
{
    return chooseFile(Kind::SaveFile, caption, suggestedName, filter);
}

QString ScriptedDialogs::chooseOpenFile(const QString& caption, const QString& folder,
                                        const QString& filter)
{
    return chooseFile(Kind::OpenFile, caption, folder, filter);
}

QString ScriptedDialogs::chooseFile(Kind kind, const QString& caption, const QString& start,
                                    const QString& filter)
{
    Call call;
    call.kind = kind;
    call.text = caption;
    call.icon = Icon::Question;
    call.defaultAnswer = start;
    call.filter = filter;
    // A queued empty path cancels the chooser just as an empty queue does, but is not marked dry.
    call.ranDry = files_.isEmpty();
    call.typed = call.ranDry ? QString() : files_.dequeue();
    ranDry_ = ranDry_ || call.ranDry;
    calls.append(call);
    return call.typed;
}

bool ScriptedDialogs::print(const PrintJob& job)
{
    Call call;
    call.kind = Kind::Print;
    call.text = job.title;
    call.job = job;
    call.ranDry = prints_.isEmpty();
    // With an empty queue the && stops before dequeue, so a dry print counts as cancelled.
    call.printed = !call.ranDry && prints_.dequeue();
    ranDry_ = ranDry_ || call.ranDry;
    if (call.printed && !pdfFolder_.isEmpty()) {
        // pdfCount_ is not reset by clear(), so numbering continues across clears.
        call.pdf = QDir(pdfFolder_).filePath(QStringLiteral("%1.pdf").arg(++pdfCount_));
        const QString error = printToPdf(job, call.pdf);
        if (!error.isEmpty())
            qFatal("the scripted print could not be written: %s", qPrintable(error));
    }
    calls.append(call);
    return call.printed;
}

QList<ScriptedDialogs::Call> ScriptedDialogs::callsOf(Kind kind) const
{
    QList<Call> found;
    for (const Call& call : calls)
        if (call.kind == kind)
            found.append(call);
    return found;
}

QString ScriptedDialogs::lastMessage() const
{
    // Searches backwards so the newest message box wins.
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
    files_.clear();
    prints_.clear();
    signIns_.clear();
    ranDry_ = false;
}
