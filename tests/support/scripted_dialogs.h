#pragma once

#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/dialogs.h"

// Dialogs for tests: every box is recorded, and answered from queues instead of a person.
// A queued answer may be a function, which runs while the box counts as open (a test can
// fire a timer tick there) and gives the answer.
class ScriptedDialogs final : public Dialogs {
public:
    enum class Kind { Message, Input };

    struct Call {
        Kind kind = Kind::Message;
        QString text;  // message text or input prompt
        Icon icon = Icon::Exclamation;
        Buttons buttons = Buttons::Ok;
        QString defaultAnswer;  // input only
        bool ranDry = false;    // no answer was queued; the fallback answer was given
        Answer answer = Answer::Ok;
        QString typed;  // input only: the answer given
    };

    QList<Call> calls;

    void queueAnswer(Answer answer);
    void queueAnswer(std::function<Answer()> answer);
    void queueInput(const QString& typed);
    void queueInput(std::function<QString()> typed);

    Answer message(const QString& text, Icon icon, Buttons buttons) override;
    QString input(const QString& prompt, const QString& defaultAnswer) override;

    // Text of the last message box, empty when there was none.
    QString lastMessage() const;
    // Texts of all message boxes, in order.
    QStringList messages() const;
    // Prompts of all input boxes, in order.
    QStringList prompts() const;
    // True when some box found its queue empty since the last clear().
    bool ranDry() const { return ranDry_; }
    int pendingAnswers() const { return static_cast<int>(answers_.size()); }
    int pendingInputs() const { return static_cast<int>(inputs_.size()); }
    // Forgets the calls, the queued answers and the ran-dry mark.
    void clear();

private:
    QQueue<std::function<Answer()>> answers_;
    QQueue<std::function<QString()>> inputs_;
    bool ranDry_ = false;
};
