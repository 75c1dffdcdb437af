#pragma once

#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "platform/dialogs.h"

// Dialogs for tests: every box is recorded, and answered from queues instead of a person.
// A queued answer may be a function, which runs while the box counts as open (a test can
// fire a timer tick there) and gives the answer. File choosers and prints have queues of
// their own; with nothing queued they are cancelled.
class ScriptedDialogs final : public Dialogs {
public:
    enum class Kind { Message, Input, SaveFile, OpenFile, Print, SignIn };

    struct Call {
        Kind kind = Kind::Message;
        QString text;  // message text, input prompt, file chooser's caption or job's title
        Icon icon = Icon::Exclamation;
        Buttons buttons = Buttons::Ok;
        QString defaultAnswer;  // input: the default; file choosers: suggested name or folder
        bool ranDry = false;    // no answer was queued; the fallback answer was given
        Answer answer = Answer::Ok;
        QString typed;         // input: the answer given; file choosers: the file chosen
        QString filter;        // file choosers only
        PrintJob job;          // print only: the job as it was handed over, its document kept
        bool printed = false;  // print only
        QString pdf;           // print only: the PDF it was printed to, when printed
        QString refusal;       // sign-in only: why the last try was turned away (text: where)
    };

    QList<Call> calls;

    void queueAnswer(Answer answer);
    void queueAnswer(std::function<Answer()> answer);
    void queueInput(const QString& typed);
    void queueInput(std::function<QString()> typed);
    // The next file chooser, of either kind, gives this file; an empty text cancels it.
    void queueFile(const QString& path);
    // The next sign-in box is answered with this user and password; nothing cancels it.
    void queueSignIn(std::optional<SignIn> answer);
    // The next print is printed, or cancelled in its preview.
    void queuePrint(bool printed);
    // From now on each printed job is also written, through the printer's PDF output, to a
    // file of its own in this folder, named by its number: 1.pdf, 2.pdf, ...
    void printToFolder(const QString& folder) { pdfFolder_ = folder; }

    Answer message(const QString& text, Icon icon, Buttons buttons) override;
    QString input(const QString& prompt, const QString& defaultAnswer) override;
    QString chooseSaveFile(const QString& caption, const QString& suggestedName,
                           const QString& filter) override;
    QString chooseOpenFile(const QString& caption, const QString& folder,
                           const QString& filter) override;
    bool print(const PrintJob& job) override;
    std::optional<SignIn> signIn(const QString& where, const QString& user,
                                 const QString& refusal) override;

    // The calls of one kind, in order.
    QList<Call> callsOf(Kind kind) const;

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
    int pendingFiles() const { return static_cast<int>(files_.size()); }
    int pendingPrints() const { return static_cast<int>(prints_.size()); }
    // Forgets the calls, the queued answers and the ran-dry mark (not the PDF folder).
    void clear();

private:
    QString chooseFile(Kind kind, const QString& caption, const QString& start,
                       const QString& filter);

    QQueue<std::function<Answer()>> answers_;
    QQueue<std::function<QString()>> inputs_;
    QQueue<QString> files_;
    QQueue<bool> prints_;
    QQueue<std::optional<SignIn>> signIns_;
    QString pdfFolder_;
    int pdfCount_ = 0;
    bool ranDry_ = false;
};
