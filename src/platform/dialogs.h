#pragma once

#include <QString>

// Message boxes and input boxes. Every one carries the title "Brenwick.".
class Dialogs {
public:
    enum class Icon { Exclamation, Question, Information };
    enum class Buttons { Ok, YesNo };
    enum class Answer { Ok, Yes, No };

    static inline const QString Title = QStringLiteral("Brenwick.");

    virtual ~Dialogs() = default;
    virtual Answer message(const QString& text, Icon icon, Buttons buttons) = 0;
    // The answer typed; an empty text stands for Cancel as well as for a cleared box.
    virtual QString input(const QString& prompt, const QString& defaultAnswer) = 0;

    void warn(const QString& text) { message(text, Icon::Exclamation, Buttons::Ok); }
    bool askYesNo(const QString& text)
    {
        return message(text, Icon::Question, Buttons::YesNo) == Answer::Yes;
    }
    void inform(const QString& text) { message(text, Icon::Information, Buttons::Ok); }
};
